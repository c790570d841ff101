// The shipped show explored: started elsewhere, paused, stepped and sought with scripted
// keys, headless. Whatever the run did, every frame it showed must be the frame a run
// from retrace 0 shows at that retrace (the committed golden list), and its sound the
// song's sound from the matching sample.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "frame_hash_list.h"
#include "support/shipped_show.h"

namespace {

// A frame as a run showed it: its retrace and its hash, in the order shown.
struct Shown {
    uint32_t retrace;
    uint64_t hash;
};

struct ExploredRun {
    fixture::ShowRun show;
    std::vector<Shown> frames;
    FrameHashList hashes; // the audio part (the frames need not start at 0)
};

const FrameHashList& Golden() {
    static const FrameHashList golden = [] {
        FrameHashList list;
        std::string error;
        EXPECT_TRUE(ReadFrameHashListFile(INTRO_SOURCE_DIR "/tests/golden/frames.txt", list, error))
            << error;
        return list;
    }();
    return golden;
}

// The scenes of a run from 0, by name, with their first retraces.
const std::vector<SceneStart>& Scenes() {
    static const std::vector<SceneStart> scenes = [] {
        const fixture::ShippedFolder folder;
        const fixture::ShowRun run = fixture::RunShippedShow(folder, {});
        EXPECT_EQ(run.program.exitCode, 0) << run.program.err;
        return ScenesOfReport(run.report);
    }();
    return scenes;
}

uint32_t SceneStartOf(const std::string& name) {
    for (const SceneStart& scene : Scenes()) {
        if (scene.name == name) {
            return scene.retrace;
        }
    }
    ADD_FAILURE() << "no scene " << name;
    return 0;
}

// Runs the shipped show headless with the arguments and reads the frames it showed.
ExploredRun Explore(std::vector<std::string> args) {
    const fixture::ShippedFolder folder;
    args.insert(args.end(), {"--frame-hashes", "hashes.txt"});
    ExploredRun run;
    run.show = fixture::RunShippedShow(folder, args);
    std::ifstream in(folder.File("hashes.txt"));
    std::string line;
    std::ostringstream audio;          // the audio lines, for the list reader
    audio << "0 1 0000000000000000\n"; // a frame for the reader; the frames are above
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line.rfind("audio", 0) == 0 || line.rfind("second", 0) == 0) {
            audio << line << '\n';
            continue;
        }
        std::istringstream words(line);
        uint32_t first = 0;
        uint32_t count = 0;
        std::string hash;
        words >> first >> count >> hash;
        for (uint32_t k = 0; k < count; ++k) {
            run.frames.push_back({first + k, std::stoull(hash, nullptr, 16)});
        }
    }
    std::istringstream audioLines(audio.str());
    std::string error;
    EXPECT_TRUE(ReadFrameHashList(audioLines, run.hashes, error)) << error;
    return run;
}

// Every frame shown is the golden frame of its retrace; returns how many were not.
size_t FramesNotGolden(const std::vector<Shown>& frames) {
    size_t wrong = 0;
    for (const Shown& frame : frames) {
        if (frame.retrace >= Golden().frames.size() ||
            Golden().frames[frame.retrace] != frame.hash) {
            if (wrong < 5) {
                ADD_FAILURE() << "retrace " << frame.retrace << " shows another frame";
            }
            ++wrong;
        }
    }
    return wrong;
}

// The retraces shown, as ranges of consecutive retraces in the order shown.
std::vector<RetraceRange> Stretches(const std::vector<Shown>& frames) {
    std::vector<RetraceRange> stretches;
    for (const Shown& frame : frames) {
        if (!stretches.empty() && frame.retrace == stretches.back().last + 1) {
            stretches.back().last = frame.retrace;
        } else {
            stretches.push_back({frame.retrace, frame.retrace});
        }
    }
    return stretches;
}

std::string Text(const std::vector<RetraceRange>& ranges) {
    std::string text;
    for (const RetraceRange& range : ranges) {
        text += std::to_string(range.first) + "-" + std::to_string(range.last) + " ";
    }
    return text;
}

uint32_t LastRetrace() {
    return static_cast<uint32_t>(Golden().frames.size() - 1);
}

