// introtool check (being built).
#include <cstdio>

#include "commands.h"

int CheckCommand(Arguments) {
    std::fprintf(stderr, "introtool: check is not available yet\n");
    return 2;
}
