// introtool: the data inspector, one command per data kind. The command line is read
// here for every command, so that each has its --help and a mistake on it is one plain
// line and exit code 2; the commands' own exit codes say what they found in the data.
#include <cstdint>
#include <optional>
#include <string>

#include "commands.h"
#include "intro/command_line.h"

int main(int argc, char** argv) {
    CLI::App app{"Inspects the intro's data files with the intro's own loaders.", "introtool"};
    app.require_subcommand(1);
    std::string file;
    std::string output;
    int64_t tickLimit = -1;

    CLI::App* check =
        app.add_subcommand("check", "all nine data files of a folder against their rules");
    check->add_option("DIR", file, "the folder with the data files")->required();

    CLI::App* picture = app.add_subcommand(
        "picture", "decode a picture with the intro's decoder into an indexed PNG");
    picture->add_option("IN", file, "the picture (a name without a dot gets \".gif\")")->required();
    picture->add_option("OUT.png", output, "the PNG file to write")->required();

    CLI::App* mesh = app.add_subcommand("mesh", "counts, extents and limits of a mesh file");
    mesh->add_option("FILE", file, "the mesh file")->required();

    CLI::App* object = app.add_subcommand("object", "counts and limits of a text object file");
    object->add_option("FILE", file, "the text object file")->required();

    CLI::App* song = app.add_subcommand(
        "song", "per-tick timeline of a song: position, row, speed, tempo and the bars");
    song->add_option("FILE", file, "the S3M song")->required();
    song->add_option("--ticks", tickLimit, "stop after N ticks (default: at the loop back)")
        ->type_name("N")
        ->check(WholeNumber(0, UINT32_MAX, "a count of ticks"));

    if (const std::optional<int> exitCode = ParseCommandLine(app, argc, argv)) {
        return *exitCode;
    }
    if (check->parsed()) {
        return CheckCommand(file);
    }
    if (picture->parsed()) {
        return PictureCommand(file, output);
    }
    if (mesh->parsed()) {
        return MeshCommand(file);
    }
    if (object->parsed()) {
        return ObjectCommand(file);
    }
    return SongCommand(file, tickLimit);
}
