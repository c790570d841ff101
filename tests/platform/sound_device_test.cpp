// The sound device path: SDL's disk driver stands in for a sound card, so the device
// thread renders the ticks and the clock follows the samples handed to it. What the intro
// sees at each retrace must be what the virtual clock shows at that retrace, and what the
// device plays must be the song's audio, sample for sample.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/music_clock.h"
#include "platform/player.h"
#include "platform/sound_device.h"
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

namespace {

// The ticks of a song on the virtual timeline, for the records a retrace must see.
struct VirtualTimeline {
    std::vector<Seen> ticks;
    std::vector<int64_t> starts;

    // The last tick whose start sample s has s * 70 <= retrace * rate.
    const Seen& AtRetrace(uint32_t retrace, int rate) const {
        size_t k = 0;
        while (k + 1 < starts.size() && starts[k + 1] * 70 <= int64_t{retrace} * rate) {
            ++k;
        }
        return ticks[k];
    }
};

VirtualTimeline RenderTimeline(const std::string& songPath, int rate, uint32_t retraces) {
    VirtualTimeline timeline;
    TickPlayer reference;
    std::string error;
    EXPECT_TRUE(reference.Load(songPath.c_str(), error)) << error;
    EXPECT_TRUE(reference.Start(rate, true, error)) << error;
    while (reference.NextTickStartSample() * 70 <= int64_t{retraces} * rate) {
        const PlayerInfo& info = reference.RenderTick();
        timeline.ticks.push_back(
            {info.tickNumber, info.position, info.row, info.channels[7].volumeBar});
        timeline.starts.push_back(info.startSample);
    }
    return timeline;
}

// The disk driver as the device and a short stall limit, undone at the end of the test.
class DiskDeviceSetting {
  public:
    DiskDeviceSetting(const std::string& diskPath, int64_t stallLimitMs) {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", diskPath.c_str(), 1);
        ClockSetDeviceStallLimit(stallLimitMs);
    }
    ~DiskDeviceSetting() {
        HoldSoundDevice(false);
        ClockSetDeviceStallLimit(kDeviceStallLimitMs);
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
    }
    DiskDeviceSetting(const DiskDeviceSetting&) = delete;
    DiskDeviceSetting& operator=(const DiskDeviceSetting&) = delete;
};

size_t CountOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

} // namespace

