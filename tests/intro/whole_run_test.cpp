// The whole show, run as the user runs it (headless): the normal end and Esc end alike
// with the closing line and exit code 0; the memory check; a song that cannot be loaded.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "intro/closing_line.h"
#include "support/run_program.h"
#include "support/show_folder.h"

namespace {

using fixture::Lines;
using fixture::ProgramRun;
using fixture::RunProgram;
using fixture::ShowFolder;
using Env = std::vector<std::pair<std::string, std::string>>;

// What ShutDown releases, in its order.
const std::vector<std::string> kReleases = {"FaceOrder",    "ViewVertices", "MeshFaces",
                                            "MeshVertices", "WorkPage1",    "WorkPage2",
                                            "WorkPage3",    "SinTable",     "CosTable"};
// Scenes in the order they play. ExpectScenesInPlayingOrder lets a report skip scenes but never go
// back, so a show cut short by Esc still passes.
const std::vector<std::string> kPlayingOrder = {
    "zoom", "beat-words", "flight", "random-words", "bump-object", "mirror-object", "closing-page"};

// One run's process result together with its parsed report. If report.json was never written, the
// report stays a null json; if it could not be parsed, it is a discarded value. Either way
// is_object() is false, which the tests assert on.
struct ShowRun {
    ProgramRun program;
    nlohmann::json report;
};

// Puts the headless and report flags ahead of the caller's own arguments. Runs the program inside
// the folder with the extra environment, reads report.json from there, then deletes it.
ShowRun RunShow(const ShowFolder& folder, std::vector<std::string> args, const Env& env = {}) {
    args.insert(args.begin(), {"--headless", "--report", "report.json"});
    ShowRun run;
    run.program = RunProgram(INTRO_EXE, args, folder.Path(), env);
    std::ifstream report(folder.File("report.json"));
    if (report) {
        // Parsing with exceptions turned off means a broken report becomes a discarded value
        // instead of throwing, so the test fails on is_object() rather than aborting.
        run.report = nlohmann::json::parse(report, nullptr, false);
    }
    // Deleting the report means a later run in the same folder that writes no report cannot be
    // judged by this run's leftover file.
    std::filesystem::remove(folder.File("report.json"));
    return run;
}

// Gives the names in the report's "releases" array, in order. It returns an empty list when the
// key is absent, as after a failed memory check.
std::vector<std::string> Releases(const nlohmann::json& report) {
    std::vector<std::string> names;
    if (report.contains("releases")) {
        for (const auto& name : report["releases"]) {
            names.push_back(name.get<std::string>());
        }
    }
    return names;
}

// The scene names of the report, which must come in playing order.
void ExpectScenesInPlayingOrder(const nlohmann::json& report) {
    // Index into kPlayingOrder from which the next scene name is searched. For example, with
    // scenes zoom then flight: zoom matches at 0 and next becomes 1; flight is found at 2 and next
    // becomes 3. A repeated or earlier name runs next up to 7 and fails.
    size_t next = 0;
    for (const auto& scene : report["scenes"]) {
        const std::string name = scene["name"].get<std::string>();
        while (next < kPlayingOrder.size() && kPlayingOrder[next] != name) {
            ++next;
        }
        // next reaches the end only when the name was not found at or after the previous match.
        EXPECT_LT(next, kPlayingOrder.size()) << "scene " << name << " out of order";
        ++next;
    }
}

TEST(WholeRun, NormalEndPrintsTheClosingLineLastAndExitsZero) {
    const ShowFolder folder;
    const ShowRun run = RunShow(folder, {});
    ASSERT_EQ(run.program.exitCode, 0) << run.program.out << run.program.err;
    const std::vector<std::string> lines = Lines(run.program.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), kClosingLine);
    // The closing line must be exactly 71 characters long.
    EXPECT_EQ(lines.back().size(), 71U);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(kClosingLine)), 1);
    ASSERT_TRUE(run.report.is_object());
    EXPECT_EQ(run.report["exit_code"], 0);
    EXPECT_EQ(Releases(run.report), kReleases);
    ExpectScenesInPlayingOrder(run.report);
    // Every scene that reports itself ended before the show did.
    for (const auto& scene : run.report["scenes"]) {
        EXPECT_FALSE(scene["end"].is_null()) << scene["name"];
    }
}

