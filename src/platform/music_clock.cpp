// The master clock: virtual, wall clock or device time, in 1 / (70 * rate) s units.
#include "platform/music_clock.h"

#include <algorithm>
#include <chrono>

#include "platform/console.h"
#include "platform/player.h"
#include "platform/sleep.h"
#include "platform/sound_device.h"

namespace {

struct ClockState {
    ClockSource source = ClockSource::Virtual;
    ClockSource liveSource = ClockSource::Virtual; // the source once the run forward ends
    int rate = 44100;
    int64_t now = 0;           // the music time the intro lives at
    uint32_t retraceCount = 0; // the retrace that now is at or after
    std::chrono::steady_clock::time_point wallStart{};
    int64_t wallOrigin = 0;   // the music time at wallStart
    int64_t deviceOrigin = 0; // the song's sample that the device played first
    bool held = false;
    int64_t heldTime = 0; // the music time the clock stands at while held
    // How long a sound device may take no samples while the intro waits.
    int64_t deviceStallLimitMs = kDeviceStallLimitMs;
};

// The clock of the running show (trivially constructible parts only).
ClockState musicClock;

// The music time of the real world: what is heard, or what the wall clock says.
int64_t RealNow() {
    if (musicClock.held) {
        return musicClock.heldTime;
    }
    switch (musicClock.source) {
    case ClockSource::Virtual:
        return musicClock.now;
    case ClockSource::Device:
        return SampleTime(musicClock.deviceOrigin + DeviceHeardSample());
    case ClockSource::WallClock:
        break;
    }
    const auto elapsed = std::chrono::steady_clock::now() - musicClock.wallStart;
    const int64_t nanoseconds =
        std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
    // nanoseconds * 70 * rate / 1e9 without overflow for days of running
    return musicClock.wallOrigin + nanoseconds / 1000 * 70 * musicClock.rate / 1000000;
}

void StartWallClockAt(int64_t time) {
    musicClock.wallOrigin = time;
    musicClock.wallStart = std::chrono::steady_clock::now();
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
    const int64_t reached =
        std::max(musicClock.now, SampleTime(musicClock.deviceOrigin + DeviceHeardSample()));
    PauseSoundDevice();
    musicClock.source = ClockSource::WallClock;
    musicClock.liveSource = ClockSource::WallClock;
    StartWallClockAt(reached);
    ConsoleLine("The sound device takes no samples; the show goes on without sound.");
}

// Waits until the music time reaches the given time. While the clock is held the player
// idles a retrace at a time, and may let the clock go or step it on meanwhile.
void WaitForTime(int64_t time) {
    DeviceWatch watch;
    for (;;) {
        if (musicClock.held) {
            if (musicClock.heldTime >= time) {
                return;
            }
            PlayerIdle();
            watch = DeviceWatch{};
            continue;
        }
        if (musicClock.source == ClockSource::Virtual) {
            return;
        }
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

// Moves the music time on to the target (after now), one retrace at a time: the frame
// of a retrace is complete when a wait passes its end, and every retrace that begins
// is announced to the player.
void AdvanceTo(int64_t target) {
    for (;;) {
        const int64_t boundary = RetraceTime(int64_t{musicClock.retraceCount} + 1, musicClock.rate);
        if (target < boundary) {
            WaitForTime(target);
            musicClock.now = target;
            return;
        }
        PlayerFrameComplete(musicClock.retraceCount);
        WaitForTime(boundary);
        musicClock.now = boundary;
        ++musicClock.retraceCount;
        PlayerRetraceBegins(musicClock.retraceCount);
        if (target == boundary) {
            return;
        }
    }
}

} // namespace

void ClockReset(ClockSource source, int rate) {
    musicClock.liveSource = source;
    musicClock.source = PlayerRunningForward() ? ClockSource::Virtual : source;
    musicClock.rate = rate > 0 ? rate : 44100;
    musicClock.now = 0;
    musicClock.retraceCount = 0;
    musicClock.held = false;
    musicClock.heldTime = 0;
    musicClock.deviceOrigin = 0;
    StartWallClockAt(0);
}

void ClockSetDeviceStallLimit(int64_t milliseconds) {
    musicClock.deviceStallLimitMs = milliseconds;
}

ClockSource CurrentClockSource() {
    return musicClock.source;
}
ClockSource ClockLiveSource() {
    return musicClock.liveSource;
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
    if (musicClock.source != ClockSource::Virtual || musicClock.held) {
        // A frame that took longer than a retrace passes the retraces it overran.
        base = std::max(base, RealNow());
    }
    AdvanceTo(RetraceTime(base / musicClock.rate + 1, musicClock.rate));
    return musicClock.retraceCount;
}

void ClockWaitUntil(int64_t time) {
    if (time > musicClock.now) {
        AdvanceTo(time);
    }
}

void ClockGoLive(int64_t deviceOrigin) {
    musicClock.source = musicClock.liveSource;
    musicClock.deviceOrigin = deviceOrigin;
    StartWallClockAt(musicClock.now);
}

void ClockHold(int64_t time) {
    const int64_t at = std::max({time, musicClock.now, musicClock.held ? musicClock.heldTime : 0});
    musicClock.held = true;
    musicClock.heldTime = at;
}

bool ClockHeld() {
    return musicClock.held;
}

int64_t ClockHeldTime() {
    return musicClock.held ? musicClock.heldTime : musicClock.now;
}

void ClockStepRetrace() {
    if (musicClock.held) {
        musicClock.heldTime =
            RetraceTime(musicClock.heldTime / musicClock.rate + 1, musicClock.rate);
    }
}

void ClockRelease(int64_t deviceOrigin) {
    if (!musicClock.held) {
        return;
    }
    musicClock.held = false;
    musicClock.deviceOrigin = deviceOrigin;
    StartWallClockAt(musicClock.heldTime);
}

void ClockRunVirtual() {
    musicClock.held = false;
    musicClock.source = ClockSource::Virtual;
}
