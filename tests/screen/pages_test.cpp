// The page operations on a band of rows: only the band's rows on the picture move, the
// rest of the destination and the bytes past the picture stay, and bands are joined.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/video.h"
#include "screen/pages.h"

namespace {

// A page whose every byte tells its offset apart from the other page's (a seed apart).
std::unique_ptr<uint8_t[]> NumberedPage(int seed) {
    auto page = std::make_unique<uint8_t[]>(kPageBytes);
    for (size_t i = 0; i < kPageBytes; ++i) {
        page[i] = static_cast<uint8_t>(i * 7 + i / 320 + static_cast<size_t>(seed));
    }
    return page;
}

struct BandCase {
    const char* name;
    PageRows rows;
    int32_t firstMoved; // the rows that must move, first to last (none when first > last)
    int32_t lastMoved;
};

const BandCase kBandCases[] = {
    {"an empty band moves nothing", {5, 4}, 0, -1},
    {"the default band is empty", {}, 0, -1},
    {"the top row alone", {0, 0}, 0, 0},
    {"the bottom row alone", {199, 199}, 199, 199},
    {"a band within the picture", {17, 42}, 17, 42},
    {"the whole picture", kAllRows, 0, 199},
    {"a band past both edges is cut to the picture", {-10, 250}, 0, 199},
    {"a band running past the top", {-3, 2}, 0, 2},
    {"a band running past the bottom", {197, 200}, 197, 199},
    {"a band wholly above the picture", {-5, -1}, 0, -1},
    {"a band wholly below the picture", {200, 300}, 0, -1},
};

// The offsets where the destination after the operation differs from what it must hold:
// the source's bytes on the moved rows, its own bytes everywhere else up to limit.
std::string WrongBytes(const BandCase& c, const uint8_t* source, const uint8_t* before,
                       const uint8_t* after, size_t limit) {
    std::string wrong;
    for (size_t i = 0; i < limit; ++i) {
        const auto row = static_cast<int32_t>(i / 320);
        const bool moved = i < kPictureBytes && row >= c.firstMoved && row <= c.lastMoved;
        if (after[i] != (moved ? source[i] : before[i])) {
            wrong += " " + std::to_string(i);
            if (wrong.size() > 60) {
                break;
            }
        }
    }
    return wrong;
}

TEST(CopyPageRows, MovesTheBandsRowsOnThePictureOnly) {
    const auto source = NumberedPage(0);
    const auto before = NumberedPage(100);
    for (const BandCase& c : kBandCases) {
        const auto destination = NumberedPage(100);
        CopyPageRows(source.get(), destination.get(), c.rows);
        EXPECT_EQ(WrongBytes(c, source.get(), before.get(), destination.get(), kPageBytes), "")
            << c.name;
    }
}

TEST(ShowPageRows, MovesTheBandsRowsOnThePictureOnly) {
    const auto page = NumberedPage(0);
    const auto window = NumberedPage(100);
    for (const BandCase& c : kBandCases) {
        std::copy(window.get(), window.get() + kVideoWindowBytes, VideoMemory());
        ShowPageRows(page.get(), c.rows);
        EXPECT_EQ(WrongBytes(c, page.get(), window.get(), VideoMemory(), kVideoWindowBytes), "")
            << c.name;
    }
}

TEST(RowsSpanning, HoldsBothBandsAndIgnoresAnEmptyOne) {
    struct Case {
        const char* name;
        PageRows a;
        PageRows b;
        int32_t first;
        int32_t last;
    };
    const Case cases[] = {
        {"empty and empty stay empty", {}, {9, 3}, 0, -1},
        {"an empty first band adds nothing", {}, {120, 130}, 120, 130},
        {"an empty second band adds nothing", {40, 60}, {200, -1}, 40, 60},
        {"an empty band far away does not stretch", {7, 2}, {150, 160}, 150, 160},
        {"overlapping bands join", {10, 50}, {30, 80}, 10, 80},
        {"apart bands take the rows between", {150, 160}, {0, 5}, 0, 160},
        {"a band within the other", {0, 199}, {60, 61}, 0, 199},
    };
    for (const Case& c : cases) {
        const PageRows spanned = RowsSpanning(c.a, c.b);
        if (c.first > c.last) {
            EXPECT_TRUE(spanned.Empty()) << c.name;
        } else {
            EXPECT_EQ(spanned.first, c.first) << c.name;
            EXPECT_EQ(spanned.last, c.last) << c.name;
        }
    }
}

} // namespace
