// The sync overlay of the page (F1): the same lines and beat meter as the window's, kept
// here and drawn by the page (screen.js) over the picture, never into video memory.
#include "platform/overlay.h"

#include <array>
#include <cstdio>
#include <emscripten.h>

#include "platform/player_info.h"
#include "platform/sound_kit.h"
#include "platform/web/page_overlay.h"

namespace {

constexpr int kHistory = 140;   // two seconds of retraces
constexpr int kSyncChannel = 7; // the eighth channel carries the beats

struct OverlayState {
    bool shown = false;
    bool drawn = false; // the page shows an overlay now
    const char* scene = "start-up";
    std::array<uint8_t, kHistory> levels{};  // the beat level per retrace, a ring
    int next = 0;                            // where the next level goes
    std::array<uint8_t, kHistory> ordered{}; // the ring oldest first, for the page
    std::array<char, 256> text{};
};

// The overlay of the running page.
OverlayState overlay;

// clang-format off
EM_JS(void, DrawOverlayOnPage, (const char* text, const uint8_t* levels, int count), {
    WebScreen.overlay(UTF8ToString(text), HEAPU8.subarray(levels, levels + count));
});
EM_JS(void, ClearOverlayOnPage, (), { WebScreen.overlay(null, null); });
// clang-format on

} // namespace

void SetOverlayScene(const char* name) {
    overlay.scene = name;
}
void ToggleOverlay() {
    overlay.shown = !overlay.shown;
}
bool OverlayShown() {
    return overlay.shown;
}

void OverlayNoteRetrace() {
    const PlayerInfo& info = LastPlayerInfo();
    const uint8_t level =
        info.channelCount > kSyncChannel ? info.channels[kSyncChannel].volumeBar : uint8_t{0};
    overlay.levels[static_cast<size_t>(overlay.next)] = level;
    overlay.next = (overlay.next + 1) % kHistory;
}

void DrawPageOverlay() {
    if (!overlay.shown) {
        if (overlay.drawn) {
            ClearOverlayOnPage();
            overlay.drawn = false;
        }
        return;
    }
    const PlayerInfo& info = LastPlayerInfo();
    for (int i = 0; i < kHistory; ++i) {
        overlay.ordered[static_cast<size_t>(i)] =
            overlay.levels[static_cast<size_t>((overlay.next + i) % kHistory)];
    }
    std::snprintf(overlay.text.data(), overlay.text.size(),
                  "SCENE %s\nPOS %02u  ROW %02u  TICK %u\nTEMPO %u  SPEED %u  LOOP %u\nBEAT %u",
                  overlay.scene, info.position, info.row, info.tickInRow, info.tempo, info.speed,
                  info.loopCount, overlay.ordered[kHistory - 1]);
    DrawOverlayOnPage(overlay.text.data(), overlay.ordered.data(), kHistory);
    overlay.drawn = true;
}
