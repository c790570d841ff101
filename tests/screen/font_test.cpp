// The bitmap font: advance widths, transparency, and glyphs that run off the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/video.h"
#include "screen/font.h"
#include "support/font_fixture.h"

namespace {

// A picture in the video window that no glyph colour matches.
void PaintVideoWindow() {
    uint8_t* video = VideoMemory();
    for (size_t i = 0; i < kVideoWindowBytes; ++i) {
        video[i] = static_cast<uint8_t>(10 + i % 200);
    }
}

std::vector<uint8_t> VideoWindowCopy() {
    return {VideoMemory(), VideoMemory() + kVideoWindowBytes};
}

// What the window must hold after one glyph at (x, y) over the painted picture, the
// destination of glyph pixel (column, row) being 320 (y + row) + x + column modulo the
// window size.
std::vector<uint8_t> ExpectedAfterGlyph(int x, int y, char letter) {
    PaintVideoWindow();
    std::vector<uint8_t> expected = VideoWindowCopy();
    const int k = letter - 'A';
    const int start = GlyphColumns[static_cast<size_t>(k)];
    const int width = GlyphColumns[static_cast<size_t>(k) + 1] - start;
    for (int row = 0; row < kGlyphRows; ++row) {
        for (int column = 0; column < width; ++column) {
            const uint8_t pixel = TestFontPixel(start + column, row);
            if (pixel != 0) {
                const int64_t offset = int64_t{320} * (y + row) + x + column;
                expected[static_cast<size_t>(offset & 0xFFFF)] = pixel;
            }
        }
    }
    return expected;
}

class Font : public ::testing::Test {
  protected:
    void SetUp() override {
        FillTestFont();
        PaintVideoWindow();
    }
};

} // namespace

TEST_F(Font, DrawTextReturnsTheAdvanceWidth) {
    struct Case {
        std::string_view text;
        int16_t width;
    };
    const Case cases[] = {
        {"", 0},    {" ", 11},       {"I", 5},      {"M", 17},     {"W", 17},
        {"A", 11},  {"Z", 11},       {"HELLO", 55}, {"SCENE", 55}, {"GOOGLETEST", 110},
        {"1.", 22}, {"VURIDER", 71}, {"MWI", 39},   {"   TO", 55},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DrawText(0, 100, c.text), c.width) << '"' << c.text << '"';
    }
}

TEST_F(Font, CharactersWithoutAGlyphDrawNothingAndTakeAnEmptyCell) {
    const std::vector<uint8_t> before = VideoWindowCopy();
    EXPECT_EQ(DrawText(40, 40, " 09.,!@["), 88); // "@" and "[" border the letters
    // Codes above "Z" have no columns; they must not read past the column table.
    EXPECT_EQ(DrawText(40, 40, "az~\x80\xff"), 55);
    EXPECT_EQ(VideoWindowCopy(), before);
}

TEST_F(Font, GlyphLeavesThePictureVisibleWhereItsPixelsAreZero) {
    for (const char letter : std::string_view("AIMWZ")) {
        const std::vector<uint8_t> expected = ExpectedAfterGlyph(100, 50, letter);
        DrawGlyph(100, 50, letter);
        EXPECT_EQ(VideoWindowCopy(), expected) << letter;
    }
}

TEST_F(Font, DrawTextDrawsTheFirstAndTheLastLetter) {
    for (const char letter : std::string_view("AZ")) {
        const std::vector<uint8_t> expected = ExpectedAfterGlyph(100, 50, letter);
        EXPECT_EQ(DrawText(100, 50, std::string_view(&letter, 1)), 11) << letter;
        EXPECT_EQ(VideoWindowCopy(), expected) << letter;
    }
}

TEST_F(Font, WordsFollowEachOtherByTheirWidths) {
    // "MI" is M at x then I 17 pixels further on.
    std::vector<uint8_t> expected = ExpectedAfterGlyph(30, 20, 'M');
    std::copy(expected.begin(), expected.end(), VideoMemory());
    DrawGlyph(47, 20, 'I');
    expected = VideoWindowCopy();
    PaintVideoWindow();
    EXPECT_EQ(DrawText(30, 20, "MI"), 22);
    EXPECT_EQ(VideoWindowCopy(), expected);
}

TEST_F(Font, DrawingTwiceEqualsDrawingOnce) {
    DrawText(12, 60, "NORTHWIND");
    const std::vector<uint8_t> once = VideoWindowCopy();
    DrawText(12, 60, "NORTHWIND");
    EXPECT_EQ(VideoWindowCopy(), once);
}

TEST_F(Font, GlyphsOffTheScreenWrapInsideTheVideoWindow) {
    struct Case {
        const char* name;
        int16_t x;
        int16_t y;
        char letter;
    };
    const Case cases[] = {
        {"ends exactly at the right edge", 309, 0, 'A'},
        {"runs its last column into the next row", 310, 0, 'A'},
        {"wide glyph far off the right edge", 315, 100, 'W'},
        {"below the screen, through the window's tail to the top", 250, 190, 'M'},
        {"entirely below the screen", 10, 211, 'E'},
        {"above the screen, from the window's end", 100, -10, 'B'},
        {"left of the screen, into the previous row", -5, 50, 'C'},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> expected = ExpectedAfterGlyph(c.x, c.y, c.letter);
        DrawGlyph(c.x, c.y, c.letter);
        EXPECT_EQ(VideoWindowCopy(), expected) << c.name;
    }
}

TEST_F(Font, GlyphAtTheRightEdgeLandsWhereExpected) {
    // The last column of "A" (font column 10) at x 309 is screen column 319 of row 0;
    // at x 310 it is column 0 of row 1.
    DrawGlyph(309, 0, 'A');
    for (int row = 0; row < kGlyphRows; ++row) {
        const uint8_t pixel = TestFontPixel(10, row);
        if (pixel != 0) {
            EXPECT_EQ(VideoMemory()[320 * row + 319], pixel) << row;
        }
    }
    PaintVideoWindow();
    DrawGlyph(310, 0, 'A');
    for (int row = 0; row < kGlyphRows; ++row) {
        const uint8_t pixel = TestFontPixel(10, row);
        if (pixel != 0) {
            EXPECT_EQ(VideoMemory()[320 * (row + 1)], pixel) << row;
        }
    }
}
