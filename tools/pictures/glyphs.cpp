// FreeType rendering of letters for the title and the font.
#include "glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Owns the FreeType library and one face for the length of a rendering call.
class FontFace {
  public:
    // Any failure prints a message and ends the process, so a constructed FontFace always holds an
    // open library and face.
    explicit FontFace(const char* fontFile) {
        if (FT_Init_FreeType(&library_) != 0 || FT_New_Face(library_, fontFile, 0, &face_) != 0) {
            std::fprintf(stderr, "make_pictures: cannot open font %s\n", fontFile);
            std::exit(1);
        }
    }
    // The face is released before the library it was created from.
    ~FontFace() {
        FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }
    // Copying is deleted, so each handle is released by exactly one destructor.
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // Sizes are in 26.6 fixed point at 72 dpi, where one point is one pixel; 30.2 pixels becomes
    // lround(1932.8) = 1933. Different x and y sizes squeeze or stretch the letter. Rows are
    // copied by pitch, because the bitmap's row stride can differ from its width.
    GlyphBitmap Render(char letter, double xPixels, double yPixels) {
        FT_Set_Char_Size(face_, static_cast<FT_F26Dot6>(std::lround(xPixels * 64)),
                         static_cast<FT_F26Dot6>(std::lround(yPixels * 64)), 72, 72);
        if (FT_Load_Char(face_, static_cast<FT_ULong>(letter), FT_LOAD_RENDER) != 0) {
            std::fprintf(stderr, "make_pictures: cannot render '%c'\n", letter);
            std::exit(1);
        }
        const FT_GlyphSlot slot = face_->glyph;
        GlyphBitmap glyph;
        glyph.width = static_cast<int>(slot->bitmap.width);
        glyph.height = static_cast<int>(slot->bitmap.rows);
        glyph.top = slot->bitmap_top;
        glyph.left = slot->bitmap_left;
        glyph.coverage.resize(static_cast<size_t>(glyph.width * glyph.height));
        for (int y = 0; y < glyph.height; ++y) {
            for (int x = 0; x < glyph.width; ++x) {
                glyph.coverage[static_cast<size_t>(y * glyph.width + x)] =
                    slot->bitmap.buffer[y * slot->bitmap.pitch + x];
            }
        }
        // The advance is also in 26.6 units; it is kept for LastAdvance.
        advance_ = static_cast<double>(slot->advance.x) / 64.0;
        return glyph;
    }
    // This reflects only the most recent Render call.
    double LastAdvance() const { return advance_; }

  private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    double advance_ = 0;
};

} // namespace

// The library and face are opened and closed on every call, so a loop of calls, like the narrowing
// in RenderLetter, reloads the font each time.
GlyphBitmap RenderGlyph(const char* fontFile, char letter, double xPixels, double yPixels) {
    FontFace face(fontFile);
    return face.Render(letter, xPixels, yPixels);
}

Field RenderWord(const char* fontFile, const char* word, double xPixels, double yPixels,
                 double spacing, int width, int height, double centreX, double baselineY) {
    FontFace face(fontFile);
    const std::string text(word);
    // First pass: the glyphs and their pen positions; the ink extent sets the centring.
    std::vector<GlyphBitmap> glyphs;
    std::vector<double> pens;
    double pen = 0;
    // The extremes start inverted so that the first glyph sets both. An empty word draws nothing
    // and returns an all-zero field.
    double inkLeft = 1e9;
    double inkRight = -1e9;
    for (char letter : text) {
        glyphs.push_back(face.Render(letter, xPixels, yPixels));
        const GlyphBitmap& glyph = glyphs.back();
        pens.push_back(pen);
        inkLeft = std::min(inkLeft, pen + glyph.left);
        inkRight = std::max(inkRight, pen + glyph.left + glyph.width);
        // Spacing is added to each glyph's advance; a negative spacing tightens the word.
        pen += face.LastAdvance() + spacing;
    }
    // This moves the middle of the ink onto centreX: ink from 2 to 202 has its middle at 102, so
    // with centreX 160 the shift is 58.
    const int shift = static_cast<int>(std::lround(centreX - (inkLeft + inkRight) / 2));
    const int base = static_cast<int>(std::lround(baselineY));
    Field field(width, height);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const GlyphBitmap& glyph = glyphs[i];
        const int x0 = shift + static_cast<int>(std::lround(pens[i])) + glyph.left;
        // top counts rows above the baseline, so the bitmap's first row lands that many rows above
        // base.
        const int y0 = base - glyph.top;
        for (int y = 0; y < glyph.height; ++y) {
            for (int x = 0; x < glyph.width; ++x) {
                const int px = x0 + x;
                const int py = y0 + y;
                if (px >= 0 && px < width && py >= 0 && py < height) {
                    // Taking the maximum, not the sum, keeps overlapping letters at coverage 1 or
                    // below.
                    field.At(px, py) = std::max(field.At(px, py), glyph.At(x, y) / 255.0);
                }
            }
        }
    }
    return field;
}
