// The bitmap font: its picture and the drawing of glyphs and words.
#pragma once

#include <cstdint>

// Rows 0 to 49 of the 320-pixel-wide font picture (16,000 bytes).
extern uint8_t* FontImage;
void AllocateFontImage();
