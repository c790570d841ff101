// Words on the beat over the picture, driven by fixture songs: the layout of the title
// and the greetings, the flashes, the restore of the picture and the end test.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/video.h"
#include "scenes/scenes.h"
#include "screen/font.h"
#include "screen/pages.h"
#include "screen/text_table.h"
#include "support/font_fixture.h"
#include "support/scene_run.h"

namespace {

// Positions 0 and 1 last one row each, so the scene meets positions 2 and 3 as in the
// show; position 4 is long enough to find the end.
const std::vector<int> kShowLikePositions = {1, 1, 64, 64, 64};

// Beats of volume 30 every four rows from position 2, row 0, to position 3, row 48.
std::vector<SyncNote> BeatsEveryFourRows() {
    std::vector<SyncNote> notes;
    for (int row = 0; row < 64; row += 4) {
        notes.push_back({2, row, 30});
    }
    for (int row = 0; row <= 48; row += 4) {
        notes.push_back({3, row, 30});
    }
    return notes;
}

int32_t EntryWidth(uint16_t k) {
    int32_t width = 0;
    for (const char c : TextEntryText(k)) {
        width += CharacterWidth(c);
    }
    return width;
}

// The picture of the previous scene: on the screen and in WorkPage2, with its palette.
class BeatWords : public ::testing::Test {
  protected:
    void SetUp() override {
        FillTestFont();
        picture_ = std::make_unique<uint8_t[]>(kPageBytes);
        for (size_t i = 0; i < kPageBytes; ++i) {
            picture_[i] = static_cast<uint8_t>(1 + (i * 7 + i / 320) % 250);
        }
        savedWorkPage2_ = WorkPage2;
        WorkPage2 = picture_.get();
        for (size_t i = 0; i < Palette.size(); ++i) {
            Palette[i] = static_cast<uint8_t>(i % 64);
        }
        FlashPalette.fill(0);
    }
    void TearDown() override {
        WorkPage2 = savedWorkPage2_;
        Palette.fill(0);
        FlashPalette.fill(0);
    }
    void ShowPicture() { ShowPage(WorkPage2); }

    std::unique_ptr<uint8_t[]> picture_;
    uint8_t* savedWorkPage2_ = nullptr;
};

} // namespace

TEST_F(BeatWords, BeatsEveryFourRowsLayTheTitleAndTheGreetingsOut) {
    SceneRun run(SaveSyncSong("beat_words_layout", kShowLikePositions, BeatsEveryFourRows()));
    ShowPicture();
    ASSERT_TRUE(run.Run(BeatWordsScene));

    // The lines of the layout: entries drawn and where each line starts.
    struct Line {
        uint16_t first;
        uint16_t last;
        int x;
        int y;
    };
    const Line lines[] = {
        {1, 4, 10, 40},    {6, 8, 10, 85},    {10, 12, 10, 130}, {13, 14, 1, 1},
        {16, 18, 10, 36},  {20, 24, 10, 71},  {26, 29, 10, 106}, {31, 33, 10, 141},
        {35, 35, 10, 176}, {37, 37, 10, 211},
    };
    std::vector<ReportedWord> expected;
    for (const Line& line : lines) {
        int x = line.x;
        for (uint16_t k = line.first; k <= line.last; ++k) {
            expected.push_back({k, x, line.y, 0, 0, 0});
            x += EntryWidth(k);
        }
    }
    const std::vector<ReportedWord> words = run.Words();
    ASSERT_EQ(words.size(), 29U);
    for (size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ(words[i].entry, expected[i].entry) << "beat " << i + 1;
        EXPECT_EQ(words[i].x, expected[i].x) << "beat " << i + 1;
        EXPECT_EQ(words[i].y, expected[i].y) << "beat " << i + 1;
        // One word per beat: the beat's row, polled before the word.
        const int beatPosition = i < 16 ? 2 : 3;
        const int beatRow = static_cast<int>(i < 16 ? i * 4 : (i - 16) * 4);
        EXPECT_EQ(words[i].position, beatPosition) << "beat " << i + 1;
        EXPECT_EQ(words[i].row, beatRow) << "beat " << i + 1;
    }
    // The heading after the space of entry 13 starts at x 12.
    EXPECT_EQ(words[11].x, 12);
    const ReportedWord end = run.SceneEnd();
    EXPECT_EQ(end.position, 3);
    EXPECT_EQ(end.row, 48);

    // The title is gone: the screen is the clean picture with the greetings on it.
    std::vector<uint8_t> actual(VideoMemory(), VideoMemory() + kScreenBytes);
    ShowPicture();
    for (const ReportedWord& word : words) {
        if (word.entry >= 13) {
            DrawText(static_cast<int16_t>(word.x), static_cast<int16_t>(word.y),
                     TextEntryText(static_cast<uint16_t>(word.entry)));
        }
    }
    EXPECT_TRUE(std::equal(actual.begin(), actual.end(), VideoMemory()));
}

