// The bitmap font: glyphs copied from the font picture into the video window, colour 0
// left out, every destination offset taken modulo 65,536 like the original's 16-bit
// offsets into the video segment.
#include "screen/font.h"

#include <memory>

#include "maths/wrap.h"
#include "platform/video.h"

uint8_t* FontImage = nullptr;

namespace {
constexpr size_t kFontImageBytes = 16000;
constexpr int32_t kFontPictureWidth = 320;
// The block behind FontImage; it lives until the program ends.
std::unique_ptr<uint8_t[]> fontBlock;

bool IsLetter(uint8_t code) {
    return code >= 'A' && code <= 'Z';
}
} // namespace

void AllocateFontImage() {
    fontBlock = std::make_unique<uint8_t[]>(kFontImageBytes);
    FontImage = fontBlock.get();
}

void DrawGlyph(int16_t x, int16_t y, char letter) {
    const auto k = static_cast<size_t>(static_cast<uint8_t>(letter) - 'A');
    const uint16_t start = GlyphColumns[k];
    const int32_t width = GlyphColumns[k + 1] - start;
    uint8_t* video = VideoMemory();
    // The glyph may run off the screen: off the right edge into the next row, off the
    // bottom through the window's invisible tail and on at the top.
    uint16_t destination = PageOffset(int32_t{y} * kFontPictureWidth + x);
    size_t source = start;
    for (int16_t row = 0; row < kGlyphRows; ++row) {
        for (int32_t column = 0; column < width; ++column) {
            const uint8_t pixel = FontImage[source];
            if (pixel != 0) {
                video[destination] = pixel;
            }
            ++source;
            destination = PageOffset(destination + 1);
        }
        source += static_cast<size_t>(kFontPictureWidth - width);
        destination = PageOffset(destination + kFontPictureWidth - width);
    }
}

int16_t CharacterWidth(char character) {
    const auto code = static_cast<uint8_t>(character);
    // Codes above "Z" have no glyph; they count as empty cells rather than reading past
    // the column table.
    if (!IsLetter(code)) {
        return kEmptyCellWidth;
    }
    const size_t k = code - size_t{'A'};
    return static_cast<int16_t>(GlyphColumns[k + 1] - GlyphColumns[k]);
}

int16_t DrawText(int16_t x, int16_t y, std::string_view text) {
    int16_t sum = 0;
    for (const char character : text) {
        if (IsLetter(static_cast<uint8_t>(character))) {
            DrawGlyph(x, y, character);
        }
        const int16_t width = CharacterWidth(character);
        x = Add16(x, width);
        sum = Add16(sum, width);
    }
    return sum;
}

void SetTextColours(PaletteBytes& palette, uint8_t dark, uint8_t middle, uint8_t light) {
    const uint8_t levels[3] = {dark, middle, light};
    for (size_t i = 0; i < 3; ++i) {
        for (size_t component = 0; component < 3; ++component) {
            palette[(253 + i) * 3 + component] = levels[i];
        }
    }
}
