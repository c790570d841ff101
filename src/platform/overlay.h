// The sync overlay (F1): the scene, where the show and the song are, and a meter of the
// beat level with its last two seconds. This module keeps what the overlay shows; the
// window and the page draw it over the picture, never into video memory. Internal to the
// platform, apart from the scene's name.
#pragma once

#include <array>
#include <cstdint>

// The scene now playing, as the overlay names it (a string that lives for ever).
void SetOverlayScene(const char* name);
void ToggleOverlay();
bool OverlayShown();
// Notes the record of the latest poll for the meter's history; once per retrace.
void OverlayNoteRetrace();

constexpr int kOverlayHistory = 140; // two seconds of retraces
// What the overlay shows now: four lines (the scene and the retrace, or the retrace the
// show is paused at; position, row and tick; tempo, speed and loop; the beat level) and
// the beat levels of the last two seconds.
struct OverlayContent {
    std::array<std::array<char, 96>, 4> lines{};
    std::array<uint8_t, kOverlayHistory> levels{}; // oldest first
    uint8_t latest = 0;                            // the newest level, the last line's
};
void ReadOverlay(OverlayContent& content);
