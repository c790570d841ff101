// The sound kit over libxmp: settings, the module, the device volume and the records
// handed to the intro. Headless and with the silent device the ticks are rendered on the
// intro's own thread, just in time for the clock.
#include "platform/sound_kit.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/config_screen.h"
#include "platform/music_clock.h"
#include "platform/player.h"
#include "platform/program_end.h"
#include "platform/sleep.h"
#include "platform/sound_device.h"
#include "platform/tick_player.h"

namespace {

// The last rendered audio, kept by its place in the song, so that a device can start at
// any sample of the last ticks (a seek lands inside a tick) and a capture takes the audio
// retrace by retrace. A frame is one sample per channel.
struct AudioHistory {
    static constexpr int64_t kFrames = 32768; // far more than a tick and a device's queue
    std::array<int16_t, kFrames * 2> samples{};
    int channels = 2;
    int64_t end = 0; // the song's sample frame after the last one rendered

    int64_t Start() const { return std::max<int64_t>(0, end - kFrames); }
    void Clear(int channelCount) {
        channels = channelCount;
        end = 0;
    }
    void Append(std::span<const int16_t> audio) {
        const auto perFrame = static_cast<size_t>(channels);
        while (!audio.empty()) {
            // Up to the end of the ring's storage at a time.
            const auto at = static_cast<size_t>(end % kFrames);
            const size_t frames =
                std::min(audio.size() / perFrame, static_cast<size_t>(kFrames) - at);
            std::copy_n(audio.begin(), frames * perFrame,
                        samples.begin() + static_cast<std::ptrdiff_t>(at * perFrame));
            audio = audio.subspan(frames * perFrame);
            end += static_cast<int64_t>(frames);
        }
    }
    // Up to `frames` frames from the song's frame `from` on (which must lie in the
    // history), no further than the end of the ring's storage; returns the span.
    std::span<const int16_t> From(int64_t from, int64_t frames) const {
        const int64_t offset = from % kFrames;
        const int64_t count = std::min({frames, end - from, kFrames - offset});
        if (count <= 0) {
            return {};
        }
        const auto perFrame = static_cast<size_t>(channels);
        return {samples.data() + static_cast<size_t>(offset) * perFrame,
                static_cast<size_t>(count) * perFrame};
    }
};

// How the device's sound starts and stops: a short ramp, so that nothing clicks.
enum class DeviceFade : uint8_t { Playing, FadingIn, FadeOutWanted, FadingOut, Stopped };
constexpr int64_t kFadeFrames = 256; // about 6 ms

struct Kit {
    SoundSettings settings;
    bool initialised = false;
    bool restarting = false; // the show runs again after a seek: settings and device stay
    int device = kSilentDevice;
    std::unique_ptr<TickPlayer> player;
    bool playing = false;
    std::atomic<uint8_t> deviceVolume = 64; // set by the intro, read by the device thread
    float appliedGain = 1.0F;               // the gain at the end of the last tick, for the ramp
    PlayerInfo record;                      // what GetPlayerInfo hands out
    bool rowStarted = false;                // a row started since the last information call
    // Where the audio goes besides the device, in the order added; the free ones last.
    std::array<AudioSink, 4> sinks{};
    int64_t sinkFrom = -1;       // the next frame the sinks take (-1: they take nothing yet)
    std::vector<int16_t> scaled; // one tick of audio at the device volume
    AudioHistory history;
    // With a sound device: the song's frame the device plays next, and its fades. The
    // device thread owns both while the device runs, the intro's thread otherwise.
    bool deviceRunning = false;
    int64_t playFrame = 0;
    std::atomic<DeviceFade> fade = DeviceFade::Playing;
    int64_t fadeDone = 0; // frames of the current fade played
    // The song started on a sound device: the records go through the ring, also while
    // the intro's thread renders the ticks (run forward, paused, after a stuck device).
    bool recordsFromRing = false;
};

// With a sound device, the device thread renders the ticks and publishes each tick's
// record here; the intro takes the one playing at its music time. Nothing else of the
// kit is shared between the two threads.
struct TickRing {
    static constexpr uint32_t kSize = 128; // far more ticks than the device runs ahead
    std::mutex lock;
    std::array<PlayerInfo, kSize> records{};
    uint32_t published = 0;      // records published since playback started
    uint32_t lastTickHanded = 0; // tick number GetPlayerInfo returned last
    bool handedAny = false;
};

// The kit of the running show.
Kit kit;
// Told of every call that changes the kit.
SoundCallWatcher callWatcher = nullptr;

void Tell(SoundCall call) {
    if (callWatcher != nullptr) {
        callWatcher(call);
    }
}

// The records published by the device thread.
TickRing& Ring() {
    static TickRing ring;
    return ring;
}

bool DeviceDrivesTicks() {
    return kit.deviceRunning && CurrentClockSource() == ClockSource::Device;
}

// Scales a tick's audio by the device volume with a ramp across the tick, so that a
// volume step does not click.
std::span<const int16_t> ApplyDeviceVolume(std::span<const int16_t> audio, int channels) {
    const int32_t volume = kit.deviceVolume; // read once: the intro may change it meanwhile
    const float target = static_cast<float>(volume) / 64.0F;
    if (kit.appliedGain == 1.0F && target == 1.0F) {
        return audio;
    }
    kit.scaled.resize(audio.size());
    if (kit.appliedGain == target) {
        // A steady volume (the show plays at 63 of 64 throughout): sample x volume / 64
        // in integers, which is what the float product gives here, since both are exact
        // below 2^24 and the conversion truncates toward zero as the division does.
        ScaleSamples(audio.data(), kit.scaled.data(), audio.size(), static_cast<int16_t>(volume));
        return kit.scaled;
    }
    const size_t frames = audio.size() / static_cast<size_t>(channels);
    for (size_t i = 0; i < frames; ++i) {
        const float t = frames > 1 ? static_cast<float>(i) / static_cast<float>(frames - 1) : 1.0F;
        const float gain = kit.appliedGain + (target - kit.appliedGain) * t;
        for (int c = 0; c < channels; ++c) {
            const size_t k = i * static_cast<size_t>(channels) + static_cast<size_t>(c);
            kit.scaled[k] = static_cast<int16_t>(static_cast<float>(audio[k]) * gain);
        }
    }
    kit.appliedGain = target;
    return kit.scaled;
}

void PublishRenderedRecord() {
    TickRing& ring = Ring();
    const std::lock_guard<std::mutex> guard(ring.lock);
    ring.records[ring.published % TickRing::kSize] = kit.player->RenderedInfo();
    ++ring.published;
}

// Renders the next tick into the history and publishes its record where the records go.
void RenderOneTick() {
    const PlayerInfo& info = kit.player->RenderTick();
    kit.rowStarted = kit.rowStarted || info.newRowFlag != 0;
    kit.history.Append(ApplyDeviceVolume(kit.player->TickAudio(), kit.player->Channels()));
    if (kit.recordsFromRing) {
        PublishRenderedRecord();
    }
}

// Gives the sink the audio of every retrace that has begun, up to the current one: the
// sound of a frame goes out with it.
void FeedSink() {
    if (kit.sinks[0] == nullptr || kit.sinkFrom < 0) {
        return;
    }
    const int64_t upTo = std::min(RetraceSample(ClockRetraceCount(), ClockRate()), kit.history.end);
    kit.sinkFrom = std::max(kit.sinkFrom, kit.history.Start());
    while (kit.sinkFrom < upTo) {
        const auto audio = kit.history.From(kit.sinkFrom, upTo - kit.sinkFrom);
        for (const AudioSink sink : kit.sinks) {
            if (sink == nullptr) {
                break;
            }
            sink(audio.data(), audio.size());
        }
        kit.sinkFrom += static_cast<int64_t>(audio.size()) / kit.history.channels;
    }
}

// The gain of the fade for the next frame the device plays.
float FadeGain() {
    const DeviceFade fade = kit.fade.load(std::memory_order_relaxed);
    if (fade == DeviceFade::FadingIn || fade == DeviceFade::FadingOut) {
        const float t = static_cast<float>(kit.fadeDone) / static_cast<float>(kFadeFrames);
        return fade == DeviceFade::FadingIn ? t : 1.0F - t;
    }
    return 1.0F;
}

// Moves the fade on by one frame.
void AdvanceFade() {
    const DeviceFade fade = kit.fade.load(std::memory_order_relaxed);
    if (fade != DeviceFade::FadingIn && fade != DeviceFade::FadingOut) {
        return;
    }
    if (++kit.fadeDone >= kFadeFrames) {
        kit.fade.store(fade == DeviceFade::FadingIn ? DeviceFade::Playing : DeviceFade::Stopped,
                       std::memory_order_release);
    }
}

// The device thread: renders ticks as the device asks for samples, publishing each
// tick's record before its first sample is handed over, and hands the song over from
// its place on. A fade that was asked for runs over the next frames; once it has faded
// out the device gets silence and the song stays where it stopped.
void FillDevice(int16_t* samples, size_t frames) {
    const auto channels = static_cast<size_t>(kit.history.channels);
    if (kit.fade.load(std::memory_order_acquire) == DeviceFade::FadeOutWanted) {
        kit.fadeDone = 0;
        kit.fade.store(DeviceFade::FadingOut, std::memory_order_relaxed);
    }
    size_t done = 0;
    while (done < frames) {
        if (kit.fade.load(std::memory_order_relaxed) == DeviceFade::Stopped) {
            std::fill(samples + done * channels, samples + frames * channels, int16_t{0});
            return;
        }
        if (kit.playFrame >= kit.history.end) {
            RenderOneTick();
            continue;
        }
        kit.playFrame = std::max(kit.playFrame, kit.history.Start());
        const auto audio = kit.history.From(kit.playFrame, static_cast<int64_t>(frames - done));
        const size_t count = audio.size() / channels;
        for (size_t i = 0; i < count; ++i) {
            const float gain = FadeGain();
            for (size_t c = 0; c < channels; ++c) {
                const int16_t v = audio[i * channels + c];
                samples[(done + i) * channels + c] =
                    gain == 1.0F ? v : static_cast<int16_t>(static_cast<float>(v) * gain);
            }
            AdvanceFade();
            ++kit.playFrame;
            if (kit.fade.load(std::memory_order_relaxed) == DeviceFade::Stopped) {
                std::fill(samples + (done + i + 1) * channels, samples + frames * channels,
                          int16_t{0});
                return;
            }
        }
        done += count;
    }
}

// The record of the tick playing at the clock's time, from the device thread's ring.
void TakeRecordFromRing() {
    TickRing& ring = Ring();
    const int64_t now = ClockNow();
    const std::lock_guard<std::mutex> guard(ring.lock);
    if (ring.published == 0) {
        return;
    }
    const uint32_t oldest = ring.published > TickRing::kSize ? ring.published - TickRing::kSize : 0;
    uint32_t chosen = oldest;
    for (uint32_t k = ring.published; k > oldest; --k) {
        if (SampleTime(ring.records[(k - 1) % TickRing::kSize].startSample) <= now) {
            chosen = k - 1;
            break;
        }
    }
    const PlayerInfo& record = ring.records[chosen % TickRing::kSize];
    // A row started since the last call if any tick in between began one.
    bool rowStarted = false;
    for (uint32_t k = chosen + 1; k > oldest; --k) {
        const PlayerInfo& tick = ring.records[(k - 1) % TickRing::kSize];
        if (ring.handedAny && tick.tickNumber <= ring.lastTickHanded) {
            break;
        }
        rowStarted = rowStarted || tick.newRowFlag != 0;
    }
    kit.record = record;
    kit.record.newRowFlag = rowStarted ? 1 : 0;
    ring.lastTickHanded = record.tickNumber;
    ring.handedAny = true;
}

// The start of the first published tick after the clock's time, or -1 if none is.
int64_t NextPublishedTickStart() {
    TickRing& ring = Ring();
    const int64_t now = ClockNow();
    const std::lock_guard<std::mutex> guard(ring.lock);
    const uint32_t oldest = ring.published > TickRing::kSize ? ring.published - TickRing::kSize : 0;
    for (uint32_t k = oldest; k < ring.published; ++k) {
        const int64_t start = SampleTime(ring.records[k % TickRing::kSize].startSample);
        if (start > now) {
            return start;
        }
    }
    return -1;
}

void StopPlaying() {
    if (kit.playing) {
        SoundDeviceStop();
        PauseSoundDevice();
        kit.player->Stop();
        kit.playing = false;
    }
}

} // namespace

