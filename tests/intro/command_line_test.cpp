// The command lines of the intro and of introtool: a mistake is one line in plain words
// on standard error and exit code 2, and nothing starts (no window, no report, no files);
// --help answers for every command; retrace lists read as the options take them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "intro/command_line.h"
#include "support/fixture_songs.h"
#include "support/run_program.h"

namespace {

using fixture::Lines;
using fixture::RunProgram;

// One refused command line: the arguments given, and the pieces that make up the single line
// expected on standard error; `what` only labels failure messages.
struct UsageCase {
    const char* what;
    std::vector<std::string> args;
    std::string program; // the name the line starts with: "intro", "introtool mesh"
    std::string says;    // what the line says between the name and the hint
};

// Runs the case in an empty folder: exit code 2, one line, nothing on standard output
// and nothing left in the folder.
void ExpectUsageError(const std::string& executable, const UsageCase& c) {
    // Each case gets its own empty temporary folder, which is passed to RunProgram and scanned
    // afterwards, so a file left by one case cannot be blamed on another.
    const fixture::TempDir dir;
    const fixture::ProgramRun run = RunProgram(executable, c.args, dir.Path().string());
    // Usage errors must exit with kUsageErrorExit, not with 0 or a crash code; standard error is
    // shown with the failure to make a wrong message easy to read.
    EXPECT_EQ(run.exitCode, kUsageErrorExit) << c.what << ": " << run.err;
    EXPECT_EQ(run.out, "") << c.what;
    const std::vector<std::string> lines = Lines(run.err);
    // ASSERT ends this helper when the line count is wrong, so lines[0] below is never read from
    // an empty vector; the folder check is skipped in that case.
    ASSERT_EQ(lines.size(), 1U) << c.what << ": " << run.err;
    // Built from the case, for example "intro: --scale wants a whole number from 1 to 16, not 99;
    // see intro --help".
    EXPECT_EQ(lines[0], c.program + ": " + c.says + "; see " + c.program + " --help") << c.what;
    // Every entry found in the folder is reported by name as its own failure, so a report,
    // recording or screenshot written before the arguments were checked shows up here.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        ADD_FAILURE() << c.what << ": left " << entry.path().filename();
    }
}

TEST(CommandLine, IntroUsageErrorsAreOnePlainLineAndExitTwoBeforeAnythingStarts) {
    // These options go in front of every case. --report report.json would create a file in the
    // folder if the program started, so the folder check also proves that the error came first.
    // --headless keeps a failing case from opening a window.
    const std::vector<std::string> base = {"--headless", "--report", "report.json"};
    const UsageCase cases[] = {
        {"scale out of range",
         {"--scale", "99"},
         "intro",
         "--scale wants a whole number from 1 to 16, not 99"},
        {"scale below range",
         {"--scale", "0"},
         "intro",
         "--scale wants a whole number from 1 to 16, not 0"},
        {"scale not a number",
         {"--scale", "0x10"},
         "intro",
         "--scale wants a whole number from 1 to 16, not 0x10"},
        {"scale without its value",
         {"--scale"},
         "intro",
         "--scale wants a whole number from 1 to 16"},
        {"scale given twice",
         {"--scale", "2", "--scale", "3"},
         "intro",
         "--scale can be given only once"},
        {"unknown option", {"--bogus"}, "intro", "there is no option --bogus"},
        {"unknown option with a value", {"--bogus=3"}, "intro", "there is no option --bogus"},
        {"stray argument", {"show.mp4"}, "intro", "unexpected argument show.mp4"},
        {"Esc at no number",
         {"--press-esc-at", "x"},
         "intro",
         "--press-esc-at wants a retrace from 0 to 4294967295, not x"},
        {"Esc at a negative retrace",
         {"--press-esc-at", "-5"},
         "intro",
         "--press-esc-at wants a retrace from 0 to 4294967295, not -5"},
        {"Esc past the last retrace",
         {"--press-esc-at", "4294967296"},
         "intro",
         "--press-esc-at wants a retrace from 0 to 4294967295, not 4294967296"},
        {"flag with a value", {"--headless=maybe"}, "intro", "--headless takes no value"},
        {"recording that would swallow the next option",
         {"--record", "--fullscreen"},
         "intro",
         "--record wants a video OUT.mp4 or a folder DIR/, not --fullscreen"},
        {"data folder with an empty name",
         {"--data", ""},
         "intro",
         "--data wants a folder, not an empty value"},
        {"screenshot retraces that are no numbers",
         {"--screenshot-at", "5,x", "shots/"},
         "intro",
         "--screenshot-at wants retraces such as 70,140, not 5,x"},
        {"screenshot retraces with an empty item",
         {"--screenshot-at", "5,,7", "shots/"},
         "intro",
         "--screenshot-at wants retraces such as 70,140, not 5,,7"},
        {"screenshots without their folder",
         {"--screenshot-at", "5"},
         "intro",
         "--screenshot-at takes 2 values: retraces such as 70,140 and a folder"},
    };
    // The case is taken by value so that the const array stays unchanged while the base options
    // are prepended.
    for (UsageCase c : cases) {
        // {"--scale", "99"} becomes {"--headless", "--report", "report.json", "--scale", "99"};
        // the base options come first, so the refused option is still the one named.
        c.args.insert(c.args.begin(), base.begin(), base.end());
        ExpectUsageError(INTRO_EXE, c);
    }
}