// A device that opens but never asks for samples, or stops asking in the middle of the
// song, must not freeze the show: after the stall limit the clock follows the wall clock
// from the music time reached (neither jumping over the stall nor starting again from
// nothing), says so once, and every retrace still sees what the virtual clock shows
// there. A short limit keeps the test quick.
TEST(SoundDevice, AStuckDeviceIsLeftAndTheShowGoesOnInStep) {
    constexpr int kRate = 44100;
    constexpr int64_t kStallLimitMs = 200; // 14 retraces: a jump by the stall shows
    constexpr uint32_t kRetraces = 60;
    const struct {
        const char* name;
        uint32_t holdAt; // the retrace from which the device asks no more (0: never asks)
    } cases[] = {{"never asks for samples", 0}, {"stops asking in the middle", 35}};

    const auto folder = std::filesystem::temp_directory_path() /
                        ("intro_stuck_device_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string songPath = WriteBeatSong(folder);
    const VirtualTimeline timeline = RenderTimeline(songPath, kRate, kRetraces + 10);
    // Nothing to hear back here: the device's writes never wait for a busy disk.
    const DiskDeviceSetting setting("/dev/null", kStallLimitMs);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClockReset(ClockSource::WallClock, kRate);
        SoundSetDefaults();
        SoundInit();
        if (SoundCurrentDevice() == kSilentDevice) {
            GTEST_SKIP() << "SDL's disk audio driver is not available";
        }
        SetDeviceVolume(SoundCurrentDevice(), 64);
        HoldSoundDevice(c.holdAt == 0);
        const ModuleHandle module = SoundLoadModule(songPath.c_str());
        SoundPlayModule(module, 0);
        ASSERT_EQ(CurrentClockSource(), ClockSource::Device);

        testing::internal::CaptureStdout();
        std::vector<std::pair<uint32_t, Seen>> seen;
        std::vector<std::pair<uint32_t, bool>> tickWaits; // tick step, at the tick's start
        uint32_t lastOnDevice = 0; // the last retrace reached on the device's clock
        uint32_t firstOnWall = 0;  // the first reached on the wall clock
        std::chrono::duration<double> switchingWait{}; // the wait that left the device
        uint32_t largestStep = 0;                      // retraces from one wait to the next
        bool held = c.holdAt == 0;
        for (uint32_t previous = 0;;) {
            const auto waitStart = std::chrono::steady_clock::now();
            const uint32_t retrace = ClockWaitRetrace();
            largestStep = std::max(largestStep, retrace - previous);
            previous = retrace;
            if (retrace > kRetraces) {
                break;
            }
            const bool leftNow = CurrentClockSource() != ClockSource::Device && firstOnWall == 0;
            if (CurrentClockSource() == ClockSource::Device) {
                lastOnDevice = retrace;
            } else if (leftNow) {
                firstOnWall = retrace;
                switchingWait = std::chrono::steady_clock::now() - waitStart;
            }
            if (retrace >= c.holdAt && !held) {
                HoldSoundDevice(true);
                held = true;
            }
            const PlayerInfo& info = *GetPlayerInfo();
            seen.push_back(
                {retrace, {info.tickNumber, info.position, info.row, info.channels[7].volumeBar}});
            if (leftNow) {
                // Right after the device was left, waiting for the next tick goes tick by
                // tick, the ticks the device thread rendered before it stopped included.
                uint32_t lastTick = info.tickNumber;
                for (int k = 0; k < 5; ++k) {
                    SoundWaitNextTick();
                    const PlayerInfo& next = *GetPlayerInfo();
                    tickWaits.push_back(
                        {next.tickNumber - lastTick, SampleTime(next.startSample) == ClockNow()});
                    lastTick = next.tickNumber;
                }
                previous = ClockRetraceCount();
            }
        }
        const ClockSource endSource = CurrentClockSource();
        const std::string printed = testing::internal::GetCapturedStdout();
        SoundStopModule(module);
        SoundFreeModule(module);
        SoundClose();
        HoldSoundDevice(false);

        EXPECT_EQ(endSource, ClockSource::WallClock);
        EXPECT_EQ(CountOf(printed, "The sound device takes no samples"), 1U) << printed;
        ASSERT_NE(firstOnWall, 0U);
        EXPECT_GE(lastOnDevice, c.holdAt);
        // A loaded machine may miss a few retraces, not the stall's fourteen; and the show
        // does not wait for the wall clock to catch up with the half second reached.
        EXPECT_LE(largestStep, 8U);
        EXPECT_LT(switchingWait.count(), (kStallLimitMs + 350) / 1000.0);
        ASSERT_GT(seen.size(), kRetraces / 2);
        for (const auto& [retrace, got] : seen) {
            const Seen& want = timeline.AtRetrace(retrace, kRate);
            EXPECT_EQ(got.tick, want.tick) << "retrace " << retrace;
            EXPECT_EQ(got.position, want.position) << "retrace " << retrace;
            EXPECT_EQ(got.row, want.row) << "retrace " << retrace;
            EXPECT_EQ(got.bar, want.bar) << "retrace " << retrace;
        }
        EXPECT_EQ(tickWaits.size(), 5U);
        for (const auto& [step, atStart] : tickWaits) {
            EXPECT_EQ(step, 1U);
            EXPECT_TRUE(atStart);
        }
    }
    std::filesystem::remove_all(folder);
}