void AddAudioSink(AudioSink sink) {
    if (sink == nullptr || std::find(kit.sinks.begin(), kit.sinks.end(), sink) != kit.sinks.end()) {
        return;
    }
    const auto free = std::find(kit.sinks.begin(), kit.sinks.end(), nullptr);
    if (free == kit.sinks.end()) {
        FatalExit("intro: too many sound writers", 1);
    }
    *free = sink;
}

void RemoveAudioSink(AudioSink sink) {
    const auto end = std::remove(kit.sinks.begin(), kit.sinks.end(), sink);
    std::fill(end, kit.sinks.end(), nullptr);
}

void SoundCatchUp() {
    if (!kit.playing || DeviceDrivesTicks()) {
        return;
    }
    const int64_t now = ClockNow();
    while (SampleTime(kit.player->NextTickStartSample()) <= now) {
        RenderOneTick();
    }
    FeedSink();
}

void SoundWaitNextTick() {
    if (!kit.playing) {
        ClockWaitRetrace();
        return;
    }
    if (DeviceDrivesTicks()) {
        // A millisecond from now if the device thread has not rendered the tick yet.
        const int64_t next = NextPublishedTickStart();
        ClockWaitUntil(next >= 0 ? next : ClockNow() + 70 * int64_t{ClockRate()} / 1000);
        return;
    }
    SoundCatchUp();
    // Ticks the device rendered ahead of the clock come first.
    const int64_t published = kit.recordsFromRing ? NextPublishedTickStart() : -1;
    ClockWaitUntil(published >= 0 ? published : SampleTime(kit.player->NextTickStartSample()));
    SoundCatchUp();
}

