// Console lines go to standard output and are flushed at once, so that they keep their
// order with anything the sound kit or a crash prints. The progress line on the
// terminal is ended before any of them, or the line would be printed after it.
#include "platform/console.h"

#include <cstdio>
#include <unistd.h>

namespace {

struct ProgressState {
    bool open = false; // the progress stands on the terminal without its line break
    size_t width = 0;  // how many characters it took, to cover with spaces
};

ProgressState& Progress() {
    static ProgressState state;
    return state;
}

} // namespace

void ConsoleLine(std::string_view line) {
    EndProgressLine();
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

bool ProgressOnTerminal() {
    return isatty(STDERR_FILENO) != 0;
}

void ProgressLine(std::string_view text) {
    ProgressState& progress = Progress();
    if (!ProgressOnTerminal()) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fputc('\n', stderr);
        std::fflush(stderr);
        return;
    }
    std::fputc('\r', stderr);
    std::fwrite(text.data(), 1, text.size(), stderr);
    for (size_t column = text.size(); column < progress.width; ++column) {
        std::fputc(' ', stderr);
    }
    std::fflush(stderr);
    progress.open = true;
    progress.width = text.size();
}

void EndProgressLine() {
    ProgressState& progress = Progress();
    if (progress.open) {
        std::fputc('\n', stderr);
        std::fflush(stderr);
        progress = ProgressState{};
    }
}
