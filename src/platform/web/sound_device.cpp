// The sound device of a browser: Web Audio (sound.js). The page has no device thread, so
// the device is fed when the intro lets the page run: the sound kit's fill mixes ticks in
// chunks of about 23 ms, and each chunk is scheduled to play right after the one before,
// at an exact time of the audio context. The sample being heard is read from the audio
// context's clock, so the music clock follows the loudspeaker as on the desktop.
#include "platform/sound_device.h"

#include <algorithm>
#include <array>
#include <emscripten.h>

#include "platform/web/page_sound.h"

namespace {

constexpr size_t kChunkFrames = 1024;

struct PageDevice {
    bool open = false;
    int rate = 44100;
    int channels = 2;
    DeviceFill fill = nullptr;
    bool held = false;     // tests: the device asks for no samples
    int64_t handed = 0;    // sample frames scheduled since the device started
    int64_t lastHeard = 0; // what the clock was told last, so that time never runs backwards
    std::array<int16_t, kChunkFrames * 2> mixed{};
    std::array<float, kChunkFrames * 2> planar{}; // channel after channel, as Web Audio takes it
};

// The device of the running show.
PageDevice device;

// clang-format off
EM_JS(int, OpenPageSound, (int rate, int channels), {
    return WebSound.open(rate, channels) ? 1 : 0;
});
EM_JS(void, StartPageSound, (), { WebSound.start(); });
EM_JS(void, StopPageSound, (), { WebSound.stop(); });
EM_JS(void, ClosePageSound, (), { WebSound.close(); });
EM_JS(int, PageSoundWants, (), { return WebSound.framesWanted(); });
EM_JS(void, PlayPageSound, (const float* planar, int frames), {
    WebSound.play(planar, frames);
});
EM_JS(double, PageSoundHeard, (), { return WebSound.heardFrames(); });
// clang-format on

} // namespace

std::vector<std::string> ListSoundDevices() {
    return {"Web Audio"};
}

bool OpenSoundDevice(int /*device*/, int rate, bool stereo) {
    if (device.open) {
        return true;
    }
    const int channels = stereo ? 2 : 1;
    if (OpenPageSound(rate, channels) == 0) {
        return false;
    }
    device.open = true;
    device.rate = rate;
    device.channels = channels;
    device.fill = nullptr;
    device.handed = 0;
    device.lastHeard = 0;
    return true;
}

void StartSoundDevice(DeviceFill fill) {
    if (!device.open) {
        return;
    }
    device.fill = fill;
    device.handed = 0;
    device.lastHeard = 0;
    StartPageSound();
    PumpSoundDevice();
}

void PauseSoundDevice() {
    if (device.open) {
        device.fill = nullptr;
        StopPageSound();
    }
}

void CloseSoundDevice() {
    if (device.open) {
        device.fill = nullptr;
        ClosePageSound();
        device.open = false;
    }
}

bool SoundDeviceOpen() {
    return device.open;
}

int64_t DeviceHeardSample() {
    if (device.handed == 0) {
        return device.lastHeard;
    }
    // Never beyond what was scheduled: after a gap the context's clock runs on alone.
    const auto heard = static_cast<int64_t>(PageSoundHeard());
    device.lastHeard = std::clamp(heard, device.lastHeard, device.handed);
    return device.lastHeard;
}

int64_t DeviceTakenSamples() {
    return device.handed;
}

void HoldSoundDevice(bool held) {
    device.held = held;
}

void PumpSoundDevice() {
    if (!device.open || device.fill == nullptr || device.held) {
        return;
    }
    const auto channels = static_cast<size_t>(device.channels);
    for (int wanted = PageSoundWants(); wanted > 0; wanted = PageSoundWants()) {
        const size_t frames = std::min(static_cast<size_t>(wanted), kChunkFrames);
        device.fill(device.mixed.data(), frames);
        for (size_t i = 0; i < frames; ++i) {
            for (size_t c = 0; c < channels; ++c) {
                device.planar[c * frames + i] =
                    static_cast<float>(device.mixed[i * channels + c]) / 32768.0F;
            }
        }
        PlayPageSound(device.planar.data(), static_cast<int>(frames));
        device.handed += static_cast<int64_t>(frames);
    }
}
