// The page operations on a rectangle: only its part of the picture moves, the rest of the
// destination and the bytes past the picture stay, and rectangles are joined.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/video.h"
#include "screen/pages.h"

namespace {

// A page whose every byte tells its offset apart from the other page's (a seed apart).
std::unique_ptr<uint8_t[]> NumberedPage(int seed) {
    // The page spans kPageBytes, which reaches past the picture. At one offset, pages built from
    // seeds 0 and 100 always differ by 100 modulo 256, so a byte that is copied when it should not
    // be, or not copied when it should be, always shows.
    auto page = std::make_unique<uint8_t[]>(kPageBytes);
    for (size_t i = 0; i < kPageBytes; ++i) {
        page[i] = static_cast<uint8_t>(i * 7 + i / 320 + static_cast<size_t>(seed));
    }
    return page;
}

// The rows come first (top, bottom), then the columns (left, right), all inclusive. A
// default-built area counts as empty, as the "default area" case checks.
struct AreaCase {
    const char* name;
    PageArea area;
    PageArea moved; // the part that must move (none when empty)
};

// The areas run past each edge and wholly outside the picture. The moved part is the area cut to
// rows 0..199 and columns 0..319, or nothing when that cut leaves no row or no column.
const AreaCase kAreaCases[] = {
    {"an empty area moves nothing", {5, 4, 0, 319}, {}},
    {"no columns move nothing", {0, 199, 30, 29}, {}},
    {"the default area is empty", {}, {}},
    {"the top row alone", {0, 0, 0, 319}, {0, 0, 0, 319}},
    {"the bottom row alone", {199, 199, 0, 319}, {199, 199, 0, 319}},
    {"whole rows within the picture", {17, 42, 0, 319}, {17, 42, 0, 319}},
    {"the whole picture", kWholePicture, kWholePicture},
    {"past every edge is cut to the picture", {-10, 250, -5, 400}, kWholePicture},
    {"running past the top", {-3, 2, 0, 319}, {0, 2, 0, 319}},
    {"running past the bottom", {197, 200, 0, 319}, {197, 199, 0, 319}},
    {"wholly above the picture", {-5, -1, 0, 319}, {}},
    {"wholly below the picture", {200, 300, 0, 319}, {}},
    {"a rectangle within the picture", {17, 42, 100, 180}, {17, 42, 100, 180}},
    {"the left column alone", {0, 199, 0, 0}, {0, 199, 0, 0}},
    {"the right column alone", {0, 199, 319, 319}, {0, 199, 319, 319}},
    {"running past the left", {50, 60, -40, 9}, {50, 60, 0, 9}},
    {"running past the right", {50, 60, 300, 330}, {50, 60, 300, 319}},
    {"wholly left of the picture", {50, 60, -40, -1}, {}},
    {"wholly right of the picture", {50, 60, 320, 500}, {}},
};

// The offsets where the destination after the operation differs from what it must hold:
// the source's bytes in the moved part, its own bytes everywhere else up to limit.
std::string WrongBytes(const AreaCase& c, const uint8_t* source, const uint8_t* before,
                       const uint8_t* after, size_t limit) {
    // An empty result means every byte is right. Otherwise the result lists the wrong offsets, and
    // the list stops once it passes 60 characters so that a failure message stays short.
    std::string wrong;
    for (size_t i = 0; i < limit; ++i) {
        const auto row = static_cast<int32_t>(i / 320);
        const auto column = static_cast<int32_t>(i % 320);
        // The offset gives row i / 320 and column i % 320; for example, 5441 is row 17, column 1.
        // Bytes at or past kPictureBytes never count as moved, so the page's spare bytes must keep
        // the destination's own values.
        const bool moved = i < kPictureBytes && row >= c.moved.top && row <= c.moved.bottom &&
                           column >= c.moved.left && column <= c.moved.right;
        if (after[i] != (moved ? source[i] : before[i])) {
            wrong += ' ';
            wrong += std::to_string(i);
            if (wrong.size() > 60) {
                break;
            }
        }
    }
    return wrong;
}

TEST(CopyPageArea, MovesTheAreaOnThePictureOnly) {
    const auto source = NumberedPage(0);
    const auto before = NumberedPage(100);
    for (const AreaCase& c : kAreaCases) {
        // Each case starts from a fresh destination so an earlier case cannot leave bytes behind.
        // "before" holds the same numbering and is the reference for the bytes that must stay.
        const auto destination = NumberedPage(100);
        CopyPageArea(source.get(), destination.get(), c.area);
        EXPECT_EQ(WrongBytes(c, source.get(), before.get(), destination.get(), kPageBytes), "")
            << c.name;
    }
}

TEST(ShowPageArea, MovesTheAreaOnThePictureOnly) {
    const auto page = NumberedPage(0);
    const auto window = NumberedPage(100);
    for (const AreaCase& c : kAreaCases) {
        // The video window is reset before each case. Only the window's bytes are compared,
        // because ShowPageArea writes to the screen, not to a page.
        std::copy(window.get(), window.get() + kVideoWindowBytes, VideoMemory());
        ShowPageArea(page.get(), c.area);
        EXPECT_EQ(WrongBytes(c, page.get(), window.get(), VideoMemory(), kVideoWindowBytes), "")
            << c.name;
    }
}

TEST(AreaSpanning, HoldsBothAreasAndIgnoresAnEmptyOne) {
    struct Case {
        const char* name;
        PageArea a;
        PageArea b;
        PageArea spanned; // empty when nothing is
    };
    // The result is the smallest area holding both inputs. For example, {150,160,300,310} and
    // {0,5,0,5} give top 0, bottom 160, left 0 and right 310.
    const Case cases[] = {
        {"empty and empty stay empty", {}, {9, 3, 0, 319}, {}},
        {"an empty first area adds nothing", {}, {120, 130, 5, 6}, {120, 130, 5, 6}},
        {"an empty second area adds nothing", {40, 60, 0, 9}, {200, -1, 0, 9}, {40, 60, 0, 9}},
        {"an area without columns adds nothing", {40, 60, 0, 9}, {0, 199, 9, 8}, {40, 60, 0, 9}},
        {"an empty area far away does not stretch",
         {7, 2, 0, 0},
         {150, 160, 1, 2},
         {150, 160, 1, 2}},
        {"overlapping areas join", {10, 50, 100, 200}, {30, 80, 150, 250}, {10, 80, 100, 250}},
        {"apart areas take what lies between",
         {150, 160, 300, 310},
         {0, 5, 0, 5},
         {0, 160, 0, 310}},
        {"an area within the other", kWholePicture, {60, 61, 7, 8}, kWholePicture},
    };
    for (const Case& c : cases) {
        const PageArea spanned = AreaSpanning(c.a, c.b);
        // An empty expected result is only checked for Empty(), because its exact fields are not
        // pinned down.
        if (c.spanned.Empty()) {
            EXPECT_TRUE(spanned.Empty()) << c.name;
        } else {
            EXPECT_EQ(spanned.top, c.spanned.top) << c.name;
            EXPECT_EQ(spanned.bottom, c.spanned.bottom) << c.name;
            EXPECT_EQ(spanned.left, c.spanned.left) << c.name;
            EXPECT_EQ(spanned.right, c.spanned.right) << c.name;
        }
    }
}

} // namespace
