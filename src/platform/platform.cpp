// Platform start and stop: backends chosen from the options.
#include "platform/platform.h"

#include <algorithm>

#include "platform/capture.h"
#include "platform/console.h"
#include "platform/frame_hashes.h"
#include "platform/keyboard.h"
#include "platform/music_clock.h"
#include "platform/player.h"
#include "platform/program_end.h"
#include "platform/sound_kit.h"
#include "platform/video.h"
#include "platform/window.h"

namespace {

// The options of the run, set once at start.
PlatformOptions& Options() {
    // Function-local static, so the options exist before StartPlatform copies into them;
    // CurrentPlatformOptions hands out this same object.
    static PlatformOptions stored;
    return stored;
}

// Before a fatal message: the sound stops and the screen returns to text mode.
void FatalCleanup() {
    SoundClose();
    SetVideoMode(kTextMode);
}

} // namespace

const PlatformOptions& CurrentPlatformOptions() {
    return Options();
}

void StartPlatform(const PlatformOptions& wanted) {
    PlatformOptions& stored = Options();
    stored = wanted;
    // Recording, screenshots or frame hashes force headless, which skips the display check and
    // puts the clock on its virtual source.
    if (!stored.recordPath.empty() || !stored.screenshotAt.empty() ||
        !stored.frameHashesPath.empty()) {
        stored.headless = true;
    }
    SetFatalCleanup(FatalCleanup);
    ResetKeyboard();
    if (!stored.headless) {
        std::string why;
        if (!WindowAvailable(why)) {
            ConsoleLine("No display: " + why + ". Run with --headless to play without a window.");
            EndProgram(1);
        }
    }
    // The copy leaves the stored script untouched; Esc is appended after it, and StartPlayer sorts
    // by retrace.
    std::vector<ScriptedPress> presses = stored.presses;
    if (stored.pressEscAt >= 0) {
        // A large pressEscAt such as 5000000000 is clamped to UINT32_MAX.
        presses.push_back(ScriptedPress{PlayerKey::Esc, static_cast<uint32_t>(std::min<int64_t>(
                                                            stored.pressEscAt, UINT32_MAX))});
    }
    StartPlayer(stored.startAt, std::move(presses), stored.headless);
    ClockReset(stored.headless ? ClockSource::Virtual : ClockSource::WallClock, 44100);
    StartCapture(stored);
    if (!stored.frameHashesPath.empty()) {
        StartFrameHashes(stored.frameHashesPath);
    }
}

int StopPlatform(int exitCode) {
    // Both finishers run before the decision, so capture and frame hashes are each closed even if
    // one fails.
    const int captured = FinishCapture(exitCode);
    const int hashed = FinishFrameHashes(exitCode);
    SoundClose();
    CloseWindow();
    // With exitCode 0, a failed capture returning 1 wins; otherwise the frame hashes' result is
    // returned.
    return captured != exitCode ? captured : hashed;
}
