// introtool song (being built).
#include <cstdio>

#include "commands.h"

int SongCommand(Arguments) {
    std::fprintf(stderr, "introtool: song is not available yet\n");
    return 2;
}
