// introtool picture (being built).
#include <cstdio>

#include "commands.h"

int PictureCommand(Arguments) {
    std::fprintf(stderr, "introtool: picture is not available yet\n");
    return 2;
}
