// Lists of frame hashes: what reads and what is refused with its line, the ranges of
// retraces and seconds that differ between two lists, and the words that say so.
#include <gtest/gtest.h>

#include <sstream>

#include "frame_hash_list.h"

namespace {

// The audio line gives the rate, channel count, audio frame count and whole-audio hash, followed
// by one hash per second. 88200 frames at 44100 per second is 2 seconds, which matches seconds 0
// and 1.
constexpr const char* kAudio = "audio 44100 2 88200 00000000000000aa\n"
                               "second 0 0000000000000001\nsecond 1 0000000000000002\n";

// Read expects the text to parse. If it does not, the error is reported as a failure and the
// partly filled list is still returned.
FrameHashList Read(const std::string& text) {
    std::istringstream in(text);
    FrameHashList list;
    std::string error;
    EXPECT_TRUE(ReadFrameHashList(in, list, error)) << error;
    return list;
}

// A list of the given frame hashes, one line each, and the audio of kAudio.
FrameHashList ListOf(const std::vector<uint64_t>& frames) {
    // Only the frames are replaced; the audio and seconds come from kAudio. Two lists built this
    // way therefore differ in their frames alone.
    FrameHashList list = Read(kAudio);
    list.frames = frames;
    return list;
}

} // namespace

TEST(FrameHashList, ReadsRunsAudioAndSecondsAndRefusesBrokenLines) {
    // Frame lines are "first retrace, count, hash". So 0 1 f0, then 1 3 f1 (retraces 1 to 3), then
    // 4 1 f0 give five frames. Comment lines and blank lines are skipped.
    const FrameHashList list = Read("# how it was made\n"
                                    "0 1 00000000000000f0\n"
                                    "1 3 00000000000000f1\n"
                                    "\n"
                                    "4 1 00000000000000f0\n" +
                                    std::string(kAudio));
    EXPECT_EQ(list.frames, (std::vector<uint64_t>{0xf0, 0xf1, 0xf1, 0xf1, 0xf0}));
    EXPECT_EQ(list.rate, 44100);
    EXPECT_EQ(list.channels, 2);
    EXPECT_EQ(list.audioFrames, 88200);
    EXPECT_EQ(list.audio, 0xaaU);
    EXPECT_EQ(list.seconds, (std::vector<uint64_t>{1, 2}));

    // Runs must continue exactly where the previous one ended, and counts must be at least 1.
    // Hashes must be 16 hex digits, and seconds must start at 0. Only the start of each error text
    // is checked.
    const struct {
        const char* name;
        std::string text;
        const char* error;
    } broken[] = {
        {"a retrace left out", "0 1 00000000000000f0\n2 1 00000000000000f1\n" + std::string(kAudio),
         "line 2: retrace 1 expected"},
        {"a count of zero", "0 0 00000000000000f0\n" + std::string(kAudio), "line 1: not"},
        {"a short hash", "0 1 f0\n" + std::string(kAudio), "line 1: not"},
        {"a hash that is no hex", "0 1 00000000000000g0\n" + std::string(kAudio), "line 1: not"},
        {"a count beyond any show", "0 99999999999 00000000000000f0\n" + std::string(kAudio),
         "line 1: more retraces"},
        {"a second left out", "audio 44100 2 1 0000000000000001\nsecond 1 0000000000000002\n",
         "line 2: second 0 expected"},
        {"no audio", "0 1 00000000000000f0\n", "no audio line"},
        {"a word of something else", "frames 8069\n" + std::string(kAudio), "line 1: not"},
    };
    for (const auto& c : broken) {
        std::istringstream in(c.text);
        FrameHashList read;
        std::string error;
        EXPECT_FALSE(ReadFrameHashList(in, read, error)) << c.name;
        // rfind with position 0 can only match at the start, so this is a prefix test.
        EXPECT_EQ(error.rfind(c.error, 0), 0U) << c.name << ": " << error;
    }
}

