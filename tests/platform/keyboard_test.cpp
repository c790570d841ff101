// The keyboard byte is read at every poll, as the keyboard port was: a key that reaches
// the window between two retraces is seen by the next poll, the scripted Esc holds from
// its retrace on even while the intro waits for a tick, and a new platform start forgets
// the last byte.
#include <gtest/gtest.h>

#include <SDL.h>
#include <cstdlib>

#include "platform/keyboard.h"
#include "platform/music_clock.h"
#include "platform/platform.h"
#include "platform/window.h"

namespace {

void PushKey(SDL_Scancode key, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.keysym.scancode = key;
    SDL_PushEvent(&event);
}

TEST(KeyboardByte, AKeyReachingTheWindowIsSeenWithoutARetrace) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string why;
    if (!WindowAvailable(why)) {
        unsetenv("SDL_VIDEODRIVER");
        GTEST_SKIP() << "no offscreen video driver: " << why;
    }
    PlatformOptions options;
    options.scale = 1;
    OpenWindow(options);
    ASSERT_TRUE(WindowOpen());
    PushKey(SDL_SCANCODE_ESCAPE, true);
    EXPECT_EQ(KeyboardByte(), kEscMakeCode);
    PushKey(SDL_SCANCODE_ESCAPE, false);
    EXPECT_EQ(KeyboardByte(), kEscBreakCode);
    CloseWindow();
    unsetenv("SDL_VIDEODRIVER");
}

TEST(KeyboardByte, ScriptedEscHoldsFromItsRetraceAlsoBetweenRetraces) {
    PlatformOptions options;
    options.headless = true;
    options.pressEscAt = 5;
    StartPlatform(options);
    const int rate = ClockRate();
    ClockWaitUntil(RetraceTime(5, rate) - 1); // a tick just before retrace 5
    EXPECT_EQ(KeyboardByte(), 0);
    ClockWaitUntil(RetraceTime(5, rate) + 3); // a tick just after it, no WaitRetrace
    EXPECT_EQ(KeyboardByte(), kEscMakeCode);
    StopPlatform();

    // A new start has no key pressed.
    options.pressEscAt = -1;
    StartPlatform(options);
    EXPECT_EQ(KeyboardByte(), 0);
    StopPlatform();
}

} // namespace
