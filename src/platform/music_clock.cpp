// The master clock: virtual, wall clock or device time, in 1 / (70 * rate) s units.
#include "platform/music_clock.h"

#include <algorithm>
#include <chrono>

#include "platform/console.h"
#include "platform/frame_sink.h"
#include "platform/sleep.h"
#include "platform/sound_device.h"
#include "platform/video.h"

namespace {

struct ClockState {
    ClockSource source = ClockSource::Virtual;
    int rate = 44100;
    int64_t now = 0;           // the music time the intro lives at
    uint32_t retraceCount = 0; // the retrace that now is at or after
    std::chrono::steady_clock::time_point wallStart{};
    int64_t wallOrigin = 0; // the music time at wallStart
    // How long a sound device may take no samples while the intro waits.
    int64_t deviceStallLimitMs = kDeviceStallLimitMs;
};

// The clock of the running show (trivially constructible parts only).
ClockState musicClock;

// The music time of the real world: what is heard, or what the wall clock says.
int64_t RealNow() {
    switch (musicClock.source) {
    case ClockSource::Virtual:
        return musicClock.now;
    case ClockSource::Device:
        return SampleTime(DeviceHeardSample());
    case ClockSource::WallClock:
        break;
    }
    const auto elapsed = std::chrono::steady_clock::now() - musicClock.wallStart;
    const int64_t nanoseconds =
        std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
    // nanoseconds * 70 * rate / 1e9 without overflow for days of running
    return musicClock.wallOrigin + nanoseconds / 1000 * 70 * musicClock.rate / 1000000;
}

// Watches a sound device during one wait: when it took its last samples.
struct DeviceWatch {
    int64_t taken = -1;
    std::chrono::steady_clock::time_point since{};
};

// A device asks for a buffer about every 23 ms. Half a second without a request while
// the intro waits is more than twenty missed buffers: far beyond a busy machine's
// scheduling or a sound server starting up, yet short enough that the picture only
// stumbles. Only the waits count, so a slow frame never makes a device look stuck.
bool DeviceStuck(DeviceWatch& watch) {
    const int64_t taken = DeviceTakenSamples();
    const auto now = std::chrono::steady_clock::now();
    if (taken != watch.taken) {
        watch.taken = taken;
        watch.since = now;
        return false;
    }
    return now - watch.since >= std::chrono::milliseconds(musicClock.deviceStallLimitMs);
}

// Nothing is heard any more, and waiting for the device would freeze the show: the
// sound stops and the show goes on silently on the wall clock from where it got to.
void LeaveStuckDevice() {
    const int64_t reached = std::max(musicClock.now, SampleTime(DeviceHeardSample()));
    PauseSoundDevice();
    musicClock.source = ClockSource::WallClock;
    musicClock.wallOrigin = reached;
    musicClock.wallStart = std::chrono::steady_clock::now();
    ConsoleLine("The sound device takes no samples; the show goes on without sound.");
}

void SleepUntil(int64_t time) {
    DeviceWatch watch;
    for (;;) {
        if (musicClock.source == ClockSource::Device && DeviceStuck(watch)) {
            LeaveStuckDevice();
        }
        const int64_t real = RealNow();
        if (real >= time) {
            return;
        }
        const int64_t units = time - real;
        const int64_t micros = units * 1000000 / (70 * int64_t{musicClock.rate});
        SleepMicroseconds(std::clamp<int64_t>(micros, 50, 2000));
    }
}

} // namespace

void ClockReset(ClockSource source, int rate) {
    musicClock.source = source;
    musicClock.rate = rate > 0 ? rate : 44100;
    musicClock.now = 0;
    musicClock.retraceCount = 0;
    musicClock.wallStart = std::chrono::steady_clock::now();
    musicClock.wallOrigin = 0;
}

void ClockSetDeviceStallLimit(int64_t milliseconds) {
    musicClock.deviceStallLimitMs = milliseconds;
}

ClockSource CurrentClockSource() {
    return musicClock.source;
}
int ClockRate() {
    return musicClock.rate;
}
int64_t ClockNow() {
    return musicClock.now;
}
uint32_t ClockRetraceCount() {
    return musicClock.retraceCount;
}

uint32_t ClockWaitRetrace() {
    int64_t base = musicClock.now;
    if (musicClock.source != ClockSource::Virtual) {
        // A frame that took longer than a retrace misses the retraces it overran.
        base = std::max(base, RealNow());
    }
    const int64_t next = base / musicClock.rate + 1;
    const int64_t target = RetraceTime(next, musicClock.rate);
    if (musicClock.source != ClockSource::Virtual) {
        SleepUntil(target);
    }
    musicClock.now = target;
    musicClock.retraceCount = static_cast<uint32_t>(next);
    return musicClock.retraceCount;
}

void ClockWaitUntil(int64_t time) {
    if (time <= musicClock.now) {
        return;
    }
    if (musicClock.source != ClockSource::Virtual) {
        SleepUntil(time);
    }
    // The retraces passed while waiting showed the picture as it stands.
    const auto passedTo = static_cast<uint32_t>(time / musicClock.rate);
    for (uint32_t retrace = musicClock.retraceCount; retrace < passedTo; ++retrace) {
        DeliverFrame(retrace, VideoMemory(), ColourTable());
    }
    musicClock.now = time;
    musicClock.retraceCount = passedTo;
}
