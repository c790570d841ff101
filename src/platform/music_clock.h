// The master clock: the song's playing time. Time is counted in units of 1 / (70 * rate)
// seconds, so that retrace n (at n / 70 s) and the start of every sample are whole
// numbers. Headless, the clock is virtual and moves only when the intro waits; with the
// silent device it follows the wall clock; with a sound device, the sample being heard.
// The clock can be held (the show paused): the waits then stand still until it is let
// go or stepped on, while the player idles at 70 retraces a second of real time.
#pragma once

#include <cstdint>

enum class ClockSource { Virtual, WallClock, Device };

// Starts the clock at music time 0 with the given source. While the player runs the show
// forward to a place sought, the clock stays virtual and keeps the source for later.
void ClockReset(ClockSource source, int rate);
ClockSource CurrentClockSource();
int ClockRate();
// The music time the intro lives at: the last retrace, or a tick it waited for.
int64_t ClockNow();
// Time units per sample and per retrace.
inline int64_t SampleTime(int64_t sample) {
    return sample * 70;
}
inline int64_t RetraceTime(int64_t retrace, int rate) {
    return retrace * rate;
}
// The first sample of a retrace: the sample at or just before its start.
inline int64_t RetraceSample(int64_t retrace, int rate) {
    return retrace * rate / 70;
}

// Moves to the start of the next retrace after now, waiting for it in real time unless
// the clock is virtual. Returns the retrace's number.
uint32_t ClockWaitRetrace();
uint32_t ClockRetraceCount();
// Moves to the given time (a tick's start), waiting for it in real time unless virtual.
// Every retrace that begins on the way shows the picture as it stands.
void ClockWaitUntil(int64_t time);

// Puts the clock on its kept source from the current time on (the end of a run forward):
// real time runs on from here. With a sound device the device's sample 0 is the song's
// sample `deviceOrigin`.
void ClockGoLive(int64_t deviceOrigin);
// The source the clock goes live on.
ClockSource ClockLiveSource();
// Holds the clock at the given music time (not before now): waits that end later stand
// still. Holding again moves the held time on, never back.
void ClockHold(int64_t time);
bool ClockHeld();
int64_t ClockHeldTime();
// While held: the held time moves on to the start of the next retrace.
void ClockStepRetrace();
// Lets a held clock go: real time runs on from the held time. With a sound device the
// device's sample 0 is then the song's sample `deviceOrigin`.
void ClockRelease(int64_t deviceOrigin);

// The clock runs on as fast as the intro goes, unseen and unheard, from where it stands.
void ClockRunVirtual();

// With a sound device: when the device takes no samples for this long while the intro
// waits, it is taken for stuck. The sound stops, the line "The sound device takes no
// samples; the show goes on without sound." is printed and the clock follows the wall
// clock from the music time reached. Half a second unless set (tests set less).
inline constexpr int64_t kDeviceStallLimitMs = 500;
void ClockSetDeviceStallLimit(int64_t milliseconds);
