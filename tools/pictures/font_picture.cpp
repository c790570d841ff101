// The font picture: bold capitals in their cells in rows 0..28, shaded in the three text
// colours with a dark rim so that they read on a picture and on black; below them a
// plasma of its own.
#include <algorithm>
#include <cmath>

#include "glyphs.h"
#include "pictures.h"

namespace {

constexpr int kFontWidth = 320;
constexpr int kFontHeight = 100;
constexpr double kCapHeight = 22;  // rows of ink of a capital
constexpr int kBaseline = 25;      // first row below the ink of a capital
constexpr int kInkThreshold = 140; // coverage from which a pixel is ink

struct LetterMask {
    int width = 0;
    std::vector<uint8_t> ink; // kGlyphRows rows of width columns, 1 where the letter is
    bool At(int x, int y) const {
        return x >= 0 && x < width && y >= 0 && y < kGlyphRows &&
               ink[static_cast<size_t>(y * width + x)] != 0;
    }
};

int InkWidth(const GlyphBitmap& glyph) {
    int left = glyph.width;
    int right = -1;
    for (int y = 0; y < glyph.height; ++y) {
        for (int x = 0; x < glyph.width; ++x) {
            if (glyph.At(x, y) >= kInkThreshold) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return right - left + 1;
}

// Renders the letter as large as fits in a cell, leaving one column for the rim on each
// side: the em is narrowed step by step until the ink is no wider than allowed.
LetterMask RenderLetter(char letter, int cellWidth) {
    const double em = kCapHeight / 0.729;
    const int allowed = cellWidth - 2;
    double xEm = em * 0.82;
    GlyphBitmap glyph = RenderGlyph(kCondensedBoldFont, letter, xEm, em);
    while (InkWidth(glyph) > allowed && xEm > 4) {
        xEm -= 0.25;
        glyph = RenderGlyph(kCondensedBoldFont, letter, xEm, em);
    }
    int left = glyph.width;
    int right = -1;
    for (int y = 0; y < glyph.height; ++y) {
        for (int x = 0; x < glyph.width; ++x) {
            if (glyph.At(x, y) >= kInkThreshold) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    LetterMask mask;
    mask.width = cellWidth;
    mask.ink.assign(static_cast<size_t>(cellWidth * kGlyphRows), 0);
    const int inkWidth = right - left + 1;
    const int x0 = (cellWidth - inkWidth) / 2 - left;
    const int y0 = kBaseline - glyph.top;
    for (int y = 0; y < glyph.height; ++y) {
        for (int x = 0; x < glyph.width; ++x) {
            const int cx = x0 + x;
            const int cy = y0 + y;
            // Keep a free row at the bottom for the rim of a descending tail (Q).
            if (glyph.At(x, y) >= kInkThreshold && cx >= 1 && cx < cellWidth - 1 && cy >= 1 &&
                cy < kGlyphRows - 1) {
                mask.ink[static_cast<size_t>(cy * cellWidth + cx)] = 1;
            }
        }
    }
    return mask;
}

// Shades one letter into its cell: light upper body, middle lower body and lower-right
// edges, a dark rim one pixel around the ink and a dark shadow one pixel down-right.
void ShadeLetter(const LetterMask& mask, int column, IndexedPicture& picture) {
    const int top = kBaseline - static_cast<int>(kCapHeight);
    for (int y = 0; y < kGlyphRows; ++y) {
        for (int x = 0; x < mask.width; ++x) {
            uint8_t colour = 0;
            if (mask.At(x, y)) {
                const bool lowerEdge = !mask.At(x + 1, y + 1) || !mask.At(x, y + 1);
                const bool upperHalf = y < top + static_cast<int>(kCapHeight * 0.5);
                colour = (upperHalf && !lowerEdge) ? kTextLight : kTextMiddle;
                if (!mask.At(x, y - 1) || !mask.At(x - 1, y)) {
                    colour = kTextLight;
                }
            } else {
                bool rim = false;
                for (int k = -1; k <= 1; ++k) {
                    for (int j = -1; j <= 1; ++j) {
                        rim = rim || mask.At(x + j, y + k);
                    }
                }
                if (rim || mask.At(x - 1, y - 2) || mask.At(x - 2, y - 2)) {
                    colour = kTextDark;
                }
            }
            picture.pixels[static_cast<size_t>(y * kFontWidth + column + x)] = colour;
        }
    }
}

} // namespace

IndexedPicture MakeFontPicture() {
    // The art below the letters: an interference plasma in molten metal colours.
    Canvas art(kFontWidth, kFontHeight - kGlyphRows);
    for (int y = 0; y < art.height; ++y) {
        for (int x = 0; x < art.width; ++x) {
            const double fx = x;
            const double fy = y + kGlyphRows;
            const double p =
                std::sin(fx * 0.045) + std::sin(fy * 0.09 + fx * 0.02) +
                std::sin(std::sqrt((fx - 200) * (fx - 200) + (fy - 60) * (fy - 60)) * 0.08) +
                std::sin(std::sqrt((fx - 60) * (fx - 60) + fy * fy) * 0.06);
            const double t = 0.5 + 0.5 * std::sin(p * 1.3);
            Rgb colour = Ramp({{0, {0.02, 0.0, 0.08}},
                               {0.35, {0.35, 0.05, 0.45}},
                               {0.6, {0.95, 0.35, 0.25}},
                               {0.8, {1.0, 0.85, 0.4}},
                               {1, {1, 1, 0.9}}},
                              t);
            const double fade = SmoothStep(0, 10, y);
            art.At(x, y) = colour * fade;
        }
    }
    const IndexedPicture quantised = Quantise(art, {1, 252, true, 0.8});
    IndexedPicture picture;
    picture.width = kFontWidth;
    picture.height = kFontHeight;
    picture.pixels.assign(static_cast<size_t>(kFontWidth * kFontHeight), 0);
    picture.colours = quantised.colours;
    std::copy(quantised.pixels.begin(), quantised.pixels.end(),
              picture.pixels.begin() + kGlyphRows * kFontWidth);
    const uint8_t greys[3] = {80, 160, 240};
    for (int i = 0; i < 3; ++i) {
        for (int c = 0; c < 3; ++c) {
            picture.colours[static_cast<size_t>(kTextDark + i) * 3 + static_cast<size_t>(c)] =
                greys[i];
        }
    }
    for (int k = 0; k < 26; ++k) {
        const int column = kGlyphColumns[static_cast<size_t>(k)];
        const int width = kGlyphColumns[static_cast<size_t>(k) + 1] - column;
        ShadeLetter(RenderLetter(static_cast<char>('A' + k), width), column, picture);
    }
    return picture;
}