TEST_F(BeatWords, FlashDoublesThePictureAndWhitensTheTextForTwoFrames) {
    SceneRun run(SaveSyncSong("beat_words_flash", kShowLikePositions, BeatsEveryFourRows()));
    ShowPicture();
    ASSERT_TRUE(run.Run(BeatWordsScene));

    // The scene's palettes: text greys 200, 220, 240; the flash doubles up to 63.
    for (size_t c = 0; c < 3; ++c) {
        EXPECT_EQ(Palette[253 * 3 + c], 200);
        EXPECT_EQ(Palette[254 * 3 + c], 220);
        EXPECT_EQ(Palette[255 * 3 + c], 240);
        EXPECT_EQ(FlashPalette[253 * 3 + c], 63);
        EXPECT_EQ(FlashPalette[c], 0); // colour 0 is left alone
    }
    for (size_t i = 3; i < 253 * 3; ++i) {
        EXPECT_EQ(FlashPalette[i], std::min(2 * (i % 64), size_t{63})) << i;
    }
    ColourTableBytes normal{};
    ColourTableBytes flash{};
    for (size_t i = 0; i < normal.size(); ++i) {
        normal[i] = static_cast<uint8_t>(Palette[i] & 0x3F);
        flash[i] = static_cast<uint8_t>(FlashPalette[i] & 0x3F);
    }
    // A word is drawn on the frame that the flash begins; the flash shows for that frame
    // and the next, and between beats every frame shows the normal palette.
    const std::vector<ReportedWord> words = run.Words();
    ASSERT_FALSE(words.empty());
    size_t flashFrames = 0;
    for (const SeenFrame& frame : run.Frames()) {
        const bool flashing = std::any_of(words.begin(), words.end(), [&](const auto& w) {
            return frame.retrace == w.retrace || frame.retrace == w.retrace + 1;
        });
        if (frame.retrace < words.front().retrace || frame.retrace > words.back().retrace + 1) {
            continue;
        }
        EXPECT_EQ(frame.colours, flashing ? flash : normal) << "retrace " << frame.retrace;
        flashFrames += flashing ? 1 : 0;
    }
    EXPECT_EQ(flashFrames, 2 * words.size());
}

TEST_F(BeatWords, ALoudBeatAddsAWordEveryThirdFrameWhileTheLevelStaysUp) {
    // One note of volume 64: the level stays at 30 or more for 35 player ticks.
    SceneRun run(SaveSyncSong("beat_words_loud", kShowLikePositions, {{2, 0, 64}, {3, 48, 30}}));
    ShowPicture();
    ASSERT_TRUE(run.Run(BeatWordsScene));
    const std::vector<ReportedWord> words = run.Words();
    ASSERT_GE(words.size(), 2U);
    const ReportedWord last = words.back(); // the beat at position 3, row 48
    EXPECT_EQ(last.position, 3);
    EXPECT_EQ(last.row, 48);
    // 35 ticks of 1.4 frames: 49 frames, so 16 or 17 words at one every third frame.
    const size_t loudWords = words.size() - 1;
    EXPECT_GE(loudWords, 16U);
    EXPECT_LE(loudWords, 17U);
    for (size_t i = 1; i < loudWords; ++i) {
        EXPECT_EQ(words[i].retrace - words[i - 1].retrace, 3U) << "word " << i;
    }
}

TEST_F(BeatWords, EndsOnlyAtABeatAtRowFortySixOrLaterOfPositionThreeOrOn) {
    // Rows 46 and on of position 2 do not end it, nor position 3 before row 46 nor
    // position 4 before row 46; without a beat, rows 46 to 63 of position 3 pass by.
    const std::vector<SyncNote> notes = {{2, 48, 31}, {2, 60, 31}, {3, 40, 31},
                                         {4, 8, 31},  {4, 44, 31}, {4, 52, 31}};
    SceneRun run(SaveSyncSong("beat_words_end", kShowLikePositions, notes));
    ShowPicture();
    ASSERT_TRUE(run.Run(BeatWordsScene));
    const std::vector<ReportedWord> words = run.Words();
    ASSERT_EQ(words.size(), notes.size());
    for (size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(words[i].position, notes[i].position) << "beat " << i + 1;
        EXPECT_EQ(words[i].row, notes[i].row) << "beat " << i + 1;
    }
    const ReportedWord end = run.SceneEnd();
    EXPECT_EQ(end.position, 4);
    EXPECT_EQ(end.row, 52);
}

TEST_F(BeatWords, WordsPastTheTableReadAsEmpty) {
    // Loud beats every two rows keep the level up through position 2, so the scene
    // draws a word every third frame and runs far past entry 79 before the end beat.
    std::vector<SyncNote> notes;
    for (int row = 0; row < 64; row += 2) {
        notes.push_back({2, row, 64});
    }
    notes.push_back({3, 48, 30});
    SceneRun run(SaveSyncSong("beat_words_runaway", kShowLikePositions, notes));
    ShowPicture();
    ASSERT_TRUE(run.Run(BeatWordsScene));
    const std::vector<ReportedWord> words = run.Words();
    ASSERT_GT(words.size(), 100U);
    EXPECT_GT(words.back().entry, 79);
    EXPECT_EQ(words.back().position, 3);
    EXPECT_EQ(words.back().row, 48);
    // Past the table nothing more is drawn: from the first word past entry 79 on, the
    // screen keeps the same pixels.
    const auto pastTable = std::find_if(words.begin(), words.end(),
                                        [](const ReportedWord& w) { return w.entry > 79; });
    ASSERT_NE(pastTable, words.end());
    const SeenFrame& first = run.FrameAt(pastTable->retrace);
    for (const SeenFrame& frame : run.Frames()) {
        if (frame.retrace >= pastTable->retrace) {
            EXPECT_EQ(frame.screenHash, first.screenHash) << "retrace " << frame.retrace;
        }
    }
}
