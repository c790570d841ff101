// The music poll in-process on the virtual clock: each poll hands out the record of the
// tick playing at its retrace, whole; BeatLevel is the eighth channel's bar; WaitForRow
// returns at the first poll past its row; Esc ends the show at the first poll from its
// retrace on, through ShutDown.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "intro/music.h"
#include "intro/report.h"
#include "intro/startup.h"
#include "platform/music_clock.h"
#include "platform/platform.h"
#include "platform/program_end.h"
#include "platform/sound_kit.h"
#include "platform/tick_player.h"
#include "platform/video.h"
#include "support/fixture_songs.h"
#include "support/show_folder.h"

namespace {

using fixture::kLoud;
using fixture::kSyncChannel;

s3m::Cell Note(uint8_t volume) {
    return {.note = s3m::NoteByName("C-4"), .instrument = kLoud, .volume = volume};
}

// The headless platform with a fixture song playing; puts the music globals back after.
class HeadlessMusic {
  public:
    explicit HeadlessMusic(const s3m::Module& song) {
        path_ = fixture::SaveSong(song, dir_, "song.s3m");
        PlatformOptions options;
        options.headless = true;
        StartPlatform(options);
        SoundSetDefaults();
        SoundInit();
        SoundDevice = SoundCurrentDevice();
        MusicModule = StartMusic(path_.c_str());
    }
    ~HeadlessMusic() {
        SoundStopModule(MusicModule);
        ReleaseMusic(MusicModule);
        StopPlatform();
        MusicInfo = PlayerInfo{};
        BeatLevel = 0;
        MusicModule = 0;
    }
    HeadlessMusic(const HeadlessMusic&) = delete;
    HeadlessMusic& operator=(const HeadlessMusic&) = delete;
    const std::string& SongPath() const { return path_; }

