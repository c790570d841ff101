// The program entry: reads where the show should go, brings the platform up, runs the
// start-up, the seven scenes and the shut-down, and writes the report.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>
#include <unistd.h>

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
        StopPlatform();
        return end.exitCode;
    }
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"A self-running greetings intro: seven scenes in step with one S3M song."};
    PlatformOptions options;
    std::string reportPath;
    std::string dataDir;
    app.add_flag("--headless", options.headless,
                 "no window and no sound device: the virtual clock, as fast as possible");
    app.add_option("--press-esc-at", options.pressEscAt,
                   "headless: hold Esc from this retrace on")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--report", reportPath, "write a JSON timeline of the run to this file");
    app.add_option("--data", dataDir, "folder with the data files (default: current folder)");
    app.add_flag("--fullscreen", options.fullscreen, "start in fullscreen");
    app.add_option("--scale", options.scale, "window size as a multiple of 320 x 240")
        ->check(CLI::Range(1, 16));
    CLI11_PARSE(app, argc, argv);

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
