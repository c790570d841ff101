// The sync overlay of the page (F1): the same lines and beat meter as the window's, from
// the state the overlay module keeps, drawn by the page (screen.js) over the picture, never
// into video memory.
#include <array>
#include <cstring>
#include <emscripten.h>

#include "platform/overlay.h"
#include "platform/web/page_overlay.h"

namespace {

struct PageOverlay {
    bool drawn = false; // the page shows an overlay now
    OverlayContent content;
    std::array<char, 4 * 97> text{}; // the lines, each ended by a newline
};

// The overlay of the running page.
PageOverlay page;

// clang-format off
EM_JS(void, DrawOverlayOnPage, (const char* text, const uint8_t* levels, int count), {
    WebScreen.overlay(UTF8ToString(text), HEAPU8.subarray(levels, levels + count));
});
EM_JS(void, ClearOverlayOnPage, (), { WebScreen.overlay(null, null); });
// clang-format on

} // namespace

void DrawPageOverlay() {
    if (!OverlayShown()) {
        if (page.drawn) {
            ClearOverlayOnPage();
            page.drawn = false;
        }
        return;
    }
    ReadOverlay(page.content);
    size_t length = 0;
    for (const auto& line : page.content.lines) {
        const size_t size = std::strlen(line.data());
        std::memcpy(page.text.data() + length, line.data(), size);
        length += size;
        page.text[length++] = '\n';
    }
    page.text[length - 1] = '\0'; // no newline after the last line
    DrawOverlayOnPage(page.text.data(), page.content.levels.data(), kOverlayHistory);
    page.drawn = true;
}
