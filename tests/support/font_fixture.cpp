// The test font picture.
#include "support/font_fixture.h"

#include "screen/font.h"

uint8_t TestFontPixel(int column, int row) {
    if (row >= kGlyphRows) {
        return kFontOutsideRowsColour;
    }
    if (column >= GlyphColumns.back()) {
        return kFontOutsideColumnsColour;
    }
    // Transparent where column * 7 + row * 3 is a multiple of 5, as at (0, 0) and (1, 1);
    // elsewhere the colours cycle through 253, 254 and 255 with column + row.
    if ((column * 7 + row * 3) % 5 == 0) {
        return 0;
    }
    return static_cast<uint8_t>(253 + (column + row) % 3);
}

void FillTestFont() {
    if (FontImage == nullptr) {
        AllocateFontImage();
    }
    for (int row = 0; row < 50; ++row) {
        for (int column = 0; column < 320; ++column) {
            FontImage[row * 320 + column] = TestFontPixel(column, row);
        }
    }
}