TEST(CommandLine, IntrotoolUsageErrorsAreOnePlainLineAndExitTwo) {
    // Errors found before a command is chosen name plain "introtool"; errors in a command's own
    // arguments name "introtool mesh" and so on, in both places the line uses the name.
    const UsageCase cases[] = {
        {"no command", {}, "introtool", "wants a command: check, picture, mesh, object or song"},
        {"unknown command", {"show", "a.dat"}, "introtool", "there is no command show"},
        {"unknown option before the command",
         {"--bogus"},
         "introtool",
         "there is no option --bogus"},
        {"command without its file", {"mesh"}, "introtool mesh", "FILE is missing"},
        {"picture without its output",
         {"picture", "in.gif"},
         "introtool picture",
         "OUT.png is missing"},
        {"check without its folder", {"check"}, "introtool check", "DIR is missing"},
        {"a file too many",
         {"object", "a.dat", "b.dat"},
         "introtool object",
         "unexpected argument b.dat"},
        {"two songs", {"song", "a.s3m", "b.s3m"}, "introtool song", "unexpected argument b.s3m"},
        {"unknown option of a command",
         {"check", "--bogus", "assets"},
         "introtool check",
         "there is no option --bogus"},
        {"tick count not a number",
         {"song", "a.s3m", "--ticks", "many"},
         "introtool song",
         "--ticks wants a count of ticks from 0 to 4294967295, not many"},
        {"tick count missing",
         {"song", "a.s3m", "--ticks"},
         "introtool song",
         "--ticks wants a count of ticks from 0 to 4294967295"},
        {"song without its file", {"song", "--ticks", "5"}, "introtool song", "FILE is missing"},
    };
    // Taken by reference, since introtool cases are run as written, with no base options added.
    for (const UsageCase& c : cases) {
        ExpectUsageError(INTROTOOL_EXE, c);
    }
}

TEST(CommandLine, HelpAnswersForEveryCommandOnStandardOutput) {
    struct Case {
        std::string executable;
        std::vector<std::string> args;
        std::string usage;
    };
    const Case cases[] = {
        {INTRO_EXE, {"--help"}, "Usage: intro [OPTIONS]"},
        {INTROTOOL_EXE, {"--help"}, "Usage: introtool [OPTIONS] SUBCOMMAND"},
        {INTROTOOL_EXE, {"check", "--help"}, "Usage: introtool check [OPTIONS] DIR"},
        {INTROTOOL_EXE, {"picture", "--help"}, "Usage: introtool picture [OPTIONS] IN OUT.png"},
        {INTROTOOL_EXE, {"mesh", "--help"}, "Usage: introtool mesh [OPTIONS] FILE"},
        {INTROTOOL_EXE, {"object", "--help"}, "Usage: introtool object [OPTIONS] FILE"},
        {INTROTOOL_EXE, {"song", "--help"}, "Usage: introtool song [OPTIONS] FILE"},
    };
    for (const Case& c : cases) {
        const fixture::TempDir dir;
        // Each help run gets its own empty folder, just as the usage-error runs do.
        const fixture::ProgramRun run = RunProgram(c.executable, c.args, dir.Path().string());
        // Unlike a usage error, help is a success: exit 0 and an empty standard error.
        EXPECT_EQ(run.exitCode, 0) << c.usage << ": " << run.err;
        EXPECT_EQ(run.err, "") << c.usage;
        // The usage line only has to appear somewhere on standard output, so the help text around
        // it may change without breaking the test.
        EXPECT_NE(run.out.find(c.usage), std::string::npos) << run.out;
    }
}

TEST(CommandLine, RetraceListsReadEveryItemOrNone) {
    struct Case {
        const char* text;
        std::vector<uint32_t> retraces; // empty: refused
    };
    // 4294967295 is the largest uint32_t and is accepted; 4294967296 is one past it and is
    // refused. Leading zeros are read as decimal ("007" gives 7). A sign, a space, a decimal point
    // or an empty item anywhere refuses the whole list.
    const Case cases[] = {
        {"70,140,210", {70, 140, 210}},
        {"0", {0}},
        {"4294967295", {4294967295U}},
        {"007", {7}},
        {"4294967296", {}},
        {"", {}},
        {",", {}},
        {"5,", {}},
        {",5", {}},
        {"+5", {}},
        {"-1", {}},
        {" 5", {}},
        {"1.5", {}},
    };
    for (const Case& c : cases) {
        // Seeded with 99 so the check below also covers what a refusal leaves behind: the expected
        // vector is then empty, so neither the 99 nor a partly read prefix such as {5} from "5,"
        // may remain.
        std::vector<uint32_t> retraces = {99};
        // The result must be true exactly when a non-empty list is expected.
        EXPECT_EQ(ParseRetraceList(c.text, retraces), !c.retraces.empty()) << c.text;
        EXPECT_EQ(retraces, c.retraces) << c.text;
    }
}

} // namespace
