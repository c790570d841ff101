// A font picture for tests: every glyph column gets a pattern of the three text
// colours with transparent holes; rows below the glyphs and columns right of "Z" hold
// colours no glyph may show, so reading past a glyph's cell is seen.
#pragma once

#include <cstdint>

inline constexpr uint8_t kFontOutsideRowsColour = 1;
inline constexpr uint8_t kFontOutsideColumnsColour = 2;

// The pixel the test font holds at (column, row), row 0 to 49.
uint8_t TestFontPixel(int column, int row);
// Allocates FontImage if needed and fills it with the test font.
void FillTestFont();
