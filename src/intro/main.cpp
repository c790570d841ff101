// The program entry: reads where the show should go, brings the platform up, runs the
// start-up, the seven scenes and the shut-down, and writes the report.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "intro/report.h"
#include "intro/startup.h"
#include "platform/console.h"
#include "platform/platform.h"
#include "platform/program_end.h"

namespace {

int RunShow(const PlatformOptions& options) {
    try {
        StartPlatform(options);
        StartUp();
        RunScenes();
        ShutDown();
    } catch (const ProgramEnd& end) {
        return StopPlatform(end.exitCode);
    }
}

// "70,140,210" into retrace numbers; false if any is not a number.
bool ParseRetraces(const std::string& list, std::vector<uint32_t>& retraces) {
    size_t start = 0;
    while (start <= list.size()) {
        const size_t end = std::min(list.find(',', start), list.size());
        const std::string item = list.substr(start, end - start);
        if (item.empty() || item.find_first_not_of("0123456789") != std::string::npos ||
            item.size() > 9) {
            return false;
        }
        retraces.push_back(static_cast<uint32_t>(std::stoul(item)));
        start = end + 1;
    }
    return !retraces.empty();
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"A self-running greetings intro: seven scenes in step with one S3M song."};
    PlatformOptions options;
    std::string reportPath;
    std::string dataDir;
    app.add_flag("--headless", options.headless,
                 "no window and no sound device: the virtual clock, as fast as possible");
    app.add_option("--press-esc-at", options.pressEscAt, "headless: hold Esc from this retrace on")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--report", reportPath, "write a JSON timeline of the run to this file");
    app.add_option("--data", dataDir, "folder with the data files (default: current folder)");
    app.add_flag("--fullscreen", options.fullscreen, "start in fullscreen");
    app.add_option("--scale", options.scale, "window size as a multiple of 320 x 240")
        ->check(CLI::Range(1, 16));
    app.add_flag("--integer-scale", options.integerScale,
                 "scale the picture by whole steps only (default: sharp smooth scaling)");
    app.add_option("--record", options.recordPath,
                   "headless: every frame and the sound to OUT.mp4 (through ffmpeg) or to a "
                   "folder DIR/ (PNG frames and audio.wav)");
    app.add_option("--frame-hashes", options.frameHashesPath,
                   "headless: the hash of every frame and of the sound to this file, a list "
                   "that runs are compared by");
    std::vector<std::string> screenshotArgs;
    app.add_option("--screenshot-at", screenshotArgs,
                   "headless: PNG files of the frames at these retraces, e.g. 70,140 shots/")
        ->expected(2)
        ->type_name("N[,M...] DIR/");
    CLI11_PARSE(app, argc, argv);

    if (!screenshotArgs.empty() && !ParseRetraces(screenshotArgs[0], options.screenshotAt)) {
        std::fprintf(stderr, "intro: --screenshot-at wants retraces such as 70,140 and a folder\n");
        return 1;
    }
    if (!screenshotArgs.empty()) {
        options.screenshotDir = screenshotArgs[1];
    }
    if (char* here = getcwd(nullptr, 0); here != nullptr) {
        options.startFolder = here;
        std::free(here);
    }
    // Files the user names are found from where the program started, not in --data.
    for (std::string* path :
         {&reportPath, &options.recordPath, &options.screenshotDir, &options.frameHashesPath}) {
        if (!path->empty()) {
            *path = std::filesystem::absolute(*path).string();
        }
    }
    if (!dataDir.empty() && chdir(dataDir.c_str()) != 0) {
        std::fprintf(stderr, "intro: cannot change to the data folder %s\n", dataDir.c_str());
        return 1;
    }
    const int exitCode = RunShow(options);
    if (!reportPath.empty() && !WriteReport(reportPath, exitCode)) {
        std::fprintf(stderr, "intro: cannot write the report to %s\n", reportPath.c_str());
    }
    return exitCode;
}