int64_t SoundDeviceStart(int64_t frame) {
    if (!kit.playing || kit.device == kSilentDevice || !SoundDeviceOpen() ||
        ClockLiveSource() != ClockSource::Device) {
        return 0;
    }
    // The device starts inside what was rendered; what lies beyond is rendered as it asks.
    const int64_t first = std::max(frame, kit.history.Start());
    kit.playFrame = first;
    kit.fadeDone = 0;
    kit.fade.store(frame > 0 ? DeviceFade::FadingIn : DeviceFade::Playing);
    kit.deviceRunning = true;
    // The device may take its first samples before this returns (a page's sound is fed
    // on this thread), so the place it starts at is the one set above.
    StartSoundDevice(FillDevice);
    return first;
}

int64_t SoundDeviceStop() {
    if (!kit.deviceRunning) {
        return -1;
    }
    if (CurrentClockSource() == ClockSource::Device) {
        // The device fades out within a buffer or two; a device that takes nothing any
        // more is stopped where it is.
        kit.fade.store(DeviceFade::FadeOutWanted, std::memory_order_release);
        const int64_t taken = DeviceTakenSamples();
        for (int waited = 0; waited < 200; ++waited) {
            if (kit.fade.load(std::memory_order_acquire) == DeviceFade::Stopped ||
                (waited >= 100 && DeviceTakenSamples() == taken)) {
                break;
            }
            SleepMicroseconds(1000);
        }
    }
    PauseSoundDevice();
    kit.deviceRunning = false;
    kit.fade.store(DeviceFade::Playing);
    return kit.playFrame;
}

