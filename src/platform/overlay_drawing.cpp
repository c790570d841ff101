// The sync overlay in the window: a small 5 x 7 pixel font of its own, so that the overlay
// needs nothing from the show's pictures. Drawing collects rectangles in a fixed array and
// hands them to SDL at once; nothing is allocated.
#include "platform/overlay_drawing.h"

#include <SDL.h>
#include <algorithm>
#include <array>

#include "platform/overlay.h"

namespace {

// AddRect drops rectangles beyond this count until the next FlushRects empties the array.
constexpr size_t kMaxRects = 4096;

// Rows of each glyph, 5 bits wide, top row first.
struct Glyph {
    char character;
    std::array<uint8_t, 7> rows;
};

// Covers digits, capitals and four marks. Any other character, the space included, leaves an empty
// cell.
constexpr Glyph kGlyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'A', {0x0E, 0x11, 0x11, 0x11, 0x1F, 0x11, 0x11}},
    {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}},
    {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}},
    {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {'/', {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}},
};

// Lower case is folded to upper case because the table holds only capitals. The search is linear,
// and null means no glyph.
const Glyph* FindGlyph(char c) {
    if (c >= 'a' && c <= 'z') {
        c = static_cast<char>(c - 'a' + 'A');
    }
    for (const Glyph& glyph : kGlyphs) {
        if (glyph.character == c) {
            return &glyph;
        }
    }
    return nullptr;
}

// The content is read anew for each frame into this one object. rects fills through AddRect and
// empties on each flush.
struct OverlayDrawing {
    OverlayContent content;
    std::array<SDL_Rect, kMaxRects> rects{};
    size_t rectCount = 0;
};

// What the window's overlay draws with.
OverlayDrawing overlay;

void AddRect(int x, int y, int w, int h) {
    if (overlay.rectCount < overlay.rects.size()) {
        overlay.rects[overlay.rectCount++] = SDL_Rect{x, y, w, h};
    }
}

// One SDL call draws every collected rectangle in a single colour.
void FlushRects(SDL_Renderer* renderer, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    SDL_SetRenderDrawColor(renderer, r, g, b, a);
    SDL_RenderFillRects(renderer, overlay.rects.data(), static_cast<int>(overlay.rectCount));
    overlay.rectCount = 0;
}

// Text at (x, y) with pixels of size dot; returns the x after it.
int AddText(const char* text, int x, int y, int dot) {
    for (const char* c = text; *c != '\0'; ++c) {
        if (const Glyph* glyph = FindGlyph(*c); glyph != nullptr) {
            for (int row = 0; row < 7; ++row) {
                for (int column = 0; column < 5; ++column) {
                    // Column 0 takes bit 4, so a row of 0x11 lights the leftmost and rightmost
                    // columns.
                    if ((glyph->rows[row] >> (4 - column) & 1) != 0) {
                        AddRect(x + column * dot, y + row * dot, dot, dot);
                    }
                }
            }
        }
        // The cell is 5 columns plus one column of gap. Characters without a glyph still take
        // their cell.
        x += 6 * dot;
    }
    return x;
}

} // namespace

void DrawOverlay(SDL_Renderer* renderer, const SDL_Rect& picture) {
    if (!OverlayShown()) {
        return;
    }
    OverlayContent& content = overlay.content;
    ReadOverlay(content);
    // The pixel size follows the picture height: 960 gives 3, and anything under 640 gives 1.
    const int dot = std::max(1, picture.h / 320);
    const int line = 9 * dot;
    const int x0 = picture.x + 6 * dot;
    const int y0 = picture.y + 6 * dot;
    const int meterHeight = 32 * dot; // a level of 64 fills it
    // 140 history bars of two dots each, plus an 8-dot margin: 288 pixels at dot 1.
    const int width = kOverlayHistory * dot * 2 + 8 * dot;
    const int height = 4 * line + meterHeight + 10 * dot;

    // Blending lets the backdrop's alpha of 170 darken the picture rather than hide it.
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    AddRect(x0 - 4 * dot, y0 - 4 * dot, width, height);
    FlushRects(renderer, 0, 0, 0, 170);

    int meterX = x0;
    for (size_t i = 0; i < content.lines.size(); ++i) {
        // AddText returns the x after its text, so meterX ends up just after the last line, the
        // BEAT line.
        meterX = AddText(content.lines[i].data(), x0, y0 + static_cast<int>(i) * line, dot);
    }
    meterX += 2 * dot; // the level's bar follows the last line
    // The bar's width is multiplied before it is divided, to keep precision. A level of 64 reaches
    // x0 + width - 8 dots, four dots inside the backdrop's right edge.
    AddRect(meterX, y0 + 3 * line, (width - (meterX - x0) - 8 * dot) * content.latest / 64,
            7 * dot);
    FlushRects(renderer, 255, 255, 255, 255);

    // The last two seconds, oldest on the left.
    const int baseY = y0 + 4 * line + meterHeight;
    for (int i = 0; i < kOverlayHistory; ++i) {
        const int level = content.levels[static_cast<size_t>(i)];
        // At dot 1 the meter is 32 pixels high, so a level of 32 makes a 16-pixel bar rising from
        // baseY. A level of 0 gives a bar of zero height.
        const int barHeight = level * meterHeight / 64;
        AddRect(x0 + i * 2 * dot, baseY - barHeight, 2 * dot, barHeight);
    }
    FlushRects(renderer, 255, 200, 40, 255);
    // Leaves the renderer without blending for whatever draws after the overlay.
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
}
