// The bitmap font: 26 upper-case letters, 29 rows high, cut from the font picture at
// start-up, and the drawing of glyphs and words straight into video memory. Colour 0
// of a glyph is transparent; nothing is clipped, and offsets wrap inside the 64 KiB
// video window.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "screen/pages.h"

// Rows 0 to 49 of the 320-pixel-wide font picture (16,000 bytes).
extern uint8_t* FontImage;
void AllocateFontImage();

inline constexpr int16_t kGlyphRows = 29;
// The advance of every character below "A" (space, digits, punctuation): an empty cell.
inline constexpr int16_t kEmptyCellWidth = 11;

// Entry k is the first font column of letter "A" + k, entry k + 1 one past its last;
// every letter is 11 columns wide except I (5), M and W (17).
inline constexpr std::array<uint16_t, 27> GlyphColumns = {
    0,   11,  22,  33,  44,  55,  66,  77,  88,  93,  104, 115, 126, 143,
    154, 165, 176, 187, 198, 209, 220, 231, 242, 259, 270, 281, 292};

// Draws one letter ("A" to "Z") with its top-left corner at (x, y).
void DrawGlyph(int16_t x, int16_t y, char letter);
// Draws the text rightwards from (x, y) and returns its advance width.
int16_t DrawText(int16_t x, int16_t y, std::string_view text);
// The advance width of one character, as DrawText adds it.
int16_t CharacterWidth(char character);

// Sets all three components of the text colours 253, 254 and 255 of the palette.
void SetTextColours(PaletteBytes& palette, uint8_t dark, uint8_t middle, uint8_t light);
