// introtool: the data inspector. Dispatches to one command per data kind.
#include <cstdio>
#include <string_view>
#include <vector>

#include "commands.h"

namespace {

struct Command {
    std::string_view name;
    int (*run)(Arguments);
    std::string_view usage;
};

constexpr Command kCommands[] = {
    {"check", CheckCommand, "check DIR          all nine data files against their rules"},
    {"picture", PictureCommand, "picture IN OUT.png decode a picture with the intro's decoder"},
    {"mesh", MeshCommand, "mesh FILE          counts, extents and limits of a mesh"},
    {"object", ObjectCommand, "object FILE        counts and limits of a text object"},
    {"song", SongCommand, "song FILE          per-tick timeline: position, row, bars"},
};

int Usage() {
    std::fprintf(stderr, "usage: introtool COMMAND ARGS...\n");
    for (const Command& command : kCommands) {
        std::fprintf(stderr, "  %.*s\n", static_cast<int>(command.usage.size()),
                     command.usage.data());
    }
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return Usage();
    }
    const std::vector<std::string_view> args(argv + 2, argv + argc);
    for (const Command& command : kCommands) {
        if (command.name == argv[1]) {
            return command.run(args);
        }
    }
    return Usage();
}