void SoundStartSink(int64_t frame) {
    kit.sinkFrom = frame;
    FeedSink();
}

void SoundRestart() {
    SoundDeviceStop();
    kit.restarting = true;
    kit.sinkFrom = -1;
}

bool SoundPlayingPlace(uint16_t position, uint16_t row) {
    if (!kit.playing) {
        return false;
    }
    SoundCatchUp();
    const PlayerInfo& info = kit.player->RenderedInfo();
    return info.position == position && info.row == row;
}

void SoundSetDefaults() {
    Tell(SoundCall::SetDefaults);
    if (!kit.restarting) {
        kit.settings = SoundSettings{};
    }
}

bool SoundConfigScreen() {
    Tell(SoundCall::ConfigScreen);
    // Headless runs have no device to choose; without a terminal nobody could choose; a
    // show that runs again after a seek keeps what was chosen.
    if (kit.restarting || ClockLiveSource() == ClockSource::Virtual || isatty(STDIN_FILENO) == 0 ||
        isatty(STDOUT_FILENO) == 0) {
        return true;
    }
    return RunConfigScreen(kit.settings);
}

void SoundInit() {
    Tell(SoundCall::Init);
    if (kit.restarting && kit.initialised) {
        return; // the device chosen stays open
    }
    kit.initialised = true;
    kit.device = kSilentDevice;
    if (ClockLiveSource() != ClockSource::Virtual && kit.settings.device != kSilentDevice &&
        OpenSoundDevice(kit.settings.device, kit.settings.mixingRate, kit.settings.stereo)) {
        kit.device = kit.settings.device;
    }
}

int SoundCurrentDevice() {
    return kit.device;
}
const SoundSettings& SoundCurrentSettings() {
    return kit.settings;
}