TEST(FrameHashList, ChangedRetracesAndSecondsComeInRanges) {
    // Retrace i has hash i + 1 across eight frames.
    const FrameHashList before = ListOf({1, 2, 3, 4, 5, 6, 7, 8});
    // Ranges are inclusive pairs of retraces. Retraces missing from the shorter list count as
    // changed: six frames against eight give {6, 7}. With nine frames, retrace 6 differs (9
    // against 7), retrace 7 matches (8), and the extra retrace 8 is changed.
    const struct {
        const char* name;
        std::vector<uint64_t> now;
        std::vector<RetraceRange> ranges;
        uint32_t changed;
    } cases[] = {
        {"the same", {1, 2, 3, 4, 5, 6, 7, 8}, {}, 0},
        {"the first and the last", {9, 2, 3, 4, 5, 6, 7, 9}, {{0, 0}, {7, 7}}, 2},
        {"a stretch in the middle", {1, 2, 9, 9, 9, 6, 7, 8}, {{2, 4}}, 3},
        {"two frames shorter", {1, 2, 3, 4, 5, 6}, {{6, 7}}, 2},
        {"longer, and one frame before that", {1, 2, 3, 4, 5, 6, 9, 8, 9}, {{6, 6}, {8, 8}}, 2},
    };
    for (const auto& c : cases) {
        const HashListChanges changes = CompareFrameHashLists(before, ListOf(c.now));
        EXPECT_EQ(changes.frames, c.ranges) << c.name;
        EXPECT_EQ(changes.framesChanged, c.changed) << c.name;
        // ListOf gives both lists the same seconds, so no second range appears.
        EXPECT_TRUE(changes.seconds.empty()) << c.name;
        EXPECT_EQ(changes.None(), c.ranges.empty()) << c.name;
    }

    FrameHashList now = before;
    // Seconds {1, 7, 2} against {1, 2}: second 1 differs (7 against 2) and second 2 is extra, so
    // there is one range {1, 2}. The different audio frame count sets the format flag without
    // adding any frame range.
    now.seconds = {1, 7, 2};
    now.audioFrames = 132300;
    const HashListChanges audio = CompareFrameHashLists(before, now);
    EXPECT_TRUE(audio.frames.empty());
    EXPECT_EQ(audio.seconds, (std::vector<RetraceRange>{{1, 2}}));
    EXPECT_TRUE(audio.audioFormatChanged);
    now = before;
    // Only the whole-audio hash differs, with no frame or second range, and None still reports a
    // change.
    now.audio = 0xab;
    EXPECT_FALSE(CompareFrameHashLists(before, now).None()) << "the whole audio's hash alone";
}

TEST(FrameHashList, DescriptionNamesTheFirstRangesAndTheirScenes) {
    // Each retrace's hash is its own number, so all 300 are distinct.
    std::vector<uint64_t> hashes(300);
    for (size_t i = 0; i < hashes.size(); ++i) {
        hashes[i] = i;
    }
    const FrameHashList before = ListOf(hashes);
    // Eight retraces are changed, forming five ranges: 5, 100-102, 150, 199-200 and 250. With a
    // limit of 4, the fifth range, 250, becomes "and 1 more".
    for (const size_t r : {5, 100, 101, 102, 150, 199, 200, 250}) {
        hashes[r] = 1000 + r;
    }
    FrameHashList now = ListOf(hashes);
    now.seconds[1] = 9;
    // A range is labelled with every scene it touches. 100-102 crosses the beat-words start at
    // 101, and 199-200 crosses the flight start at 200.
    const std::vector<SceneStart> scenes = {{"zoom", 0}, {"beat-words", 101}, {"flight", 200}};
    const std::string text =
        DescribeChanges(before, now, CompareFrameHashLists(before, now), scenes, 4);
    EXPECT_EQ(text, "8 of 300 frames differ, in 5 ranges:\n"
                    "  retrace 5 (zoom)\n"
                    "  retraces 100-102 (zoom, beat-words)\n"
                    "  retrace 150 (beat-words)\n"
                    "  retraces 199-200 (beat-words, flight)\n"
                    "  and 1 more\n"
                    "audio differs in second 1 (zoom, beat-words)\n");
    // Equal lists with empty changes give the single line that says nothing differs.
    EXPECT_EQ(DescribeChanges(before, before, {}, scenes, 4),
              "every frame and the audio are the same (300 frames)\n");
}

TEST(FrameHashList, ScenesComeFromTheReport) {
    // A scene's retrace is taken from start.retrace. An end of null is still accepted.
    const auto report = nlohmann::json::parse(R"({"scenes": [
        {"name": "zoom", "start": {"retrace": 0}, "end": {"retrace": 1077}},
        {"name": "beat-words", "start": {"retrace": 1077}, "end": null}]})");
    const std::vector<SceneStart> scenes = ScenesOfReport(report);
    ASSERT_EQ(scenes.size(), 2U);
    EXPECT_EQ(scenes[1].name, "beat-words");
    EXPECT_EQ(scenes[1].retrace, 1077U);
    // A report with no "scenes" key gives no scenes.
    EXPECT_TRUE(ScenesOfReport(nlohmann::json::parse("{}")).empty());
}
