// The sync overlay of the window (F1): the scene, where the song is and a meter of the
// beat level with its last two seconds, drawn over the scaled picture and never into
// video memory. Internal to the platform, apart from the scene's name.
#pragma once

#include <cstdint>

struct SDL_Renderer;
struct SDL_Rect;

// The scene now playing, as the overlay names it (a string that lives for ever).
void SetOverlayScene(const char* name);
void ToggleOverlay();
bool OverlayShown();
// Notes the record of the latest poll for the meter's history; once per retrace.
void OverlayNoteRetrace();
// Draws the overlay over the picture's rectangle when it is shown.
void DrawOverlay(SDL_Renderer* renderer, const SDL_Rect& picture);