ModuleHandle SoundLoadModule(const char* fileName) {
    Tell(SoundCall::LoadModule);
    if (!kit.player) {
        kit.player = std::make_unique<TickPlayer>();
    }
    std::string error;
    if (!kit.player->Load(fileName, error)) {
        FatalExit("MIDAS Error: " + error, 1);
    }
    return 1;
}

void SoundPlayModule(ModuleHandle module, int /*effectChannels*/) {
    Tell(SoundCall::PlayModule);
    if (module == 0 || !kit.player) {
        return;
    }
    SoundDeviceStop();
    std::string error;
    if (!kit.player->Start(kit.settings.mixingRate, kit.settings.stereo, error)) {
        FatalExit("MIDAS Error: " + error, 1);
    }
    kit.playing = true;
    kit.restarting = false;
    kit.rowStarted = false;
    kit.appliedGain = static_cast<float>(kit.deviceVolume) / 64.0F;
    kit.history.Clear(kit.player->Channels());
    kit.sinkFrom = -1;
    const ClockSource source = ClockLiveSource() == ClockSource::Virtual ? ClockSource::Virtual
                               : SoundDeviceOpen()                       ? ClockSource::Device
                                                                         : ClockSource::WallClock;
    // The largest tick (tempo 32) fits, so that scaling a tick by the device volume
    // never allocates, on the device thread or in a frame.
    kit.scaled.reserve(static_cast<size_t>(kit.settings.mixingRate) / 4 + 64);
    kit.recordsFromRing = source == ClockSource::Device;
    TickRing& ring = Ring();
    {
        const std::lock_guard<std::mutex> guard(ring.lock);
        ring.published = 0;
        ring.handedAny = false;
    }
    ClockReset(source, kit.settings.mixingRate);
    // The player decides whether the song is heard from here or run forward first.
    PlayerMusicStarts();
    SoundCatchUp();
}

void SoundStopModule(ModuleHandle /*module*/) {
    Tell(SoundCall::StopModule);
    StopPlaying();
}

void SoundFreeModule(ModuleHandle /*module*/) {
    Tell(SoundCall::FreeModule);
    kit.player.reset();
}

void SoundClose() {
    Tell(SoundCall::Close);
    StopPlaying();
    CloseSoundDevice();
    kit.initialised = false;
}

// Eight samples a turn: the 16 by 16-bit products in 32 bits, divided by 64 toward zero
// (a negative product takes 63 before the shift), packed back into 16 bits, where
// |sample x volume / 64| <= |sample| always fits.
void ScaleSamples(const int16_t* __restrict in, int16_t* __restrict out, size_t count,
                  int16_t volume) {
    const auto scale = [volume](int16_t sample) {
        return static_cast<int16_t>(int32_t{sample} * int32_t{volume} / 64);
    };
    size_t i = 0;
#ifdef __SSE2__
    const __m128i factor = _mm_set1_epi16(volume);
    const __m128i below = _mm_set1_epi32(63);
    const auto divide = [below](__m128i products) {
        const __m128i bias = _mm_and_si128(_mm_srai_epi32(products, 31), below);
        return _mm_srai_epi32(_mm_add_epi32(products, bias), 6);
    };
    for (; i + 8 <= count; i += 8) {
        const __m128i samples = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i low = _mm_mullo_epi16(samples, factor);
        const __m128i high = _mm_mulhi_epi16(samples, factor);
        const __m128i first = divide(_mm_unpacklo_epi16(low, high));
        const __m128i second = divide(_mm_unpackhi_epi16(low, high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(first, second));
    }
#endif
    for (; i < count; ++i) {
        out[i] = scale(in[i]);
    }
}

void SetSoundCallWatcher(SoundCallWatcher watcher) {
    callWatcher = watcher;
}

void SetDeviceVolume(int /*device*/, uint8_t volume) {
    Tell(SoundCall::SetDeviceVolume);
    kit.deviceVolume = std::min<uint8_t>(volume, 64);
}
uint8_t DeviceVolume() {
    return kit.deviceVolume;
}

const PlayerInfo* GetPlayerInfo() {
    if (!kit.playing) {
        return &kit.record;
    }
    if (kit.recordsFromRing) {
        SoundCatchUp(); // nothing to do while the device thread renders the ticks
        TakeRecordFromRing();
        return &kit.record;
    }
    SoundCatchUp();
    kit.record = kit.player->RenderedInfo();
    kit.record.newRowFlag = kit.rowStarted ? 1 : 0;
    kit.rowStarted = false;
    return &kit.record;
}

const PlayerInfo& LastPlayerInfo() {
    return kit.record;
}
