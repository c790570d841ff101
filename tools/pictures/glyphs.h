// Letters from the DejaVu outlines through FreeType: whole words as coverage maps for the
// title art, and single capitals for the font cells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "canvas.h"

inline constexpr const char* kBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
inline constexpr const char* kCondensedBoldFont =
    "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf";

// One rendered glyph: coverage 0..255, its ink box and where it sits against the baseline.
struct GlyphBitmap {
    int width = 0;
    int height = 0;
    int top = 0;  // rows from the top of the bitmap up to the baseline
    int left = 0; // columns from the pen position to the bitmap
    std::vector<uint8_t> coverage;
    uint8_t At(int x, int y) const { return coverage[static_cast<size_t>(y * width + x)]; }
};

// Renders one character with an em of xPixels by yPixels (a squeezed or stretched letter).
GlyphBitmap RenderGlyph(const char* fontFile, char letter, double xPixels, double yPixels);

// Lays out a word with the given em size and extra spacing, centred on centreX with its
// baseline on baselineY, into a coverage field of the given size (0..1).
Field RenderWord(const char* fontFile, const char* word, double xPixels, double yPixels,
                 double spacing, int width, int height, double centreX, double baselineY);