TEST(Player, AStartAnywhereShowsTheFramesAndSoundOfARunFromZeroFromThere) {
    // The flight's first frames wait for a row of the song: a start inside that wait.
    const uint32_t inWait = SceneStartOf("flight") + 2;
    const struct {
        std::string where;
        uint32_t first;
    } cases[] = {
        {"zoom", 0},
        {"beat-words", SceneStartOf("beat-words")},
        {"flight", SceneStartOf("flight")},
        {std::to_string(inWait), inWait},
        {"random-words", SceneStartOf("random-words")},
        {"bump-object", SceneStartOf("bump-object")},
        {"mirror-object", SceneStartOf("mirror-object")},
        {"closing-page", SceneStartOf("closing-page")},
        {"3500", 3500},   // fifty seconds in: the audio's seconds line up with the song's
        {"0:50.0", 3500}, // the same place as a time
        {std::to_string(LastRetrace()), LastRetrace()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("--start-at " + c.where);
        const ExploredRun run = Explore({"--start-at", c.where});
        ASSERT_EQ(run.show.program.exitCode, 0) << run.show.program.err;
        const std::vector<RetraceRange> shown = Stretches(run.frames);
        ASSERT_EQ(shown.size(), 1U) << Text(shown);
        EXPECT_EQ(shown[0].first, c.first);
        EXPECT_EQ(shown[0].last, LastRetrace());
        EXPECT_EQ(FramesNotGolden(run.frames), 0U);
        EXPECT_EQ(run.show.report["start_retrace"], c.first);
        // The sound from the start on: second by second where the start is on a second.
        if (c.first % 70 == 0) {
            const size_t offset = c.first / 70;
            ASSERT_LE(offset + run.hashes.seconds.size(), Golden().seconds.size() + 1);
            for (size_t n = 0; n + 1 < run.hashes.seconds.size(); ++n) {
                EXPECT_EQ(run.hashes.seconds[n], Golden().seconds[offset + n])
                    << "second " << offset + n;
            }
        }
    }
}

TEST(Player, APauseHoldsTheShowAndTheRunsClockGoesOn) {
    // Paused for 100 retraces of the run, then for 35 more with a step in the middle.
    const ExploredRun run = Explore({"--press", "space@1500", "--press", "space@1600", "--press",
                                     "space@3000", "--press", ".@3020", "--press", "space@3035"});
    ASSERT_EQ(run.show.program.exitCode, 0) << run.show.program.err;
    const std::vector<RetraceRange> shown = Stretches(run.frames);
    ASSERT_EQ(shown.size(), 1U) << Text(shown);
    EXPECT_EQ(shown[0].first, 0U);
    EXPECT_EQ(shown[0].last, LastRetrace());
    EXPECT_EQ(FramesNotGolden(run.frames), 0U);
    // The report counts the show's retraces; the audio is the song's, pause or not.
    EXPECT_EQ(run.show.report["retraces"], LastRetrace() + 1);
    EXPECT_EQ(run.hashes.audio, Golden().audio);
}

TEST(Player, AStepBackShowsTheRetraceBefore) {
    const ExploredRun run = Explore({"--press", "space@2500", "--press", ",@2510", "--press",
                                     ",@2511", "--press", "space@2520"});
    ASSERT_EQ(run.show.program.exitCode, 0) << run.show.program.err;
    const std::vector<RetraceRange> shown = Stretches(run.frames);
    // Held at 2500 (or the retrace the pause landed on), then one back, then one more.
    ASSERT_EQ(shown.size(), 3U) << Text(shown);
    EXPECT_EQ(shown[1].first, shown[0].last - 1);
    EXPECT_EQ(shown[1].last, shown[1].first);
    EXPECT_EQ(shown[2].first, shown[1].first - 1);
    EXPECT_EQ(shown[2].last, LastRetrace());
    EXPECT_EQ(FramesNotGolden(run.frames), 0U);
    EXPECT_EQ(run.show.report["seeks"].size(), 2U);
}

TEST(Player, PageDownFromInsideEachSceneLandsOnTheNextScenesFirstRetrace) {
    // A hundred retraces into each scene, Page Down; the run's clock goes on meanwhile.
    std::vector<std::string> args;
    for (uint32_t k = 1; k < Scenes().size(); ++k) {
        args.insert(args.end(), {"--press", "pgdn@" + std::to_string(100 * k)});
    }
    const ExploredRun run = Explore(args);
    ASSERT_EQ(run.show.program.exitCode, 0) << run.show.program.err;
    const std::vector<RetraceRange> shown = Stretches(run.frames);
    ASSERT_EQ(shown.size(), Scenes().size()) << Text(shown);
    for (size_t k = 0; k < Scenes().size(); ++k) {
        EXPECT_EQ(shown[k].first, Scenes()[k].retrace) << Scenes()[k].name;
        if (k + 1 < Scenes().size()) {
            EXPECT_EQ(shown[k].last - shown[k].first, 100U) << Scenes()[k].name;
        }
    }
    EXPECT_EQ(FramesNotGolden(run.frames), 0U);
}

TEST(Player, PageUpAndHomeGoBackToTheStartsOfScenesAndShow) {
    const uint32_t mirror = SceneStartOf("mirror-object");
    const ExploredRun run = Explore({"--start-at", std::to_string(mirror + 50), "--press",
                                     "pgup@" + std::to_string(mirror + 60), "--press",
                                     "home@" + std::to_string(mirror + 70)});
    ASSERT_EQ(run.show.program.exitCode, 0) << run.show.program.err;
    const std::vector<RetraceRange> shown = Stretches(run.frames);
    ASSERT_EQ(shown.size(), 3U) << Text(shown);
    EXPECT_EQ(shown[1].first, SceneStartOf("bump-object"));
    EXPECT_EQ(shown[1].last, SceneStartOf("bump-object") + 10);
    EXPECT_EQ(shown[2].first, 0U);
    EXPECT_EQ(shown[2].last, LastRetrace());
    EXPECT_EQ(FramesNotGolden(run.frames), 0U);
}

TEST(Player, PlacesTheShowNeverReachesAreUsageErrors) {
    const char* cases[] = {"99999", "30:0", "9:59.9"};
    for (const char* where : cases) {
        SCOPED_TRACE(where);
        const fixture::ShippedFolder folder;
        const fixture::ShowRun run = fixture::RunShippedShow(folder, {"--start-at", where});
        EXPECT_EQ(run.program.exitCode, 2);
        EXPECT_NE(run.program.out.find("--start-at"), std::string::npos) << run.program.out;
        EXPECT_EQ(run.program.out.find("greetings"), std::string::npos) << "no closing line";
    }
}

} // namespace
