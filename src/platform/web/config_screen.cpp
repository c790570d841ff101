// The sound setup in a browser: the page's start panel. A page may sound only after the
// visitor did something, so the show waits here for the click (or Enter) that starts it;
// the panel offers what a browser can honour: sound or none, the mixing rate (the audio
// context runs at it) and stereo or mono. Esc starts with what is set, as on the desktop.
#include <emscripten.h>

#include "platform/config_screen.h"

namespace {

// How often the show looks whether the visitor has started it.
constexpr unsigned int kPollMilliseconds = 30;

// clang-format off
EM_JS(void, OfferStart, (int sound, int rate, int stereo), {
    Module.offerStart({sound: sound !== 0, rate: rate, stereo: stereo !== 0});
});
EM_JS(int, StartChosen, (), { return Module.startChoice ? 1 : 0; });
EM_JS(int, ChosenSound, (), { return Module.startChoice.sound ? 1 : 0; });
EM_JS(int, ChosenRate, (), { return Module.startChoice.rate; });
EM_JS(int, ChosenStereo, (), { return Module.startChoice.stereo ? 1 : 0; });
EM_JS(int, StartConfirmed, (), { return Module.startChoice.confirmed ? 1 : 0; });
// clang-format on

} // namespace

bool RunConfigScreen(SoundSettings& settings) {
    OfferStart(settings.device == kSilentDevice ? 0 : 1, settings.mixingRate, settings.stereo);
    while (StartChosen() == 0) {
        emscripten_sleep(kPollMilliseconds);
    }
    settings.device = ChosenSound() != 0 ? kAutoDetectDevice : kSilentDevice;
    settings.mixingRate = ChosenRate();
    settings.stereo = ChosenStereo() != 0;
    return StartConfirmed() != 0;
}