  private:
    fixture::TempDir dir_;
    std::string path_;
};

// Tempo up, tempo down (longer ticks), a speed change, beats of several volumes and a
// pattern break, over two orders.
s3m::Module ChangingSong() {
    s3m::Module song = fixture::BeatSong();
    s3m::Pattern& p = song.patterns[0];
    for (int row = 0; row < 40; row += 3) {
        p.At(row, kSyncChannel) = Note(static_cast<uint8_t>(20 + row));
    }
    p.At(3, 0) = {.command = 'T', .parameter = 0xC8}; // tempo 200: ticks shorter than a retrace
    p.At(12, 0) = {.command = 'A', .parameter = 0x02};
    p.At(20, 0) = {.command = 'T', .parameter = 0x50}; // tempo 80
    p.At(30, 0) = {.command = 'A', .parameter = 0x05};
    p.At(40, 0) = {.command = 'C', .parameter = 0x00};
    song.orders = {0, 0};
    return song;
}

TEST(PollMusic, EachPollHandsOutTheWholeRecordOfTheTickPlayingAtItsRetrace) {
    const s3m::Module song = ChangingSong();
    HeadlessMusic music(song);

    TickPlayer reference;
    std::string error;
    ASSERT_TRUE(reference.Load(music.SongPath().c_str(), error)) << error;
    ASSERT_TRUE(reference.Start(44100, true, error)) << error;
    std::vector<PlayerInfo> ticks;
    constexpr uint32_t kRetraces = 800;
    while (reference.NextTickStartSample() * 70 <= int64_t{kRetraces} * 44100) {
        ticks.push_back(reference.RenderTick());
    }

    size_t previous = 0;
    for (uint32_t retrace = 0; retrace <= kRetraces; ++retrace) {
        if (retrace > 0) {
            WaitRetrace();
        }
        ASSERT_EQ(RetraceCount(), retrace);
        PollMusic();
        // The last tick whose start sample s has s * 70 <= retrace * rate.
        size_t k = 0;
        while (k + 1 < ticks.size() && ticks[k + 1].startSample * 70 <= int64_t{retrace} * 44100) {
            ++k;
        }
        const PlayerInfo& want = ticks[k];
        ASSERT_EQ(MusicInfo.tickNumber, want.tickNumber) << "retrace " << retrace;
        EXPECT_EQ(MusicInfo.position, want.position) << "retrace " << retrace;
        EXPECT_EQ(MusicInfo.row, want.row) << "retrace " << retrace;
        EXPECT_EQ(MusicInfo.speed, want.speed) << "retrace " << retrace;
        EXPECT_EQ(MusicInfo.tempo, want.tempo) << "retrace " << retrace;
        EXPECT_EQ(MusicInfo.channelCount, 8);
        EXPECT_EQ(BeatLevel, want.channels[kSyncChannel].volumeBar) << "retrace " << retrace;
        // The new-row flag: a row started since the previous poll (or, at the first
        // poll, since the song began).
        bool rowStarted = false;
        for (size_t i = retrace == 0 ? 0 : previous + 1; i <= k; ++i) {
            rowStarted = rowStarted || ticks[i].tickInRow == 0;
        }
        EXPECT_EQ(MusicInfo.newRowFlag, rowStarted ? 1 : 0) << "retrace " << retrace;
        previous = k;
    }
    EXPECT_EQ(MusicInfo.position, 1); // the run went into the second order
}

TEST(PollMusic, BeatLevelIsZeroForASongOfFewerThanEightChannels) {
    s3m::Module song = fixture::BeatSong(4);
    for (int row = 0; row < 64; row += 2) {
        song.patterns[0].At(row, 3) = Note(64);
    }
    HeadlessMusic music(song);
    bool channelSounded = false;
    for (int retrace = 0; retrace < 200; ++retrace) {
        WaitRetrace();
        PollMusic();
        EXPECT_EQ(MusicInfo.channelCount, 4);
        EXPECT_EQ(BeatLevel, 0) << "retrace " << retrace;
        channelSounded = channelSounded || MusicInfo.channels[3].volumeBar > 0;
    }
    EXPECT_TRUE(channelSounded);
}

TEST(WaitForRow, ReturnsAtTheFirstPollPastItsRow) {
    struct Case {
        const char* what;
        uint16_t playingRow;
        uint16_t row;
        uint16_t returnsAtRow;
        bool waits;
    };
    const Case cases[] = {
        {"row 50 plays, wait for 48: one poll", 50, 48, 50, false},
        {"row 49 plays, wait for 48: one poll", 49, 48, 49, false},
        {"row 10 plays, wait for 48: returns as row 49 starts", 10, 48, 49, true},
        {"row 48 plays, wait for 48: returns as row 49 starts", 48, 48, 49, true},
        {"row 0 plays, wait for 0", 0, 0, 1, true},
    };
    for (const Case& c : cases) {
        HeadlessMusic music(fixture::BeatSong());
        PollMusic();
        while (MusicInfo.row != c.playingRow) {
            WaitRetrace();
            PollMusic();
        }
        const int64_t before = ClockNow();
        WaitForRow(c.row);
        EXPECT_EQ(MusicInfo.row, c.returnsAtRow) << c.what;
        if (c.waits) {
            // The poll that returns is the first at or after the start of the row's first
            // tick: it sees that tick.
            EXPECT_EQ(MusicInfo.tickInRow, 0) << c.what;
            EXPECT_EQ(ClockNow(), SampleTime(MusicInfo.startSample)) << c.what;
        } else {
            EXPECT_EQ(ClockNow(), before) << c.what;
        }
    }
}

// Runs the start-up in a show folder and then polls on every other retrace, with Esc
// held from the given retrace on; returns the retrace of the poll that ended the show.
struct EscRun {
    int exitCode = -1;
    uint32_t endRetrace = 0;
    std::vector<uint32_t> pollRetraces;
};

EscRun RunUntilEsc(int64_t escAt) {
    const fixture::ShowFolder folder;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    ClearReport();
    EscRun run;
    PlatformOptions options;
    options.headless = true;
    options.pressEscAt = escAt;
    try {
        StartPlatform(options);
        StartUp();
        for (int frame = 0; frame < 1000; ++frame) {
            WaitRetrace();
            WaitRetrace();
            run.pollRetraces.push_back(RetraceCount());
            PollMusic();
        }
    } catch (const ProgramEnd& end) {
        run.exitCode = end.exitCode;
    }
    run.endRetrace = RetraceCount();
    StopPlatform();
    MusicInfo = PlayerInfo{};
    BeatLevel = 0;
    MusicModule = 0;
    ClearReport();
    std::filesystem::current_path(before);
    return run;
}

TEST(PollMusic, EscEndsTheShowAtTheFirstPollFromItsRetraceOn) {
    struct Case {
        int64_t escAt;
        uint32_t endsAt;
    };
    for (const Case& c : {Case{5, 6}, Case{6, 6}, Case{1, 2}, Case{0, 2}}) {
        const EscRun run = RunUntilEsc(c.escAt);
        EXPECT_EQ(run.exitCode, 0) << "Esc at " << c.escAt;
        EXPECT_EQ(run.endRetrace, c.endsAt) << "Esc at " << c.escAt;
        ASSERT_FALSE(run.pollRetraces.empty());
        EXPECT_EQ(run.pollRetraces.back(), c.endsAt) << "Esc at " << c.escAt;
        EXPECT_EQ(VideoMode(), kTextMode);
    }
}

TEST(PollMusic, WaitForRowPastTheLastRowEndsOnlyByEsc) {
    const fixture::ShowFolder folder;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    PlatformOptions options;
    options.headless = true;
    options.pressEscAt = 2000; // after the 64 rows of the first order
    int exitCode = -1;
    try {
        StartPlatform(options);
        StartUp();
        WaitForRow(63);
    } catch (const ProgramEnd& end) {
        exitCode = end.exitCode;
    }
    EXPECT_EQ(exitCode, 0);
    EXPECT_GE(RetraceCount(), 2000U);
    StopPlatform();
    MusicInfo = PlayerInfo{};
    BeatLevel = 0;
    MusicModule = 0;
    ClearReport();
    std::filesystem::current_path(before);
}

} // namespace
