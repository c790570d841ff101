// The tick player's volume bars and song position, tick by tick, for small fixture songs.
// Every song plays at speed 6, so row r starts at tick 6 r.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/tick_player.h"
#include "support/fixture_songs.h"

namespace {

using fixture::kLoud;
using fixture::kMedium;
using fixture::kShort;
using fixture::kSyncChannel;

// Renders up to count ticks of the song, stopping early once the player stops playing, so the
// result can be shorter than count. The song is saved to a temporary folder, loaded and started at
// 44100 Hz. Load and Start failures are only EXPECTed, so rendering is still attempted after them.
// Callers that need an exact length assert it.
std::vector<PlayerInfo> RenderTicks(const s3m::Module& song, int count) {
    fixture::TempDir dir;
    const std::string path = fixture::SaveSong(song, dir, "song.s3m");
    TickPlayer player;
    std::string error;
    EXPECT_TRUE(player.Load(path.c_str(), error)) << error;
    EXPECT_TRUE(player.Start(44100, true, error)) << error;
    std::vector<PlayerInfo> ticks;
    for (int i = 0; i < count && player.IsPlaying(); ++i) {
        ticks.push_back(player.RenderTick());
    }
    return ticks;
}

// A C-4 of the given instrument; with no volume the cell's volume column stays empty, and the case
// for kMedium then expects the instrument's default of 50.
s3m::Cell NoteCell(uint8_t instrument, std::optional<uint8_t> volume = std::nullopt) {
    return {.note = s3m::NoteByName("C-4"), .instrument = instrument, .volume = volume};
}

// One bar scenario: compose writes cells into pattern 0 of a fresh BeatSong, and firstTick plus
// the length of bars gives how many ticks are rendered.
struct BarCase {
    const char* name;
    std::function<void(s3m::Pattern&)> compose; // cells of pattern 0
    // Ticks before this index are rendered but not compared, which lets a case start on the last
    // tick of a row, e.g. 5 is the last tick of row 0 at speed 6.
    int firstTick;                              // where the expected bars start
    std::vector<int> bars;                      // reported bars of the sync channel
};

// Each case reads only the sync channel's bar. At speed 6 row r starts at tick 6 r, so with
// firstTick 5 the first expected value is the old note after five ticks of decay, 64 - 5 = 59.
TEST(TickPlayerBars, FollowTheNotesVolumesAndCuts) {
    constexpr int ch = kSyncChannel;
    const BarCase cases[] = {
        {"a note of volume v gives v, v-1, ... per tick",
         [](s3m::Pattern& p) { p.At(0, ch) = NoteCell(kLoud, 40); },
         0,
         {40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29}},
        {"a note without volume takes the instrument's default",
         [](s3m::Pattern& p) { p.At(0, ch) = NoteCell(kMedium); },
         0,
         {50, 49, 48, 47}},
        {"the bar is 0 until the channel plays its first note",
         [](s3m::Pattern& p) { p.At(2, ch) = NoteCell(kLoud, 30); },
         0,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 30, 29}},
        {"a note on another channel leaves the bar alone",
         [](s3m::Pattern& p) { p.At(0, 3) = NoteCell(kLoud, 64); },
         0,
         {0, 0, 0, 0}},
        {"a new note restarts the bar at its volume",
         [](s3m::Pattern& p) {
             p.At(0, ch) = NoteCell(kLoud, 64);
             p.At(1, ch) = NoteCell(kLoud, 20);
         },
         5,
         {59, 20, 19}},
        {"a tone-portamento note does not raise the bar",
         [](s3m::Pattern& p) {
             // Row 2 starts at tick 12. From firstTick 11 the bar goes 40 - 11 = 29, then keeps
             // falling through the G note of volume 64.
             p.At(0, ch) = NoteCell(kLoud, 40);
             p.At(2, ch) = {.note = s3m::NoteByName("G-4"),
                            .instrument = kLoud,
                            .volume = 64,
                            .command = 'G',
                            .parameter = 0x10};
         },
         11,
         {29, 28, 27, 26}},
        {"a tone-portamento note without volume does not raise the bar either",
         [](s3m::Pattern& p) {
             p.At(0, ch) = NoteCell(kLoud, 40);
             p.At(2, ch) = {.note = s3m::NoteByName("G-4"), .command = 'G', .parameter = 0x10};
         },
         11,
         {29, 28, 27}},
        {"a tone-portamento note on a channel that has not sounded does not raise the bar",
         [](s3m::Pattern& p) {
             // The first note carries tone portamento, so row 0 stays at 0 for six ticks. The
             // plain note at row 1 (tick 6) then shows 40, the volume given in row 0.
             p.At(0, ch) = {.note = s3m::NoteByName("C-4"),
                            .instrument = kLoud,
                            .volume = 40,
                            .command = 'G',
                            .parameter = 0x10};
             p.At(1, ch) = {.note = s3m::NoteByName("C-4")};
         },
         0,
         {0, 0, 0, 0, 0, 0, 40, 39}},
        {"a volume column below the bar lowers it",
         [](s3m::Pattern& p) {
             p.At(0, ch) = NoteCell(kLoud, 64);
             p.At(1, ch) = {.volume = 20};
         },
         5,
         {59, 20, 19, 18}},
        {"a volume column above the bar does not raise it",
         [](s3m::Pattern& p) {
             p.At(0, ch) = NoteCell(kLoud, 30);
             p.At(1, ch) = {.volume = 64};
         },
         5,
         {25, 24, 23}},
        {"an instrument without a note sets its default volume, lowering the bar",
         [](s3m::Pattern& p) {
             // Row 1 sets kMedium's default of 50 at tick 6, which falls to 45 by tick 11. Row 2's
             // volume column puts the bar at 10 at tick 12.
             p.At(0, ch) = NoteCell(kLoud, 64);
             p.At(1, ch) = {.instrument = kMedium};
             p.At(2, ch) = {.volume = 10};
         },
         5,
         {59, 50, 49, 48, 47, 46, 45, 10}},
        {"a note cut ^^ drops the bar to 0",
         [](s3m::Pattern& p) {
             p.At(0, ch) = NoteCell(kLoud, 64);
             p.At(1, ch) = {.note = s3m::kNoteCut};
         },
         5,
         {59, 0, 0, 0}},
        {"SC2 drops the bar to 0 at tick 2 of its row",
         [](s3m::Pattern& p) {
             // Row 1 starts at tick 6, so ticks 6 and 7 still show 58 and 57, and the cut at tick
             // 2 of the row is tick 8.
             p.At(0, ch) = NoteCell(kLoud, 64);
             p.At(1, ch) = {.command = 'S', .parameter = 0xC2};
         },
         5,
         {59, 58, 57, 0, 0}},
        {"a delayed note SD3 raises the bar at tick 3 of its row",
         [](s3m::Pattern& p) {
             // The delayed note is expected at tick 6 + 3 = 9, so ticks 5 to 8 stay at 0.
             p.At(1, ch) = {.note = s3m::NoteByName("C-4"),
                            .instrument = kLoud,
                            .volume = 48,
                            .command = 'S',
                            .parameter = 0xD3};
         },
         5,
         {0, 0, 0, 0, 48, 47}},
        {"a delayed note over a sounding one keeps the old bar until its tick",
         [](s3m::Pattern& p) {
             p.At(0, ch) = NoteCell(kLoud, 64);
             p.At(1, ch) = {.note = s3m::NoteByName("C-4"),
                            .instrument = kLoud,
                            .volume = 60,
                            .command = 'S',
                            .parameter = 0xD2};
         },
         5,
         {59, 58, 57, 60, 59}},
        {"the bar goes on falling when a sample without loop ends",
         [](s3m::Pattern& p) { p.At(0, ch) = NoteCell(kShort, 64); },
         0,
         {64, 63, 62, 61, 60, 59, 58, 57, 56, 55}},
        {"a volume slide lowers the bar as the volume falls below it",
         [](s3m::Pattern& p) {
             // D08 is expected to lower the volume by 8 on each tick after the row's first. The
             // falling bar is 57 at tick 7, and the volume of 64 - 8 = 56 goes below it there.
             // From then on the bar follows the volume: 48, 40, 32, 24.
             p.At(0, ch) = NoteCell(kLoud, 64);
             p.At(1, ch) = {.command = 'D', .parameter = 0x08};
         },
         5,
         {59, 58, 56, 48, 40, 32, 24}},
        {"a song whose only slide is a late vibrato with volume slide follows it",
         [](s3m::Pattern& p) {
             // The same slide as the D case, but in row 20. That is why firstTick is 19 × 6 + 5 =
             // 119.
             p.At(19, ch) = NoteCell(kLoud, 64);
             p.At(20, ch) = {.command = 'K', .parameter = 0x08};
         },
         19 * 6 + 5,
         {59, 58, 56, 48, 40, 32, 24}},
        {"a volume slide up does not raise the bar",
         [](s3m::Pattern& p) {
             p.At(0, ch) = NoteCell(kLoud, 20);
             p.At(1, ch) = {.command = 'D', .parameter = 0x40};
         },
         5,
         {15, 14, 13, 12}},
        {"a volume slide after a sample without loop ran out still lowers the bar",
         [](s3m::Pattern& p) {
             p.At(0, ch) = NoteCell(kShort, 64);
             p.At(1, ch) = {.command = 'D', .parameter = 0x08};
         },
         5,
         {59, 58, 56, 48, 40, 32, 24}},
        {"global volume 32 with a volume slide",
         [](s3m::Pattern& p) {
             // The expected bars are the unhalved ones, halved and rounded down: 59 gives 29, 58
             // gives 29, and the volume of 56 gives 28.
             p.At(0, 0) = {.command = 'V', .parameter = 0x20};
             p.At(0, ch) = NoteCell(kLoud, 64);
             p.At(1, ch) = {.command = 'D', .parameter = 0x08};
         },
         5,
         {29, 29, 28, 24, 20}},
        {"global volume 32 halves the reported bar",
         [](s3m::Pattern& p) {
             // Halving a bar that falls by one each tick gives each reported value twice: 64, 63,
             // 62 become 32, 31, 31.
             p.At(0, 0) = {.command = 'V', .parameter = 0x20};
             p.At(1, ch) = NoteCell(kLoud, 64);
         },
         6,
         {32, 31, 31, 30, 30, 29}},
        {"global volume 32 halves a note's volume column once, not twice",
         [](s3m::Pattern& p) {
             // 40 is reported as 20 and then decays as 39, 38, … halved. It is not 10, which is
             // what halving twice would give.
             p.At(0, 0) = {.command = 'V', .parameter = 0x20};
             p.At(1, ch) = NoteCell(kLoud, 40);
         },
         6,
         {20, 19, 19, 18, 18, 17, 17, 16}},
        {"global volume 32 with a volume column below the bar",
         [](s3m::Pattern& p) {
             // The volume column of 41 is below the unhalved bar of 58, so it is taken, and 41 / 2
             // = 20 is reported.
             p.At(0, 0) = {.command = 'V', .parameter = 0x20};
             p.At(0, ch) = NoteCell(kLoud, 64);
             p.At(1, ch) = {.volume = 41};
         },
         5,
         {29, 20, 20, 19}},
        {"global volume above 64 counts as 64",
         [](s3m::Pattern& p) {
             // V50 is 80. The bar shows 64 and 63 unhalved, as if global volume were 64.
             p.At(0, 0) = {.command = 'V', .parameter = 0x50};
             p.At(0, ch) = NoteCell(kLoud, 64);
         },
         0,
         {64, 63}},
    };
    // Each case builds its own song and player, so no state carries over between cases. If fewer
    // ticks render than asked, bars comes out short and the comparison fails with the case name.
    for (const BarCase& c : cases) {
        s3m::Module song = fixture::BeatSong();
        c.compose(song.patterns[0]);
        const std::vector<PlayerInfo> ticks =
            RenderTicks(song, c.firstTick + static_cast<int>(c.bars.size()));
        std::vector<int> bars;
        for (size_t i = c.firstTick; i < ticks.size(); ++i) {
            bars.push_back(ticks[i].channels[ch].volumeBar);
        }
        EXPECT_EQ(bars, c.bars) << c.name;
    }
}