// A pause in a window run: the device fades out where the music stands, plays silence
// while the show is held, and goes on from the very sample where it stopped, fading in.
// Show time stands still meanwhile: every retrace still sees what the virtual clock shows.
TEST(SoundDevice, APauseFadesOutAndGoesOnFromTheSameSample) {
    constexpr int kRate = 44100;
    constexpr uint32_t kRetraces = 70;
    constexpr size_t kFade = 256; // frames of each fade
    const auto folder = std::filesystem::temp_directory_path() /
                        ("intro_pause_device_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string songPath = WriteBeatSong(folder);
    const std::string diskPath = (folder / "device.raw").string();
    const VirtualTimeline timeline = RenderTimeline(songPath, kRate, kRetraces + 10);
    {
        const DiskDeviceSetting setting(diskPath, kDeviceStallLimitMs);
        // Space at the run's retraces 20 and 45: paused for 25 retraces.
        StartPlayer(StartPoint{}, {{PlayerKey::Space, 20}, {PlayerKey::Space, 45}},
                    /*headless=*/false);
        ClockReset(ClockSource::WallClock, kRate);
        SoundSetDefaults();
        SoundInit();
        if (SoundCurrentDevice() == kSilentDevice) {
            StartPlayer(StartPoint{}, {}, true);
            GTEST_SKIP() << "SDL's disk audio driver is not available";
        }
        SetDeviceVolume(SoundCurrentDevice(), 64);
        const ModuleHandle module = SoundLoadModule(songPath.c_str());
        SoundPlayModule(module, 0);
        std::vector<std::pair<uint32_t, Seen>> seen;
        bool pausedOnce = false;
        for (;;) {
            const uint32_t retrace = ClockWaitRetrace();
            pausedOnce = pausedOnce || PlayerRunRetrace() > retrace;
            if (retrace > kRetraces) {
                break;
            }
            const PlayerInfo& info = *GetPlayerInfo();
            seen.push_back(
                {retrace, {info.tickNumber, info.position, info.row, info.channels[7].volumeBar}});
        }
        const uint32_t runRetraces = PlayerRunRetrace();
        SoundStopModule(module);
        SoundFreeModule(module);
        SoundClose();
        StartPlayer(StartPoint{}, {}, true);
        EXPECT_TRUE(pausedOnce);
        // The run's clock went on for the 25 retraces of the pause, the show's did not
        // (it only caught up with the sound that was already on its way when Space came).
        EXPECT_GE(runRetraces, kRetraces + 20);
        ASSERT_GT(seen.size(), kRetraces / 2);
        for (const auto& [retrace, got] : seen) {
            const Seen& want = timeline.AtRetrace(retrace, kRate);
            EXPECT_EQ(got.tick, want.tick) << "retrace " << retrace;
            EXPECT_EQ(got.row, want.row) << "retrace " << retrace;
        }
    }

    // The song's audio, and what the device played, in stereo frames.
    TickPlayer reference;
    std::string error;
    ASSERT_TRUE(reference.Load(songPath.c_str(), error)) << error;
    ASSERT_TRUE(reference.Start(kRate, true, error)) << error;
    std::vector<int16_t> song;
    while (reference.NextTickStartSample() < int64_t{kRetraces + 10} * kRate / 70) {
        reference.RenderTick();
        const auto audio = reference.TickAudio();
        song.insert(song.end(), audio.begin(), audio.end());
    }
    std::ifstream disk(diskPath, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(disk), {}};
    std::vector<int16_t> heard(bytes.size() / sizeof(int16_t));
    std::memcpy(heard.data(), bytes.data(), heard.size() * sizeof(int16_t));
    std::filesystem::remove_all(folder);
    const auto frameAt = [](const std::vector<int16_t>& s, size_t frame) {
        return std::pair{s[2 * frame], s[2 * frame + 1]};
    };
    const auto silent = [&](size_t frame) {
        return heard[2 * frame] == 0 && heard[2 * frame + 1] == 0;
    };

    // The device may play silence before the song starts; from the song's first sound
    // on, heard and song frames line up until the pause.
    size_t lead = 0;
    while (lead < heard.size() / 2 && silent(lead)) {
        ++lead;
    }
    size_t songLead = 0;
    while (songLead < song.size() / 2 && frameAt(song, songLead) == std::pair<int16_t, int16_t>{}) {
        ++songLead;
    }
    ASSERT_GE(lead, songLead);
    const size_t offset = lead - songLead; // heard frame = song frame + offset
    size_t same = songLead;                // song frames heard unchanged before the fade
    while (offset + same < heard.size() / 2 && same < song.size() / 2 &&
           frameAt(heard, offset + same) == frameAt(song, same)) {
        ++same;
    }
    // Then the fade out, at most kFade frames, and a silence of about the pause's length.
    size_t stop = same;
    while (offset + stop < heard.size() / 2 && !silent(offset + stop)) {
        ++stop;
    }
    ASSERT_LE(stop - same, kFade);
    size_t gapEnd = stop;
    while (offset + gapEnd < heard.size() / 2 && silent(offset + gapEnd)) {
        ++gapEnd;
    }
    EXPECT_GT(gapEnd - stop, size_t{kRate} * 20 / 70) << "a pause of 25 retraces";
    for (size_t k = 0; k < kFade && stop >= kFade; ++k) {
        const size_t frame = stop - kFade + k;
        const float gain = 1.0F - static_cast<float>(k) / static_cast<float>(kFade);
        EXPECT_EQ(heard[2 * (offset + frame)],
                  static_cast<int16_t>(static_cast<float>(song[2 * frame]) * gain))
            << "fade out, frame " << k;
    }
    // After the silence (whose end may swallow the first quiet frames of the fade in),
    // the song goes on from the frame where it stopped.
    size_t resume = offset + gapEnd;
    bool found = false;
    for (size_t back = 0; back <= kFade && !found; ++back) {
        const size_t start = offset + gapEnd - back;
        bool equal = true;
        for (size_t k = kFade; k < kFade + 4000 && equal; ++k) {
            equal = 2 * (start + k) + 1 < heard.size() && 2 * (stop + k) + 1 < song.size() &&
                    frameAt(heard, start + k) == frameAt(song, stop + k);
        }
        if (equal) {
            found = true;
            resume = start;
        }
    }
    ASSERT_TRUE(found) << "the song does not go on from frame " << stop;
    for (size_t k = 0; k < kFade; ++k) {
        const float gain = static_cast<float>(k) / static_cast<float>(kFade);
        EXPECT_EQ(heard[2 * (resume + k)],
                  static_cast<int16_t>(static_cast<float>(song[2 * (stop + k)]) * gain))
            << "fade in, frame " << k;
    }
}
