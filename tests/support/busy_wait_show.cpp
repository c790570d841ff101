/*
 * Plays the song and draws on the virtual clock until the retrace count reaches retraces. Each
 * pass fills the screen with the low byte of the retrace number, then waits for a retrace. At
 * waitAt the pass instead fills colour 200 and spins on song ticks until waitAt + 4, so those
 * retraces pass without a WaitRetrace. Teardown undoes the setup in reverse order.
 */
#include "support/busy_wait_show.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/sound_device.h"
#include "platform/sound_kit.h"
#include "platform/video.h"

namespace fixture {

BusyWaitShowRun RunBusyWaitShow(const PlatformOptions& options, const std::string& song,
                                const std::array<uint8_t, 768>& palette, uint32_t retraces,
                                uint32_t waitAt) {
    StartPlatform(options);
    SoundSetDefaults();
    SoundInit();
    const ModuleHandle module = SoundLoadModule(song.c_str());
    SoundPlayModule(module, 0);
    SetVideoMode(kGraphicsMode);
    WriteColourTable(palette.data());
    BusyWaitShowRun run;
    while (RetraceCount() < retraces) {
        const uint32_t retrace = RetraceCount();
        if (retrace == waitAt) {
            std::fill_n(VideoMemory(), kScreenBytes, uint8_t{200});
            while (RetraceCount() < waitAt + 4) {
                SoundWaitNextTick();
            }
            run.resumed = RetraceCount();
            continue;
        }
        // The cast keeps the low byte, so retrace 300 draws colour 44.
        std::fill_n(VideoMemory(), kScreenBytes, static_cast<uint8_t>(retrace));
        WaitRetrace();
    }
    run.retraces = RetraceCount();
    SoundStopModule(module);
    SoundFreeModule(module);
    SoundClose();
    SetVideoMode(kTextMode);
    EXPECT_EQ(StopPlatform(0), 0);
    return run;
}

} // namespace fixture
