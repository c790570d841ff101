// The program entry: reads where the show should go, brings the platform up, runs the
// start-up, the seven scenes and the shut-down, and writes the report.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "intro/command_line.h"
#include "intro/report.h"
#include "intro/startup.h"
#include "platform/console.h"
#include "platform/platform.h"
#include "platform/player.h"
#include "platform/program_end.h"
#include "scenes/random_words_scene.h"

namespace {

// The loop's only exit is a ProgramEnd, from anywhere including StartPlatform. StopPlatform then
// turns it into the exit code. After a ShowRestart, the report, the random seed and the player are
// reset and the show starts again from StartUp.
int RunShow(const PlatformOptions& options) {
    try {
        StartPlatform(options);
        for (;;) {
            try {
                StartUp();
                RunScenes();
                ShutDown();
            } catch (const ShowRestart&) {
                // A seek: the show runs again from its start, unseen up to the place sought.
                ClearReport();
                ResetRandomSeed();
                RestartPlayer();
            }
        }
    } catch (const ProgramEnd& end) {
        return StopPlatform(end.exitCode);
    }
}

// What the command line asks for besides the platform's options.
struct CommandLine {
    PlatformOptions options;
    std::string reportPath;
    std::string dataDir;
    // Holds exactly two strings once given, because the option below expects two values.
    std::vector<std::string> screenshotArgs; // N[,M...] and DIR/
    std::string startAt;
    std::vector<std::string> presses; // KEY@RETRACE
};

// The scenes in show order. This one list feeds the --start-at help text, its check and the parse
// in main.
const std::vector<std::string>& SceneNames() {
    static const std::vector<std::string> names = {SceneName::kZoom,       SceneName::kBeatWords,
                                                   SceneName::kFlight,     SceneName::kRandomWords,
                                                   SceneName::kBumpObject, SceneName::kMirrorObject,
                                                   SceneName::kClosingPage};
    return names;
}

std::string SceneList() {
    std::string list;
    for (const std::string& name : SceneNames()) {
        list += (list.empty() ? "" : ", ") + name;
    }
    return list;
}

// The intro's options. Each value goes through a check of command_line.h, so that a
// mistake with it is told in plain words and ends with the usage exit code.
void AddOptions(CLI::App& app, CommandLine& line) {
    PlatformOptions& options = line.options;
    app.add_flag("--headless", options.headless,
                 "no window and no sound device: the virtual clock, as fast as possible");
    app.add_option("--press-esc-at", options.pressEscAt,
                   "hold Esc from retrace N of the run on (the same as --press esc@N)")
        ->type_name("N")
        ->check(Retrace());
    app.add_option("--report", line.reportPath, "write a JSON timeline of the run to this file")
        ->type_name("FILE")
        ->check(PathName("a file name"));
    app.add_option("--data", line.dataDir, "folder with the data files (default: current folder)")
        ->type_name("DIR")
        ->check(PathName("a folder"));
    app.add_flag("--fullscreen", options.fullscreen, "start in fullscreen");
    app.add_option("--scale", options.scale, "window size: K from 1 to 16 times 320 x 240")
        ->type_name("K")
        ->check(WholeNumber(1, 16));
    app.add_flag("--integer-scale", options.integerScale,
                 "scale the picture by whole steps only (default: sharp smooth scaling)");
    app.add_option("--record", options.recordPath,
                   "headless: every frame and the sound to OUT.mp4 (through ffmpeg) or to a "
                   "folder DIR/ (PNG frames and audio.wav)")
        ->type_name("OUT.mp4|DIR/")
        ->check(PathName("a video OUT.mp4 or a folder DIR/"));
    app.add_option("--frame-hashes", options.frameHashesPath,
                   "headless: the hash of every frame and of the sound to this file, a list "
                   "that runs are compared by")
        ->type_name("FILE")
        ->check(PathName("a file name"));
    app.add_option("--screenshot-at", line.screenshotArgs,
                   "headless: PNG files of the frames at these retraces, e.g. 70,140 shots/")
        ->expected(2)
        ->type_name("N[,M...] DIR/")
        ->check(RetraceList().application_index(0))
        ->check(PathName("a folder").application_index(1));
    app.add_option("--start-at", line.startAt,
                   "start the show at a retrace N, a place in the song POSITION:ROW, a time "
                   "M:SS.s or a scene (" +
                       SceneList() + "); it runs unseen up to there")
        ->type_name("WHERE")
        ->check(Wants("a retrace N, a place P:R, a time M:SS.s or a scene (" + SceneList() + ")",
                      [](std::string_view text) {
                          StartPoint point;
                          std::string why;
                          // The check parses into throwaway values. main parses the same text
                          // again to keep the result.
                          return ParseStartPoint(text, SceneNames(), point, why);
                      }));
    app.add_option("--press", line.presses,
                   std::string("press a key when the run's clock reaches a retrace, KEY@RETRACE "
                               "(repeatable); KEY is ") +
                       ScriptedKeyNames())
        ->type_name("KEY@RETRACE")
        ->check(Wants(std::string("KEY@RETRACE with KEY one of ") + ScriptedKeyNames(),
                      [](std::string_view text) {
                          ScriptedPress press;
                          std::string why;
                          return ParseScriptedPress(text, press, why);
                      }));
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"A self-running greetings intro: seven scenes in step with one S3M song.",
                 "intro"};
    CommandLine line;
    AddOptions(app, line);
    app.footer("Keys in the window: Esc ends the show. Space pauses and goes on. Right or . "
               "steps one retrace on, Left or , one back (while paused). Page Down and Page Up "
               "go to the start of the next and the previous scene, Home to the start of the "
               "show. F1 shows the sync overlay, F11 or Alt+Enter switches fullscreen, F12 "
               "saves the frame on the screen as PNG files.");
    // An exit code here means help was printed or a mistake was reported, so nothing starts.
    if (const std::optional<int> exitCode = ParseCommandLine(app, argc, argv)) {
        return *exitCode;
    }
    PlatformOptions& options = line.options;
    std::string why;
    if (!line.startAt.empty()) {
        // The return value is ignored because the --start-at check already accepted this text by
        // the same parse.
        ParseStartPoint(line.startAt, SceneNames(), options.startAt, why); // checked above
    }
    for (const std::string& text : line.presses) {
        ScriptedPress press;
        // Each press already passed ParseScriptedPress in its check, so why stays unused.
        ParseScriptedPress(text, press, why);
        options.presses.push_back(press);
    }
    if (!line.screenshotArgs.empty()) {
        // Both values passed their checks while parsing.
        ParseRetraceList(line.screenshotArgs[0], options.screenshotAt);
        options.screenshotDir = line.screenshotArgs[1];
    }
    // getcwd with a null buffer returns a malloc'd string, so it is freed once copied. If it
    // fails, startFolder stays empty.
    if (char* here = getcwd(nullptr, 0); here != nullptr) {
        options.startFolder = here;
        std::free(here);
    }
    // Files the user names are found from where the program started, not in --data.
    for (std::string* path : {&line.reportPath, &options.recordPath, &options.screenshotDir,
                              &options.frameHashesPath}) {
        // This must run before the chdir below. Otherwise relative names would be resolved inside
        // the data folder.
        if (!path->empty()) {
            *path = std::filesystem::absolute(*path).string();
        }
    }
    // A bad data folder ends with exit code 1, not the usage code, since the command line itself
    // parsed well.
    if (!line.dataDir.empty() && chdir(line.dataDir.c_str()) != 0) {
        std::fprintf(stderr, "intro: cannot change to the data folder %s\n", line.dataDir.c_str());
        return 1;
    }
    const int exitCode = RunShow(options);
    // The report is written after the show whatever the exit code. A failed write only prints a
    // warning and leaves the show's exit code unchanged.
    if (!line.reportPath.empty() && !WriteReport(line.reportPath, exitCode)) {
        std::fprintf(stderr, "intro: cannot write the report to %s\n", line.reportPath.c_str());
    }
    return exitCode;
}
