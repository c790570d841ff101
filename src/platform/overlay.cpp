// The sync overlay's state: the scene's name, whether it is shown, and a fixed ring of beat
// levels; nothing is allocated.
#include "platform/overlay.h"

#include <cstdio>

#include "platform/player.h"
#include "platform/player_info.h"
#include "platform/sound_kit.h"
#include "platform/video.h"

namespace {

constexpr int kSyncChannel = 7; // the eighth channel carries the beats

struct OverlayState {
    bool shown = false;
    const char* scene = "start-up";
    std::array<uint8_t, kOverlayHistory> levels{}; // the beat level per retrace, a ring
    int next = 0;                                  // where the next level goes
};

// The overlay of the running show.
OverlayState overlay;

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
    overlay.next = (overlay.next + 1) % kOverlayHistory;
}

void ReadOverlay(OverlayContent& content) {
    const PlayerInfo& info = LastPlayerInfo();
    for (int i = 0; i < kOverlayHistory; ++i) {
        content.levels[static_cast<size_t>(i)] =
            overlay.levels[static_cast<size_t>((overlay.next + i) % kOverlayHistory)];
    }
    content.latest = content.levels[kOverlayHistory - 1];
    auto& lines = content.lines;
    std::snprintf(lines[0].data(), lines[0].size(), "SCENE %s  %s %u", overlay.scene,
                  PlayerPaused() ? "PAUSED AT RETRACE" : "RETRACE", RetraceCount());
    std::snprintf(lines[1].data(), lines[1].size(), "POS %02u  ROW %02u  TICK %u", info.position,
                  info.row, info.tickInRow);
    std::snprintf(lines[2].data(), lines[2].size(), "TEMPO %u  SPEED %u  LOOP %u", info.tempo,
                  info.speed, info.loopCount);
    std::snprintf(lines[3].data(), lines[3].size(), "BEAT %u", content.latest);
}
