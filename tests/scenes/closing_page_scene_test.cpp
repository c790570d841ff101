// The closing page: one word every four rows in five lines, the hold, and the fade of
// picture and music together.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "intro/music.h"
#include "platform/sound_kit.h"
#include "platform/video.h"
#include "scenes/scenes.h"
#include "screen/font.h"
#include "screen/pages.h"
#include "screen/text_table.h"
#include "support/font_fixture.h"
#include "support/scene_run.h"

namespace {

int32_t EntryWidth(uint16_t k) {
    int32_t width = 0;
    for (const char c : TextEntryText(k)) {
        width += CharacterWidth(c);
    }
    return width;
}

class ClosingPage : public ::testing::Test {
  protected:
    void SetUp() override { FillTestFont(); }
    void TearDown() override { Palette.fill(0); }
};

} // namespace

TEST_F(ClosingPage, AWordEveryFourRowsLaysTheFiveLinesOut) {
    SceneRun run(SaveSyncSong("closing_layout", {64, 64, 64}, {}));
    ASSERT_TRUE(run.Run(ClosingPageScene));

    struct Line {
        uint16_t first;
        uint16_t last;
        int y;
    };
    const Line lines[] = {{50, 55, 1},   {57, 59, 41},  {61, 63, 81},  {65, 68, 121},
                          {70, 73, 161}, {75, 75, 201}, {77, 77, 241}, {79, 79, 281}};
    std::vector<ReportedWord> expected;
    for (const Line& line : lines) {
        int x = 0;
        for (uint16_t k = line.first; k <= line.last; ++k) {
            expected.push_back({k, x, line.y, 0, 0, 0});
            x += EntryWidth(k);
        }
    }
    const std::vector<ReportedWord> words = run.Words();
    ASSERT_EQ(words.size(), 23U);
    for (size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ(words[i].entry, expected[i].entry) << "step " << i + 1;
        EXPECT_EQ(words[i].x, expected[i].x) << "step " << i + 1;
        EXPECT_EQ(words[i].y, expected[i].y) << "step " << i + 1;
        // Each step takes the next multiple-of-4 row; the song starts on one, so the
        // first word comes at once.
        const int step = static_cast<int>(i);
        EXPECT_EQ(words[i].position, step / 16) << "step " << i + 1;
        EXPECT_EQ(words[i].row, step % 16 * 4) << "step " << i + 1;
    }
}

TEST_F(ClosingPage, ALongRowGivesOneWordAndALateStartWaitsForTheNextMultipleOfFour) {
    // Rows of 30 ticks last 42 frames; the scene starts during row 1.
    SceneRun run(SaveSyncSong("closing_slow", {64, 64}, {}, 30));
    for (int i = 0; i < 50; ++i) {
        WaitRetrace();
    }
    ASSERT_TRUE(run.Run(ClosingPageScene));
    const std::vector<ReportedWord> words = run.Words();
    ASSERT_EQ(words.size(), 23U);
    for (size_t i = 0; i < words.size(); ++i) {
        const int row = 4 + static_cast<int>(i) * 4;
        EXPECT_EQ(words[i].position, row / 64) << "step " << i + 1;
        EXPECT_EQ(words[i].row, row % 64) << "step " << i + 1;
    }
}

TEST_F(ClosingPage, HoldsThenFadesPictureAndMusicInSixtyFourSteps) {
    SceneRun run(SaveSyncSong("closing_fade", {64, 64, 64}, {}));
    // A volume the scene does not use, so that its first fade step shows.
    SetDeviceVolume(SoundDevice, 64);
    ASSERT_TRUE(run.Run(ClosingPageScene));

    const std::vector<ReportedMilestone> milestones = run.Milestones();
    ASSERT_EQ(milestones.size(), 2U);
    ASSERT_EQ(milestones[0].name, "hold");
    const uint32_t hold = milestones[0].retrace;
    const std::vector<ReportedWord> words = run.Words();
    ASSERT_FALSE(words.empty());
    // The hold begins once the row after the last word has come.
    EXPECT_GT(hold, words.back().retrace);

    // 211 frames of hold, then the first fade step's palette four frames later, and each
    // further one four frames after the previous one.
    const uint32_t firstFadeFrame = hold + 211 + 4;
    for (const SeenFrame& frame : run.Frames()) {
        if (frame.retrace < hold) {
            continue;
        }
        int steps = 0;
        if (frame.retrace >= firstFadeFrame) {
            steps = static_cast<int>((frame.retrace - firstFadeFrame) / 4) + 1;
        }
        const auto level = [steps](int start) {
            return static_cast<uint8_t>(std::max(start - steps, 0));
        };
        EXPECT_EQ(frame.colours[253 * 3], level(20)) << "retrace " << frame.retrace;
        EXPECT_EQ(frame.colours[254 * 3 + 1], level(40)) << "retrace " << frame.retrace;
        EXPECT_EQ(frame.colours[255 * 3 + 2], level(60)) << "retrace " << frame.retrace;
        EXPECT_EQ(frame.colours[100 * 3], 0) << "retrace " << frame.retrace;
        // The master volume: 63 at the first step, one less at each further step.
        EXPECT_EQ(frame.deviceVolume, steps == 0 ? 64 : 64 - steps) << "retrace " << frame.retrace;
        EXPECT_GT(frame.litPixels, 0U); // the text stays in video memory
    }
    // The last step comes 63 x 4 frames after the first, and the scene returns after it
    // with a black colour table and the device silent.
    const ReportedWord end = run.SceneEnd();
    EXPECT_EQ(end.retrace, firstFadeFrame + 63 * 4);
    EXPECT_EQ(run.Frames().back().retrace, firstFadeFrame + 63 * 4 - 1);
    EXPECT_TRUE(
        std::all_of(ColourTable().begin(), ColourTable().end(), [](uint8_t c) { return c == 0; }));
    EXPECT_EQ(DeviceVolume(), 0);
}
