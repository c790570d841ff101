// The master clock: the song's playing time. Time is counted in units of 1 / (70 * rate)
// seconds, so that retrace n (at n / 70 s) and the start of every sample are whole
// numbers. Headless, the clock is virtual and moves only when the intro waits; with the
// silent device it follows the wall clock; with a sound device, the sample being heard.
#pragma once

#include <cstdint>

enum class ClockSource { Virtual, WallClock, Device };

void ClockReset(ClockSource source, int rate);
ClockSource CurrentClockSource();
int ClockRate();
// The music time the intro lives at: the last retrace, or a tick it waited for.
int64_t ClockNow();
// Time units per sample and per retrace.
inline int64_t SampleTime(int64_t sample) { return sample * 70; }
inline int64_t RetraceTime(int64_t retrace, int rate) { return retrace * rate; }

// Moves to the start of the next retrace after now, waiting for it in real time unless
// the clock is virtual. Returns the retrace's number.
uint32_t ClockWaitRetrace();
uint32_t ClockRetraceCount();
// Moves to the given time (a tick's start), waiting for it in real time unless virtual.
void ClockWaitUntil(int64_t time);

// With a sound device: when the device takes no samples for this long while the intro
// waits, it is taken for stuck. The sound stops, the line "The sound device takes no
// samples; the show goes on without sound." is printed and the clock follows the wall
// clock from the music time reached. Half a second unless set (tests set less).
inline constexpr int64_t kDeviceStallLimitMs = 500;
void ClockSetDeviceStallLimit(int64_t milliseconds);
