// make_song OUT.s3m: composes the intro's song and writes it.
#include <cstdio>
#include <exception>

#include "score.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_song OUT.s3m\n");
        return 2;
    }
    try {
        s3m::SaveModule(ComposeSong(), argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_song: %s\n", error.what());
        return 1;
    }
    return 0;
}