// Channel c starts at 10 + c and is one lower on the next tick, so every channel has its own
// distinct values.
TEST(TickPlayerBars, EveryChannelHasItsOwnBar) {
    s3m::Module song = fixture::BeatSong(10);
    for (int c = 0; c < 10; ++c) {
        song.patterns[0].At(0, c) = NoteCell(kLoud, static_cast<uint8_t>(10 + c));
    }
    const std::vector<PlayerInfo> ticks = RenderTicks(song, 2);
    ASSERT_EQ(ticks.size(), 2U);
    EXPECT_EQ(ticks[0].channelCount, 10);
    for (int c = 0; c < 10; ++c) {
        EXPECT_EQ(ticks[0].channels[c].volumeBar, 10 + c) << "channel " << c;
        EXPECT_EQ(ticks[1].channels[c].volumeBar, 9 + c) << "channel " << c;
    }
}

// With four channels the sync channel lies past the last one, and its bar is expected to read 0 on
// every tick, even while channel 3 plays at 64.
TEST(TickPlayerBars, ASongOfFourChannelsHasNoEighthChannel) {
    s3m::Module song = fixture::BeatSong(4);
    song.patterns[0].At(0, 3) = NoteCell(kLoud, 64);
    const std::vector<PlayerInfo> ticks = RenderTicks(song, 3);
    ASSERT_EQ(ticks.size(), 3U);
    EXPECT_EQ(ticks[0].channelCount, 4);
    EXPECT_EQ(ticks[0].channels[3].volumeBar, 64);
    for (const PlayerInfo& tick : ticks) {
        EXPECT_EQ(tick.channels[kSyncChannel].volumeBar, 0);
    }
}

