// The shipped song, assets/vurider.s3m: the song tool makes it again byte for byte, and
// played through the tick player it gives every scene what the scene steers by. The
// scenes' waits are replayed on the song's timeline at the 70 Hz retrace clock, with the
// polls where the scenes make them, so a sync note that a scene would miss shows here.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/tick_player.h"

namespace {

constexpr int kRate = 44100;
constexpr int kSyncChannel = 7;

std::filesystem::path SongPath() {
    return std::filesystem::path(INTRO_SOURCE_DIR) / "assets" / "vurider.s3m";
}

std::vector<char> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SongFile, SongToolMakesTheShippedSongByteForByte) {
    const std::filesystem::path tool = std::filesystem::path(INTRO_EXE).parent_path() / "make_song";
    ASSERT_TRUE(std::filesystem::exists(tool)) << tool;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("song_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path made = folder / "vurider.s3m";
    const std::string command = "'" + tool.native() + "' '" + made.native() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<char> shipped = ReadBytes(SongPath());
    const std::vector<char> fresh = ReadBytes(made);
    std::filesystem::remove_all(folder);
    ASSERT_FALSE(shipped.empty());
    EXPECT_EQ(fresh.size(), shipped.size());
    EXPECT_TRUE(fresh == shipped) << "assets/vurider.s3m is not what the song tool makes";
}

// One player tick of the first pass through the song.
struct Tick {
    int64_t start = 0;
    uint16_t position = 0;
    uint16_t row = 0;
    uint16_t tickInRow = 0;
    uint8_t bar = 0; // the sync channel's volume bar
    uint8_t syncVolume = 0;
    bool syncNote = false; // a note was started on the sync channel at this tick
    uint16_t globalVolume = 0;
};

struct Section {
    int position = 0;
    int rows = 0;
    double sumSquares = 0.0;
    int64_t samples = 0;
    std::array<double, 64> rowSumSquares{}; // the audio's power, row by row
    std::array<int64_t, 64> rowSamples{};

    double Decibels() const {
        return 10.0 *
               std::log10(sumSquares / static_cast<double>(2 * samples) / (32768.0 * 32768.0));
    }
    // The level of rows first..last together, in dBFS.
    double RowsDecibels(int first, int last) const {
        double power = 0.0;
        int64_t count = 0;
        for (int row = first; row <= last; ++row) {
            power += rowSumSquares[row];
            count += rowSamples[row];
        }
        return 10.0 * std::log10(power / static_cast<double>(2 * count) / (32768.0 * 32768.0));
    }
};

// The song played once through its order list (and a few seconds past its end).
struct Timeline {
    std::vector<Tick> ticks;
    int64_t endSample = 0; // where the song wraps to its start
    int channelCount = 0;
    int peak = 0;
    std::vector<Section> sections;

    // The record a poll sees at retrace n: the last tick that has started by n / 70 s.
    const Tick& Poll(int64_t retrace) const {
        const auto after =
            std::upper_bound(ticks.begin(), ticks.end(), retrace,
                             [](int64_t n, const Tick& t) { return t.start * 70 > n * kRate; });
        return *(after == ticks.begin() ? after : after - 1);
    }
    double Seconds(int64_t retrace) const { return static_cast<double>(retrace) / 70.0; }
    // The first retrace whose poll sees the given position.
    int64_t FirstRetraceAt(int position, int64_t from = 0) const {
        for (int64_t n = from;; ++n) {
            if (Poll(n).position == position || Poll(n).start >= endSample) {
                return n;
            }
        }
    }
};

const Timeline& SongTimeline() {
    static const Timeline timeline = [] {
        Timeline t;
        TickPlayer player;
        std::string error;
        EXPECT_TRUE(player.Load(SongPath().c_str(), error)) << error;
        EXPECT_TRUE(player.Start(kRate, true, error)) << error;
        if (!player.IsPlaying()) {
            return t;
        }
        int lastRow = -1;
        for (;;) {
            const PlayerInfo& info = player.RenderTick();
            if (info.loopCount > 0) {
                t.endSample = info.startSample;
                break;
            }
            t.channelCount = info.channelCount;
            const ChannelInfo& sync = info.channels[kSyncChannel];
            const bool noteRow = sync.note >= 1 && sync.note <= 121;
            Tick tick{.start = info.startSample,
                      .position = info.position,
                      .row = info.row,
                      .tickInRow = info.tickInRow,
                      .bar = sync.volumeBar,
                      .syncVolume = sync.volume,
                      .syncNote = false,
                      .globalVolume = info.globalVolume};
            // A note starts where the bar jumps up to the channel volume.
            const uint8_t previousBar = t.ticks.empty() ? 0 : t.ticks.back().bar;
            tick.syncNote = noteRow && sync.volumeBar > previousBar;
            t.ticks.push_back(tick);

            if (t.sections.empty() || t.sections.back().position != info.position) {
                t.sections.push_back({.position = info.position});
                lastRow = -1;
            }
            Section& section = t.sections.back();
            if (info.row != lastRow) {
                ++section.rows;
                lastRow = info.row;
            }
            section.samples += info.sampleCount;
            section.rowSamples[info.row] += info.sampleCount;
            for (int16_t v : player.TickAudio()) {
                const int magnitude = std::abs(static_cast<int>(v));
                t.peak = std::max(t.peak, magnitude);
                section.sumSquares += static_cast<double>(v) * v;
                section.rowSumSquares[info.row] += static_cast<double>(v) * v;
            }
        }
        return t;
    }();
    return timeline;
}

TEST(SongTimeline, HasTheEighthChannelAndKeepsTheGlobalVolume) {
    const Timeline& t = SongTimeline();
    ASSERT_FALSE(t.ticks.empty());
    EXPECT_GE(t.channelCount, 8);
    for (const Tick& tick : t.ticks) {
        ASSERT_EQ(tick.globalVolume, 64) << "position " << tick.position << " row " << tick.row;
    }
    const double seconds = static_cast<double>(t.endSample) / kRate;
    EXPECT_GE(seconds, 100.0);
    EXPECT_LE(seconds, 150.0);
}

TEST(SongTimeline, ZoomPositionsArePlayedRowByRow) {
    const Timeline& t = SongTimeline();
    ASSERT_GE(t.sections.size(), 15u);
    for (int position : {0, 1, 2, 3, 6, 7}) {
        EXPECT_EQ(t.sections[position].position, position);
        EXPECT_EQ(t.sections[position].rows, 64) << "position " << position;
    }
}

// The words-on-the-beat scene: starts at the retrace after the zoom's last poll (which saw
// position 2); a word on each poll that finds the bar at 30 or more; ends after the first
// word at row 46 or later of position 3.
struct BeatWordsRun {
    int words = 0;
    int64_t lastVisibleWord = 0; // retrace of word 27, the last one on the page
    int64_t end = 0;             // retrace of the poll that ends the scene
    uint16_t endPosition = 0;
    uint16_t endRow = 0;
};

BeatWordsRun RunBeatWords(const Timeline& t) {
    BeatWordsRun run;
    int64_t n = t.FirstRetraceAt(2) + 1;
    for (;;) {
        do {
            ++n;
        } while (t.Poll(n).bar < 30 && t.Poll(n).start < t.endSample);
        ++n; // the flash
        ++run.words;
        if (run.words == 27) {
            run.lastVisibleWord = n;
        }
        ++n;
        const Tick& after = t.Poll(n);
        if ((after.position >= 3 && after.row >= 46) || after.start >= t.endSample) {
            run.end = n;
            run.endPosition = after.position;
            run.endRow = after.row;
            return run;
        }
    }
}

TEST(SongTimeline, WordBeatsPlaceTheTitleAndGreetingsAndLeaveThePageReadable) {
    const Timeline& t = SongTimeline();
    const BeatWordsRun run = RunBeatWords(t);
    // 27 beats draw entries 1 to 33; the beat that ends the scene draws an empty entry.
    EXPECT_EQ(run.words, 28);
    EXPECT_EQ(run.endPosition, 3);
    EXPECT_GE(run.endRow, 46);
    EXPECT_LE(run.endRow, 48) << "the flight's flash waits for row 49";
    EXPECT_GE(t.Seconds(run.end - run.lastVisibleWord), 2.0) << "finished page too short";
    // The word beats are quiet notes: a louder one would draw two words.
    for (const Tick& tick : t.ticks) {
        if ((tick.position == 2 || tick.position == 3) && tick.syncNote) {
            EXPECT_TRUE(tick.syncVolume == 30 || tick.syncVolume == 31)
                << "position " << tick.position << " row " << tick.row;
        }
    }
}

// The flight: its moves start at the retrace after the fade-in's poll sees position 4;
// a move frame polls, then waits two retraces; the flight is cut at the first poll that
// sees position 7. Its 502 frames must not all be done by then, five moves (302 frames)
// must be, and the dimming of position 6 must have gone down to row 56 or lower.
TEST(SongTimeline, FlightIsCutByPositionSevenAfterFiveMovesAndTheDimming) {
    const Timeline& t = SongTimeline();
    const int64_t start = t.FirstRetraceAt(4) + 1;
    int frames = 0;
    int lastDimmedRow = -1;
    for (;; ++frames) {
        const Tick& poll = t.Poll(start + 2 * frames);
        if (poll.position > 6 || poll.start >= t.endSample) {
            break;
        }
        if (poll.position == 6) {
            lastDimmedRow = poll.row;
        }
    }
    EXPECT_GE(frames, 302);
    EXPECT_LT(frames, 502) << "the flight ends before position 7";
    EXPECT_GE(lastDimmedRow, 56);
}

// Words at random places: a word on each poll that finds the bar at exactly 63; the scene
// starts where the flight's poll saw position 7 and ends after the first word at row 48 or
// later. The twelve-word cycle must be shown once.
TEST(SongTimeline, StrongBeatsShowTheTwelveWordCycle) {
    const Timeline& t = SongTimeline();
    const int64_t flightStart = t.FirstRetraceAt(4) + 1;
    int64_t n = flightStart;
    while (t.Poll(n).position <= 6) {
        n += 2;
    }
    int words = 0;
    std::vector<int> wordRows;
    for (;;) {
        do {
            ++n;
        } while (t.Poll(n).bar != 63 && t.Poll(n).start < t.endSample);
        ++words;
        wordRows.push_back(t.Poll(n).row);
        ++n;
        const Tick& after = t.Poll(n);
        if (after.row >= 48 || after.start >= t.endSample) {
            EXPECT_EQ(after.position, 7);
            break;
        }
    }
    EXPECT_GE(words, 12);
    EXPECT_LE(words, 13);
    // Only the strong beats reach 63: one note of volume 64 every four rows, nothing else.
    for (const Tick& tick : t.ticks) {
        if (tick.position == 7 && tick.row <= 48 && tick.syncNote) {
            EXPECT_EQ(tick.row % 4, 0) << "row " << tick.row;
            EXPECT_EQ(tick.syncVolume, 64) << "row " << tick.row;
        }
        if (tick.position == 7 && tick.row <= 48 && tick.bar >= 63) {
            EXPECT_EQ(tick.row % 4, 0) << "a bar of 63 or more off the strong beats";
        }
    }
}

TEST(SongTimeline, SongOutlastsTheClosingPageAndItsFade) {
    const Timeline& t = SongTimeline();
    const int64_t closing = t.FirstRetraceAt(14);
    ASSERT_EQ(t.Poll(closing).position, 14);
    // 92 rows of words, a 211-frame hold and a 256-frame fade, and some room.
    EXPECT_GE(static_cast<double>(t.endSample) / kRate - t.Seconds(closing), 19.0);
}

TEST(SongTimeline, RenderedSongNeverClipsAndNoSectionIsSilent) {
    const Timeline& t = SongTimeline();
    EXPECT_LT(t.peak, 32000);
    for (const Section& section : t.sections) {
        EXPECT_GT(section.Decibels(), -36.0) << "position " << section.position;
    }
}

// The music lifts where the pictures do: the hit at row 33 where a zoomed half flashes,
// the breakdown under the flight below the groove before it and the drop after it.
TEST(SongTimeline, HitsAndSectionsLiftWhereThePicturesDo) {
    const Timeline& t = SongTimeline();
    ASSERT_GE(t.sections.size(), 10u);
    for (int position : {0, 1}) {
        const Section& zoom = t.sections[position];
        EXPECT_GE(zoom.RowsDecibels(33, 34) - zoom.RowsDecibels(30, 32), 6.0)
            << "no hit at row 33 of position " << position;
    }
    const double groove = t.sections[2].Decibels();
    const double breakdown = std::max(t.sections[4].Decibels(), t.sections[5].Decibels());
    const double drop = std::min(t.sections[8].Decibels(), t.sections[9].Decibels());
    EXPECT_GE(groove - breakdown, 4.0);
    EXPECT_GE(drop - breakdown, 6.0);
    EXPECT_GE(drop - groove, 1.0);
}

} // namespace
