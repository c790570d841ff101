// SDL's audio output. The device thread asks the sound kit for samples; this module
// counts what it handed over and estimates the sample now being heard, so that the
// music clock follows the loudspeaker rather than the mixer.
#include "platform/sound_device.h"

#include <SDL.h>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {

struct DeviceState {
    bool audioReady = false; // SDL's audio subsystem is up
    SDL_AudioDeviceID id = 0;
    int rate = 44100;
    int channels = 2;
    int64_t bufferFrames = 1024; // one buffer of the device, in sample frames
    DeviceFill fill = nullptr;
    bool held = false; // tests: the device is kept from asking for samples
    // Written by the device thread, read by the clock.
    std::mutex lock;
    int64_t handed = 0;           // sample frames handed to the device so far
    uint64_t handedAtCounter = 0; // performance counter at the last hand-over
    // The clock's side: what it last reported, so that time never runs backwards.
    int64_t lastHeard = 0;
};

// The device of the running show.
DeviceState& Device() {
    static DeviceState state;
    return state;
}

// While SDL probes the sound system, the libraries under it (ALSA above all) print
// their complaints about missing cards to standard error; the intro says nothing and
// plays silently instead, so they are kept off the terminal.
class QuietErrors {
  public:
    QuietErrors() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && nowhere >= 0) {
            dup2(nowhere, STDERR_FILENO);
        }
        if (nowhere >= 0) {
            close(nowhere);
        }
    }
    ~QuietErrors() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
    }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

  private:
    int saved_ = -1;
};

bool StartAudio() {
    DeviceState& d = Device();
    const QuietErrors quiet;
    if (!d.audioReady && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        d.audioReady = true;
    }
    return d.audioReady;
}

void FillFromKit(void* /*userdata*/, Uint8* stream, int length) {
    DeviceState& d = Device();
    const size_t frames = static_cast<size_t>(length) / (sizeof(int16_t) * d.channels);
    auto* out = reinterpret_cast<int16_t*>(stream);
    if (d.fill != nullptr) {
        d.fill(out, frames);
    } else {
        std::fill(out, out + frames * d.channels, int16_t{0});
    }
    const uint64_t counter = SDL_GetPerformanceCounter();
    const std::lock_guard<std::mutex> guard(d.lock);
    d.handed += static_cast<int64_t>(frames);
    d.handedAtCounter = counter;
}

// A device buffer of about 23 ms at any rate, a power of two.
Uint16 BufferFramesFor(int rate) {
    Uint16 frames = 256;
    while (frames < 4096 && frames * 43 < rate) {
        frames = static_cast<Uint16>(frames * 2);
    }
    return frames;
}

} // namespace

std::vector<std::string> ListSoundDevices() {
    std::vector<std::string> names;
    if (!StartAudio()) {
        return names;
    }
    const QuietErrors quiet;
    const int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 0);
        names.emplace_back(name != nullptr ? name : "(unnamed device)");
    }
    return names;
}

bool OpenSoundDevice(int device, int rate, bool stereo) {
    DeviceState& d = Device();
    if (d.id != 0 || !StartAudio()) {
        return d.id != 0;
    }
    const char* name = nullptr;
    if (device >= 0) {
        name = SDL_GetAudioDeviceName(device, 0);
        if (name == nullptr) {
            return false;
        }
    }
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(stereo ? 2 : 1);
    want.samples = BufferFramesFor(rate);
    want.callback = FillFromKit;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware takes.
    {
        const QuietErrors quiet;
        d.id = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
    }
    if (d.id == 0) {
        return false;
    }
    d.rate = rate;
    d.channels = want.channels;
    d.bufferFrames = have.samples > 0 ? have.samples : want.samples;
    d.fill = nullptr;
    d.handed = 0;
    d.handedAtCounter = 0;
    d.lastHeard = 0;
    return true;
}

void StartSoundDevice(DeviceFill fill) {
    DeviceState& d = Device();
    if (d.id == 0) {
        return;
    }
    SDL_LockAudioDevice(d.id);
    d.fill = fill;
    {
        const std::lock_guard<std::mutex> guard(d.lock);
        d.handed = 0;
        d.handedAtCounter = 0;
    }
    d.lastHeard = 0;
    SDL_UnlockAudioDevice(d.id);
    if (!d.held) {
        SDL_PauseAudioDevice(d.id, 0);
    }
}

void PauseSoundDevice() {
    DeviceState& d = Device();
    if (d.id != 0) {
        // Pausing takes the device's lock: the callback is not running afterwards.
        SDL_PauseAudioDevice(d.id, 1);
        SDL_LockAudioDevice(d.id);
        d.fill = nullptr;
        SDL_UnlockAudioDevice(d.id);
    }
}

void CloseSoundDevice() {
    DeviceState& d = Device();
    if (d.id != 0) {
        SDL_CloseAudioDevice(d.id);
        d.id = 0;
        d.fill = nullptr;
    }
    if (d.audioReady) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        d.audioReady = false;
    }
}

bool SoundDeviceOpen() {
    return Device().id != 0;
}

int64_t DeviceHeardSample() {
    DeviceState& d = Device();
    int64_t handed = 0;
    uint64_t at = 0;
    {
        const std::lock_guard<std::mutex> guard(d.lock);
        handed = d.handed;
        at = d.handedAtCounter;
    }
    if (handed == 0) {
        return d.lastHeard;
    }
    // When the device asks for a buffer, about one buffer is still queued in front of
    // the one just handed over; between requests the sound moves on at the rate.
    const uint64_t elapsed = SDL_GetPerformanceCounter() - at;
    const int64_t sinceHandOver = static_cast<int64_t>(elapsed * static_cast<uint64_t>(d.rate) /
                                                       SDL_GetPerformanceFrequency());
    int64_t heard = handed - 2 * d.bufferFrames + sinceHandOver;
    heard = std::min(heard, handed - d.bufferFrames);
    heard = std::max(heard, d.lastHeard);
    d.lastHeard = heard;
    return heard;
}

int64_t DeviceTakenSamples() {
    DeviceState& d = Device();
    const std::lock_guard<std::mutex> guard(d.lock);
    return d.handed;
}

void HoldSoundDevice(bool held) {
    DeviceState& d = Device();
    d.held = held;
    if (held && d.id != 0) {
        // A paused device's thread no longer calls for samples.
        SDL_PauseAudioDevice(d.id, 1);
    }
}