// C00 breaks to the next order, at row 1 of pattern 0 and at row 2 of pattern 1. The orders {0, 1}
// therefore play 2 + 3 rows and then wrap to order 0, raising the loop count to 1. Seven rows at
// speed 6 take the 42 ticks rendered.
TEST(TickPlayerSong, PositionAndRowLoopBackToZeroAndTheLoopCountRises) {
    s3m::Module song = fixture::BeatSong();
    song.patterns.resize(2);
    song.patterns[0].At(1, 0) = {.command = 'C', .parameter = 0x00};
    song.patterns[1].At(2, 0) = {.command = 'C', .parameter = 0x00};
    song.orders = {0, 1};
    struct RowStart {
        int tick, position, row, loops;
        bool operator==(const RowStart&) const = default;
    };
    std::vector<RowStart> rows;
    for (const PlayerInfo& tick : RenderTicks(song, 6 * 7)) {
        if (tick.tickInRow == 0) {
            EXPECT_EQ(tick.newRowFlag, 1);
            rows.push_back(
                {static_cast<int>(tick.tickNumber), tick.position, tick.row, tick.loopCount});
        } else {
            EXPECT_EQ(tick.newRowFlag, 0);
        }
    }
    const std::vector<RowStart> expected = {{0, 0, 0, 0},  {6, 0, 1, 0},  {12, 1, 0, 0},
                                            {18, 1, 1, 0}, {24, 1, 2, 0}, {30, 0, 0, 1},
                                            {36, 0, 1, 1}};
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_TRUE(rows[i] == expected[i])
            << "row start " << i << ": tick " << rows[i].tick << " position " << rows[i].position
            << " row " << rows[i].row << " loops " << rows[i].loops;
    }
}

