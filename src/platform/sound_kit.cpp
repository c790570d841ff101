// The sound kit over libxmp: settings, the module, the device volume and the records
// handed to the intro. Headless and with the silent device the ticks are rendered on the
// intro's own thread, just in time for the clock.
#include "platform/sound_kit.h"

#include <algorithm>
#include <memory>
#include <string>

#include "platform/music_clock.h"
#include "platform/program_end.h"
#include "platform/sound_device.h"
#include "platform/tick_player.h"

namespace {

struct Kit {
    SoundSettings settings;
    bool initialised = false;
    int device = kSilentDevice;
    std::unique_ptr<TickPlayer> player;
    bool playing = false;
    uint8_t deviceVolume = 64;
    float appliedGain = 1.0F; // the gain at the end of the last tick, for the ramp
    PlayerInfo record;        // what GetPlayerInfo hands out
    bool rowStarted = false;  // a row started since the last information call
    AudioSink sink = nullptr;
    std::vector<int16_t> scaled; // one tick of audio at the device volume
};

// The kit of the running show.
Kit kit;

// Scales a tick's audio by the device volume with a ramp across the tick, so that a
// volume step does not click.
std::span<const int16_t> ApplyDeviceVolume(std::span<const int16_t> audio, int channels) {
    const float target = static_cast<float>(kit.deviceVolume) / 64.0F;
    if (kit.appliedGain == 1.0F && target == 1.0F) {
        return audio;
    }
    kit.scaled.resize(audio.size());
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

void RenderOneTick() {
    const PlayerInfo& info = kit.player->RenderTick();
    kit.rowStarted = kit.rowStarted || info.newRowFlag != 0;
    const auto audio = ApplyDeviceVolume(kit.player->TickAudio(), kit.player->Channels());
    if (kit.sink != nullptr) {
        kit.sink(audio.data(), audio.size());
    }
}

} // namespace

void SetAudioSink(AudioSink sink) { kit.sink = sink; }

void SoundCatchUp() {
    if (!kit.playing || CurrentClockSource() == ClockSource::Device) {
        return;
    }
    const int64_t now = ClockNow();
    while (SampleTime(kit.player->NextTickStartSample()) <= now) {
        RenderOneTick();
    }
}

void SoundWaitNextTick() {
    if (!kit.playing) {
        ClockWaitRetrace();
        return;
    }
    SoundCatchUp();
    ClockWaitUntil(SampleTime(kit.player->NextTickStartSample()));
    SoundCatchUp();
}

void SoundSetDefaults() {
    kit.settings = SoundSettings{};
}

bool SoundConfigScreen() { return true; }

void SoundInit() {
    kit.initialised = true;
    kit.device = kSilentDevice;
    if (CurrentClockSource() != ClockSource::Virtual && kit.settings.device != kSilentDevice &&
        OpenSoundDevice(kit.settings.device, kit.settings.mixingRate, kit.settings.stereo)) {
        kit.device = kit.settings.device;
    }
}

int SoundCurrentDevice() { return kit.device; }
const SoundSettings& SoundCurrentSettings() { return kit.settings; }

ModuleHandle SoundLoadModule(const char* fileName) {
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
    if (module == 0 || !kit.player) {
        return;
    }
    std::string error;
    if (!kit.player->Start(kit.settings.mixingRate, kit.settings.stereo, error)) {
        FatalExit("MIDAS Error: " + error, 1);
    }
    kit.playing = true;
    kit.rowStarted = false;
    kit.appliedGain = static_cast<float>(kit.deviceVolume) / 64.0F;
    const ClockSource source =
        CurrentClockSource() == ClockSource::Virtual ? ClockSource::Virtual
        : SoundDeviceOpen()                          ? ClockSource::Device
                                                     : ClockSource::WallClock;
    ClockReset(source, kit.settings.mixingRate);
    SoundCatchUp();
}

void SoundStopModule(ModuleHandle /*module*/) {
    if (kit.playing) {
        kit.player->Stop();
        kit.playing = false;
    }
}

void SoundFreeModule(ModuleHandle /*module*/) { kit.player.reset(); }

void SoundClose() {
    SoundStopModule(1);
    CloseSoundDevice();
    kit.initialised = false;
}

void SetDeviceVolume(int /*device*/, uint8_t volume) { kit.deviceVolume = std::min<uint8_t>(volume, 64); }
uint8_t DeviceVolume() { return kit.deviceVolume; }

const PlayerInfo* GetPlayerInfo() {
    if (!kit.playing) {
        return &kit.record;
    }
    SoundCatchUp();
    kit.record = kit.player->RenderedInfo();
    kit.record.newRowFlag = kit.rowStarted ? 1 : 0;
    kit.rowStarted = false;
    return &kit.record;
}
