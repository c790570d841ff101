// The sound device path: SDL's disk driver stands in for a sound card, so the device
// thread renders the ticks and the clock follows the samples handed to it. What the intro
// sees at each retrace must be what the virtual clock shows at that retrace, and what the
// device plays must be the song's audio, sample for sample.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/music_clock.h"
#include "platform/sound_kit.h"
#include "platform/tick_player.h"
#include "s3m/s3m_writer.h"

namespace {

// Beats on the eighth channel and a tempo change, so that ticks have two lengths.
std::string WriteBeatSong(const std::filesystem::path& folder) {
    s3m::Module song;
    song.name = "device fixture";
    song.channelCount = 8;
    song.instruments.push_back(s3m::Instrument::Pcm16("beep", s3m::SquareWave16(50, 30000)));
    s3m::Pattern& pattern = song.patterns.emplace_back();
    for (int row = 0; row < s3m::kRowsPerPattern; row += 4) {
        pattern.At(row, 7) = {.note = s3m::NoteByName("C-4"), .instrument = 1, .volume = 64};
        pattern.At(row + 2, 0) = {.note = s3m::NoteByName("E-4"), .instrument = 1, .volume = 30};
    }
    pattern.At(10, 1) = {.command = 'T', .parameter = 0xB0};
    song.orders = {0};
    const std::string path = (folder / "device_song.s3m").string();
    s3m::SaveModule(song, path);
    return path;
}

struct Seen {
    uint32_t tick;
    uint16_t position;
    uint16_t row;
    uint8_t bar;
};

} // namespace

TEST(SoundDevice, RetracesSeeTheVirtualTimelineAndTheDevicePlaysTheSong) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("intro_sound_device_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string songPath = WriteBeatSong(folder);
    const std::string diskPath = (folder / "device.raw").string();
    std::filesystem::remove(diskPath);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", diskPath.c_str(), 1);

    constexpr int kRate = 44100;
    constexpr uint32_t kRetraces = 70;
    ClockReset(ClockSource::WallClock, kRate);
    SoundSetDefaults();
    SoundInit();
    if (SoundCurrentDevice() == kSilentDevice) {
        GTEST_SKIP() << "SDL's disk audio driver is not available";
    }
    SetDeviceVolume(SoundCurrentDevice(), 64);
    const ModuleHandle module = SoundLoadModule(songPath.c_str());
    SoundPlayModule(module, 0);
    ASSERT_EQ(CurrentClockSource(), ClockSource::Device);

    std::vector<std::pair<uint32_t, Seen>> seen;
    for (;;) {
        const uint32_t retrace = ClockWaitRetrace();
        if (retrace > kRetraces) {
            break;
        }
        const PlayerInfo& info = *GetPlayerInfo();
        seen.push_back(
            {retrace, {info.tickNumber, info.position, info.row, info.channels[7].volumeBar}});
    }
    SoundStopModule(module);
    SoundFreeModule(module);
    SoundClose();
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    // A loaded machine may miss a few retraces, never most of them.
    ASSERT_GT(seen.size(), kRetraces / 2);

    // The same song on the virtual timeline: retrace n shows the last tick whose start
    // sample s has s * 70 <= n * rate.
    TickPlayer reference;
    std::string error;
    ASSERT_TRUE(reference.Load(songPath.c_str(), error)) << error;
    ASSERT_TRUE(reference.Start(kRate, true, error)) << error;
    std::vector<Seen> ticks;
    std::vector<int64_t> starts;
    std::vector<int16_t> audio;
    while (reference.NextTickStartSample() * 70 <= int64_t{kRetraces} * kRate) {
        const PlayerInfo& info = reference.RenderTick();
        ticks.push_back({info.tickNumber, info.position, info.row, info.channels[7].volumeBar});
        starts.push_back(info.startSample);
        const auto tickAudio = reference.TickAudio();
        audio.insert(audio.end(), tickAudio.begin(), tickAudio.end());
    }
    for (const auto& [retrace, got] : seen) {
        size_t k = 0;
        while (k + 1 < starts.size() && starts[k + 1] * 70 <= int64_t{retrace} * kRate) {
            ++k;
        }
        const Seen& want = ticks[k];
        EXPECT_EQ(got.tick, want.tick) << "retrace " << retrace;
        EXPECT_EQ(got.position, want.position) << "retrace " << retrace;
        EXPECT_EQ(got.row, want.row) << "retrace " << retrace;
        EXPECT_EQ(got.bar, want.bar) << "retrace " << retrace;
    }

    // The device plays silence while it waits for the song to start (loading takes a
    // while on a busy machine); from the song's first sound on it must be the song.
    std::ifstream disk(diskPath, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(disk), {}};
    std::vector<int16_t> heard(bytes.size() / sizeof(int16_t));
    std::memcpy(heard.data(), bytes.data(), heard.size() * sizeof(int16_t));
    const auto firstSound = [](const std::vector<int16_t>& samples) {
        return std::find_if(samples.begin(), samples.end(), [](int16_t v) { return v != 0; });
    };
    const auto heardFrom = firstSound(heard);
    const auto songFrom = firstSound(audio);
    ASSERT_EQ((songFrom - audio.begin()) % 2, (heardFrom - heard.begin()) % 2);
    const auto played = std::min(heard.end() - heardFrom, audio.end() - songFrom);
    ASSERT_GT(played, kRate); // at least half a second of stereo
    EXPECT_TRUE(std::equal(heardFrom, heardFrom + played, songFrom));
    std::filesystem::remove_all(folder);
}