TEST(WholeRun, EscEndsAtTheFirstPollFromItsRetraceLikeTheNormalEnd) {
    const ShowFolder folder;
    // Esc is pressed at retraces ranging from the very first to well into the show.
    for (const uint32_t escAt : {1U, 2U, 70U, 500U}) {
        const ShowRun run = RunShow(folder, {"--press-esc-at", std::to_string(escAt)});
        ASSERT_EQ(run.program.exitCode, 0) << "Esc at " << escAt << ": " << run.program.err;
        const std::vector<std::string> lines = Lines(run.program.out);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), kClosingLine) << "Esc at " << escAt;
        ASSERT_TRUE(run.report.is_object());
        EXPECT_EQ(run.report["exit_code"], 0);
        EXPECT_EQ(Releases(run.report), kReleases) << "Esc at " << escAt;
        // The first scene polls on every retrace.
        EXPECT_EQ(run.report["retraces"], escAt);
        ExpectScenesInPlayingOrder(run.report);
        ASSERT_FALSE(run.report["scenes"].empty());
        // Esc cuts the show during its last reported scene, so that scene never records an end.
        EXPECT_TRUE(run.report["scenes"].back()["end"].is_null()) << "Esc at " << escAt;
    }
}

TEST(WholeRun, MemoryCheckPassesAt420000AndFailsBelowWithOnlyItsMessage) {
    const ShowFolder folder;
    const ShowRun enough =
        RunShow(folder, {"--press-esc-at", "3"}, {{"INTRO_BASE_MEMORY", "420000"}});
    EXPECT_EQ(enough.program.exitCode, 0) << enough.program.err;
    EXPECT_EQ(Lines(enough.program.out).back(), kClosingLine);

    // The first value is one below the passing amount; the second is none at all. Each must print
    // only the message, write nothing to stderr, and leave a report with exit code 1, no releases
    // and no scenes.
    for (const char* memory : {"419999", "0"}) {
        const ShowRun tooLittle =
            RunShow(folder, {"--press-esc-at", "3"}, {{"INTRO_BASE_MEMORY", memory}});
        EXPECT_EQ(tooLittle.program.exitCode, 1) << memory;
        EXPECT_EQ(tooLittle.program.out, "not enough base-mem!\n") << memory;
        EXPECT_EQ(tooLittle.program.err, "") << memory;
        ASSERT_TRUE(tooLittle.report.is_object()) << memory;
        EXPECT_EQ(tooLittle.report["exit_code"], 1);
        EXPECT_TRUE(Releases(tooLittle.report).empty());
        EXPECT_TRUE(tooLittle.report["scenes"].empty());
    }
}

TEST(WholeRun, ASongThatCannotBeLoadedGivesOneMidasErrorLine) {
    const ShowFolder folder;
    const std::vector<uint8_t> song = s3m::WriteModule(fixture::TimelineSong());
    struct Case {
        const char* what;
        bool present;
        std::string bytes;
    };
    const Case cases[] = {
        {"no song file", false, ""},
        {"empty file", true, ""},
        {"garbage", true, std::string(4000, '\x5a')},
        {"the header of an S3M without the rest", true,
         std::string(song.begin(), song.begin() + 0x60)},
    };
    for (const Case& c : cases) {
        if (c.present) {
            // Each case overwrites or removes the song in the shared folder before running.
            folder.Write("vurider.s3m", c.bytes);
        } else {
            folder.Remove("vurider.s3m");
        }
        const ShowRun run = RunShow(folder, {"--press-esc-at", "3"});
        EXPECT_EQ(run.program.exitCode, 1) << c.what;
        // stdout and stderr are joined, so the error must be the only line whichever stream
        // carries it.
        const std::vector<std::string> lines = Lines(run.program.out + run.program.err);
        ASSERT_EQ(lines.size(), 1U) << c.what << ": " << run.program.out << run.program.err;
        // rfind at position 0 tests for the prefix; the next check requires some text after it.
        EXPECT_EQ(lines[0].rfind("MIDAS Error: ", 0), 0U) << c.what << ": " << lines[0];
        EXPECT_GT(lines[0].size(), std::string("MIDAS Error: ").size()) << c.what;
        ASSERT_TRUE(run.report.is_object()) << c.what;
        EXPECT_EQ(run.report["exit_code"], 1) << c.what;
    }
}

} // namespace
