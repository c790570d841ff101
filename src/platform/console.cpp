// Console lines go to standard output and are flushed at once, so that they keep their
// order with anything the sound kit or a crash prints.
#include "platform/console.h"

#include <cstdio>

void ConsoleLine(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
