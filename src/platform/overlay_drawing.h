// The sync overlay in the window: drawn with SDL over the scaled picture. Internal to the
// platform's desktop backend.
#pragma once

struct SDL_Renderer;
struct SDL_Rect;

// Draws the overlay over the picture's rectangle when it is shown.
void DrawOverlay(SDL_Renderer* renderer, const SDL_Rect& picture);
