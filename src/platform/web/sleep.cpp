// The intro's short sleeps in a browser: the page runs meanwhile. Before the intro lets go
// of the page, the sound device is topped up, so that the sound never waits for a frame.
#include "platform/sleep.h"

#include <emscripten.h>

#include "platform/web/page_sound.h"

void SleepMicroseconds(int64_t micros) {
    PumpSoundDevice();
    // The page's timers count whole milliseconds; a shorter sleep still hands the page a
    // turn, and the clock's loop asks again.
    emscripten_sleep(static_cast<unsigned int>(micros / 1000));
}