// T at row 1 takes effect at tick 6 and A at row 2 at tick 12. Row 2 then lasts 3 ticks, so 16
// ticks end on tick 0 of row 3. Sample counts are 220500 / 250 = 882 at tempo 125 and 441 at tempo
// 250. Each start is the running sum of the counts before it.
TEST(TickPlayerSong, TicksFollowSpeedTempoAndTheirSamples) {
    s3m::Module song = fixture::BeatSong();
    song.patterns[0].At(1, 0) = {.command = 'T', .parameter = 0xFA}; // tempo 250
    song.patterns[0].At(2, 0) = {.command = 'A', .parameter = 0x03}; // speed 3
    const std::vector<PlayerInfo> ticks = RenderTicks(song, 6 * 2 + 3 + 1);
    ASSERT_EQ(ticks.size(), 16U);
    int64_t expectedStart = 0;
    for (const PlayerInfo& tick : ticks) {
        EXPECT_EQ(tick.startSample, expectedStart) << "tick " << tick.tickNumber;
        // floor(rate * 2.5 / tempo) samples, rounded down on every tick
        EXPECT_EQ(tick.sampleCount, 44100 * 5 / (2 * tick.tempo)) << "tick " << tick.tickNumber;
        expectedStart += tick.sampleCount;
    }
    EXPECT_EQ(ticks[5].tempo, 125);
    EXPECT_EQ(ticks[6].tempo, 250);
    EXPECT_EQ(ticks[11].speed, 6);
    EXPECT_EQ(ticks[12].speed, 3);
    EXPECT_EQ(ticks[15].row, 3);
    EXPECT_EQ(ticks[15].tickInRow, 0);
}

} // namespace
