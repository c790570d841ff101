// The picture in a browser page: the 320 x 200 screen through the colour table into the
// page's canvas (screen.js shows it at 4:3, blown up by whole steps and then smoothed, as
// the window does), and the page's keys as the bytes a PC keyboard sends. Fullscreen is
// the page's own (a button, double-click, F11 or Alt+Enter), so no key of it reaches the
// show; F1 shows the sync overlay. The player's keys (Space, the arrows, PgUp, PgDn, Home)
// and the page's timeline pause, step and seek, as in the window.
#include <array>
#include <cstring>
#include <emscripten.h>

#include "platform/overlay.h"
#include "platform/player.h"
#include "platform/web/page_overlay.h"
#include "platform/web/page_picture.h"
#include "platform/window.h"

namespace {

// What the page's key queue hands over besides keyboard bytes: F1, and the player's keys
// as kPlayerKeys + PlayerKey.
constexpr int kToggleOverlay = 256;
constexpr int kPlayerKeys = 512;
constexpr int kEscMake = 0x01;

struct PageWindow {
    bool open = false;
    std::array<uint32_t, kScreenWidth * kScreenHeight> pixels{}; // RGBA bytes, as canvases take
    // What the page shows: a retrace whose picture and colours are the same puts nothing.
    bool shown = false;
    std::array<uint8_t, kScreenBytes> shownPixels{};
    ColourTableBytes shownColours{};
};

// The picture of the running show.
PageWindow page;

// clang-format off
EM_JS(int, PageHasScreen, (), { return WebScreen.available() ? 1 : 0; });
EM_JS(void, ShowPageScreen, (int shown), { WebScreen.show(shown !== 0); });
// A null picture: the retrace shows the picture the page has.
EM_JS(void, PutPagePicture, (const uint32_t* rgba, uint32_t retrace, int paused), {
    WebScreen.put(rgba, retrace, paused !== 0);
});
EM_JS(int, NextPageKey, (), { return WebScreen.nextKey(); });
// clang-format on

} // namespace

bool WindowAvailable(std::string& why) {
    if (PageHasScreen() != 0) {
        return true;
    }
    why = "the page has no canvas for the picture";
    return false;
}

void OpenWindow(const PlatformOptions& /*options*/) {
    if (page.open) {
        return;
    }
    page.pixels.fill(0xFF000000U);
    page.shown = false;
    ShowPageScreen(1);
    page.open = true;
}

void CloseWindow() {
    if (page.open) {
        ShowPageScreen(0);
        page.open = false;
    }
}

bool WindowOpen() {
    return page.open;
}

void PresentWindow(const uint8_t* pixels, const ColourTableBytes& colours) {
    if (!page.open) {
        return;
    }
    OverlayNoteRetrace();
    DrawPageOverlay();
    if (page.shown && page.shownColours == colours &&
        std::memcmp(page.shownPixels.data(), pixels, kScreenBytes) == 0) {
        PutPagePicture(nullptr, RetraceCount(), PlayerPaused() ? 1 : 0);
        return;
    }
    page.shown = true;
    page.shownColours = colours;
    std::memcpy(page.shownPixels.data(), pixels, kScreenBytes);
    FrameToRgba(pixels, colours, page.pixels.data());
    PutPagePicture(page.pixels.data(), RetraceCount(), PlayerPaused() ? 1 : 0);
}

void PumpWindowEvents(uint8_t& keyboardByte) {
    keyboardByte = 0;
    for (int key = NextPageKey(); key >= 0; key = NextPageKey()) {
        if (key == kToggleOverlay) {
            ToggleOverlay();
        } else if (key >= kPlayerKeys) {
            PlayerKeyDown(static_cast<PlayerKey>(key - kPlayerKeys));
        } else {
            keyboardByte = static_cast<uint8_t>(key);
            if (key == kEscMake) {
                PlayerKeyDown(PlayerKey::Esc); // it also ends a pause
            }
        }
    }
}

// The page's timeline was clicked: the show goes to that retrace.
extern "C" EMSCRIPTEN_KEEPALIVE void PageSeekTo(uint32_t retrace) {
    PlayerSeekTo(retrace);
}
