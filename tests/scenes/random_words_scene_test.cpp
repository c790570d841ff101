// Words at random places: the generator and its fixed placements, the exact strong
// beat, the twelve-word cycle and the end after row 48.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/video.h"
#include "scenes/random_words_scene.h"
#include "scenes/scenes.h"
#include "screen/font.h"
#include "screen/pages.h"
#include "screen/text_table.h"
#include "support/font_fixture.h"
#include "support/scene_run.h"

namespace {

// Strong beats every four rows from row 0 to row 48 of position 0.
std::vector<SyncNote> StrongBeatsEveryFourRows(uint8_t volume) {
    std::vector<SyncNote> notes;
    for (int row = 0; row <= 48; row += 4) {
        notes.push_back({0, row, volume});
    }
    return notes;
}

class RandomWords : public ::testing::Test {
  protected:
    void SetUp() override {
        FillTestFont();
        ResetRandomSeed();
    }
    void TearDown() override {
        ResetRandomSeed();
        Palette.fill(0);
    }
};

} // namespace

TEST_F(RandomWords, GeneratorGivesTheSamePlacementsEveryRun) {
    const int expected[6][2] = {{0, 5}, {172, 34}, {54, 114}, {63, 27}, {74, 72}, {16, 80}};
    for (const auto& place : expected) {
        const uint16_t x = RandomBelow(200);
        const uint16_t y = RandomBelow(170);
        EXPECT_EQ(x, place[0]);
        EXPECT_EQ(y, place[1]);
    }
    for (int i = 0; i < 10000; ++i) {
        ASSERT_LT(RandomBelow(200), 200);
        ASSERT_LT(RandomBelow(1), 1);
    }
}

TEST_F(RandomWords, StrongBeatsShowTheTwelveWordCycleAtTheFixedPlaces) {
    SceneRun run(SaveSyncSong("random_words_cycle", {64}, StrongBeatsEveryFourRows(64)));
    ASSERT_TRUE(run.Run(RandomWordsScene));
    const std::vector<ReportedWord> words = run.Words();
    ASSERT_EQ(words.size(), 13U); // rows 0 to 48: the cycle once, then its first word
    const int places[6][2] = {{0, 5}, {172, 34}, {54, 114}, {63, 27}, {74, 72}, {16, 80}};
    for (size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ(words[i].entry, 37 + static_cast<int>(i % 12)) << "word " << i + 1;
        EXPECT_EQ(words[i].row, static_cast<int>(i) * 4) << "word " << i + 1;
        if (i < 6) {
            EXPECT_EQ(words[i].x, places[i][0]) << "word " << i + 1;
            EXPECT_EQ(words[i].y, places[i][1]) << "word " << i + 1;
        }
    }
    // The scene ends once the row is past 48.
    const ReportedWord end = run.SceneEnd();
    EXPECT_EQ(end.row, 49);
    // Only the text greys are lit.
    for (size_t colour = 0; colour < 256; ++colour) {
        const uint8_t level = colour < 253 ? 0 : static_cast<uint8_t>(20 * (colour - 252));
        for (size_t c = 0; c < 3; ++c) {
            EXPECT_EQ(Palette[colour * 3 + c], level) << "colour " << colour;
        }
    }
}

TEST_F(RandomWords, EachWordIsAloneOnTheScreenAndTheEmptyStepLeavesItBlack) {
    SceneRun run(SaveSyncSong("random_words_screen", {64}, StrongBeatsEveryFourRows(64)));
    std::fill(VideoMemory(), VideoMemory() + kScreenBytes, uint8_t{7});
    ASSERT_TRUE(run.Run(RandomWordsScene));
    const std::vector<ReportedWord> words = run.Words();
    ASSERT_EQ(words.size(), 13U);
    ASSERT_EQ(words[11].entry, 48);
    for (const SeenFrame& frame : run.Frames()) {
        if (frame.retrace < words.front().retrace) {
            // Set-up cleared the old picture before the first beat.
            EXPECT_EQ(frame.litPixels, 0U) << "retrace " << frame.retrace;
            continue;
        }
        // The word whose time this frame belongs to.
        size_t i = 0;
        while (i + 1 < words.size() && words[i + 1].retrace <= frame.retrace) {
            ++i;
        }
        if (words[i].entry == 48) {
            EXPECT_EQ(frame.litPixels, 0U) << "retrace " << frame.retrace;
        } else {
            EXPECT_GT(frame.litPixels, 0U) << "retrace " << frame.retrace;
            EXPECT_LT(frame.litPixels, 120U * 29U) << "retrace " << frame.retrace;
        }
    }
}

TEST_F(RandomWords, OnlyALevelOfExactlySixtyThreeIsAStrongBeat) {
    // A note of 64 shows 64 on its own tick and 63 on the next; a note of 63 shows 63 at
    // once; a note of 62 never reaches 63. Tick k starts at retrace 1.4 k (882 samples a
    // tick at 44,100 Hz), and a poll at retrace n sees the last tick started by then.
    const std::vector<SyncNote> notes = {{0, 0, 64},  {0, 4, 62},  {0, 8, 63},
                                         {0, 12, 64}, {0, 20, 62}, {0, 48, 63}};
    SceneRun run(SaveSyncSong("random_words_exact", {64}, notes));
    ASSERT_TRUE(run.Run(RandomWordsScene));
    const std::vector<ReportedWord> words = run.Words();
    struct Expected {
        int row;
        int beatTick; // the tick whose level is 63
    };
    const Expected expected[] = {{0, 1}, {8, 48}, {12, 73}, {48, 288}};
    ASSERT_EQ(words.size(), std::size(expected));
    for (size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ(words[i].row, expected[i].row) << "word " << i + 1;
        const uint32_t firstRetraceOfTick =
            static_cast<uint32_t>((expected[i].beatTick * 7 + 4) / 5); // ceil(1.4 k)
        EXPECT_EQ(words[i].retrace, firstRetraceOfTick) << "word " << i + 1;
    }
}

TEST_F(RandomWords, AStartPastRowFortyEightStillShowsOneWord) {
    SceneRun run(SaveSyncSong("random_words_late", {64}, {{0, 52, 64}}));
    while (RetraceCount() < 420) { // row 50
        WaitRetrace();
    }
    ASSERT_TRUE(run.Run(RandomWordsScene));
    const std::vector<ReportedWord> words = run.Words();
    ASSERT_EQ(words.size(), 1U);
    EXPECT_EQ(words[0].entry, 37);
    EXPECT_EQ(words[0].row, 52);
    EXPECT_EQ(run.SceneEnd().row, 52); // already past 48: one poll and out
}
