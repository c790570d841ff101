// introtool object (being built).
#include <cstdio>

#include "commands.h"

int ObjectCommand(Arguments) {
    std::fprintf(stderr, "introtool: object is not available yet\n");
    return 2;
}
