// introtool mesh (being built).
#include <cstdio>

#include "commands.h"

int MeshCommand(Arguments) {
    std::fprintf(stderr, "introtool: mesh is not available yet\n");
    return 2;
}
