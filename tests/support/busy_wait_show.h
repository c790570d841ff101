// A short show on the virtual clock for the tests of what a run writes (recordings,
// screenshots, frame hashes): at each retrace the screen is filled with the retrace's
// number as colour index; from one retrace on, a busy wait for the song's ticks passes
// retraces without WaitRetrace, as the intro's waits for a row do.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace fixture {

struct BusyWaitShowRun {
    uint32_t retraces = 0; // the retrace count at the end
    uint32_t resumed = 0;  // the first retrace drawn after the busy wait
};

// Plays the song with the options until the retrace count reaches retraces, under the
// colour table; at retrace waitAt the screen shows colour 200 and a busy wait lets four
// retraces (or a few more) pass. Expects the platform to stop with exit code 0.
BusyWaitShowRun RunBusyWaitShow(const PlatformOptions& options, const std::string& song,
                                const std::array<uint8_t, 768>& palette, uint32_t retraces,
                                uint32_t waitAt);

} // namespace fixture
