// The triangle fillers against a plain reference that follows the filler's steps one by
// one, pixel by pixel, on an unbounded screen that is cropped to 320 x 200 afterwards; and
// the edge cases of sorting, flat triangles, clipping, texel addressing and displacement.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "mesh/triangle_fillers.h"

namespace {

constexpr size_t kBlock = 65536;
constexpr uint8_t kUntouched = 0xEE;

using Page = std::vector<uint8_t>;

struct Triangle {
    int16_t x[3];
    int16_t y[3];
    int16_t u[3];
    int16_t v[3];
};

// ---- The reference -------------------------------------------------------------------

// The low 32 bits of a value, as a signed 32-bit number.
int64_t To32(int64_t value) {
    value &= 0xFFFFFFFFLL;
    return value >= 0x80000000LL ? value - 0x100000000LL : value;
}

// floor(z / 65536 + 1/2): the nearest whole number, halves going up.
int64_t NearestOf(int64_t z) {
    return static_cast<int64_t>(std::floor(double(z) / 65536.0 + 0.5));
}

int64_t Divide(int64_t numerator, int64_t denominator) {
    return denominator == 0 ? 0 : To32(numerator) / denominator; // C++ truncates toward zero
}

// Draws the triangle into a screen without edges, keeping only the pixels in 0..319 x
// 0..199. displace: the texel column moves right by the pixel about to be replaced.
void ReferenceFill(Triangle t, const Page& source, Page& screen, bool displace) {
    int order[3] = {0, 1, 2};
    auto exchange = [&](int i, int j) {
        if (t.y[order[i]] > t.y[order[j]]) {
            std::swap(order[i], order[j]);
        }
    };
    exchange(0, 1);
    exchange(0, 2);
    exchange(1, 2);
    int64_t x[3], y[3], u[3], v[3];
    for (int k = 0; k < 3; ++k) {
        x[k] = t.x[order[k]];
        y[k] = t.y[order[k]];
        u[k] = t.u[order[k]];
        v[k] = t.v[order[k]];
    }
    if (y[0] > 199 || y[2] < 0) {
        return;
    }
    if ((x[0] < 0 && x[1] < 0 && x[2] < 0) || (x[0] > 319 && x[1] > 319 && x[2] > 319)) {
        return;
    }
    auto steps = [&](int from, int to, int64_t out[3]) {
        const int64_t rows = y[to] - y[from];
        out[0] = Divide((x[to] - x[from]) * 65536, rows);
        out[1] = Divide((u[to] - u[from]) * 65536, rows);
        out[2] = Divide((v[to] - v[from]) * 65536, rows);
    };
    int64_t d12[3], d23[3], d13[3];
    steps(0, 1, d12);
    steps(1, 2, d23);
    steps(0, 2, d13);
    int64_t longEdge[3] = {x[0] * 65536, u[0] * 65536, v[0] * 65536};
    int64_t shortEdge[3] = {longEdge[0], longEdge[1], longEdge[2]};
    if (y[0] == y[1]) {
        shortEdge[0] = x[1] * 65536;
        shortEdge[1] = u[1] * 65536;
        shortEdge[2] = v[1] * 65536;
    }
    for (int64_t row = y[0]; row <= 199 && row <= y[2]; ++row) {
        if (row >= 0) {
            const int64_t* left = longEdge[0] < shortEdge[0] ? longEdge : shortEdge;
            const int64_t* right = longEdge[0] < shortEdge[0] ? shortEdge : longEdge;
            const int64_t xa = NearestOf(left[0]);
            int64_t xb = NearestOf(right[0]);
            const int64_t n = xb - xa + 1;
            const int64_t du = Divide(right[1] - left[1], n);
            const int64_t dv = Divide(right[2] - left[2], n);
            int64_t spanU = left[1];
            int64_t spanV = left[2];
            xb = std::min<int64_t>(xb, 319);
            for (int64_t column = xa; column <= xb; ++column) {
                if (column >= 0) {
                    const size_t at = static_cast<size_t>(row * 320 + column);
                    int64_t texelColumn = NearestOf(spanU);
                    if (displace) {
                        texelColumn += screen[at];
                    }
                    const int64_t offset =
                        ((NearestOf(spanV) * 320 + texelColumn) % 65536 + 65536) % 65536;
                    screen[at] = source[static_cast<size_t>(offset)];
                }
                spanU = To32(spanU + du);
                spanV = To32(spanV + dv);
            }
        }
        for (int k = 0; k < 3; ++k) {
            longEdge[k] = To32(longEdge[k] + d13[k]);
            shortEdge[k] = To32(shortEdge[k] + (row < y[1] ? d12[k] : d23[k]));
        }
    }
}

// ---- Helpers -------------------------------------------------------------------------

// A source whose bytes differ along a row and from row to row, spare bytes included.
Page PatternSource() {
    Page source(kBlock);
    for (size_t i = 0; i < kBlock; ++i) {
        source[i] = static_cast<uint8_t>((i * 7 + i / 320 * 13) % 251);
    }
    return source;
}

void Map(const Triangle& t, const Page& source, Page& destination) {
    MapTriangle(t.x[0], t.y[0], t.x[1], t.y[1], t.x[2], t.y[2], t.u[0], t.v[0], t.u[1], t.v[1],
                t.u[2], t.v[2], source.data(), destination.data());
}

void Displace(const Triangle& t, const Page& source, Page& destination) {
    DisplaceTriangle(t.x[0], t.y[0], t.x[1], t.y[1], t.x[2], t.y[2], t.u[0], t.v[0], t.u[1], t.v[1],
                     t.u[2], t.v[2], source.data(), destination.data());
}

// The pixels that a filler painted, as (x, y) pairs in row order.
std::vector<std::pair<int, int>> Painted(const Page& page) {
    std::vector<std::pair<int, int>> painted;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            if (page[static_cast<size_t>(y * 320 + x)] != kUntouched) {
                painted.emplace_back(x, y);
            }
        }
    }
    return painted;
}

bool SpareUntouched(const Page& page) {
    return std::all_of(page.begin() + 64000, page.end(), [](uint8_t b) { return b == kUntouched; });
}

// A source of one colour, so that every painted pixel shows.
Page PlainSource() {
    return Page(kBlock, 1);
}

// ---- Edge cases ----------------------------------------------------------------------

struct ShapeCase {
    const char* name;
    Triangle triangle;
    std::vector<std::pair<int, int>> rowsSpans; // per painted row: first and last x
    int firstRow;
};

TEST(TriangleFillers, ShapesPaintTheExpectedSpans) {
    const std::vector<ShapeCase> cases = {
        {"all on one row: the span of vertices 1 and 2, vertex 3 ignored",
         {{10, 20, 200}, {5, 5, 5}, {0, 0, 0}, {0, 0, 0}},
         {{10, 20}},
         5},
        {"one row, vertices 1 and 2 the other way round",
         {{30, 12, 0}, {5, 5, 5}, {0, 0, 0}, {0, 0, 0}},
         {{12, 30}},
         5},
        {"flat top: short edge from vertex 2 with the steps of edge 2 to 3",
         {{0, 4, 0}, {0, 0, 4}, {0, 0, 0}, {0, 0, 0}},
         {{0, 4}, {0, 3}, {0, 2}, {0, 1}, {0, 0}},
         0},
        {"flat bottom: last span between vertices 2 and 3",
         {{2, 0, 4}, {0, 2, 2}, {0, 0, 0}, {0, 0, 0}},
         {{2, 2}, {1, 3}, {0, 4}},
         0},
        {"a single point", {{7, 7, 7}, {9, 9, 9}, {0, 0, 0}, {0, 0, 0}}, {{7, 7}}, 9},
        {"sorted by y whatever the order given",
         {{2, 0, 0}, {2, 0, 2}, {0, 0, 0}, {0, 0, 0}},
         {{0, 0}, {0, 1}, {0, 2}},
         0},
        {"halves round up: x 0 to 1 over 2 rows gives 0, 1 (0.5 up), 1",
         {{0, 1, 0}, {0, 2, 2}, {0, 0, 0}, {0, 0, 0}},
         {{0, 0}, {0, 1}, {0, 1}},
         0},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Page page(kBlock, kUntouched);
        Map(c.triangle, PlainSource(), page);
        std::vector<std::pair<int, int>> expected;
        for (size_t r = 0; r < c.rowsSpans.size(); ++r) {
            for (int x = c.rowsSpans[r].first; x <= c.rowsSpans[r].second; ++x) {
                expected.emplace_back(x, c.firstRow + static_cast<int>(r));
            }
        }
        EXPECT_EQ(Painted(page), expected);
    }
}

TEST(TriangleFillers, TrianglesOffTheScreenDrawNothing) {
    const std::vector<std::pair<const char*, Triangle>> cases = {
        {"left of x = 0", {{-1, -50, -10}, {10, 50, 90}, {0, 0, 0}, {0, 0, 0}}},
        {"right of x = 319", {{320, 400, 330}, {10, 50, 90}, {0, 0, 0}, {0, 0, 0}}},
        {"above row 0", {{10, 50, 90}, {-30, -1, -10}, {0, 0, 0}, {0, 0, 0}}},
        {"below row 199", {{10, 50, 90}, {200, 230, 210}, {0, 0, 0}, {0, 0, 0}}},
        {"left and right but over the screen's top",
         {{-5, 400, -5}, {-9, -1, -3}, {0, 0, 0}, {0, 0, 0}}},
    };
    for (const auto& [name, triangle] : cases) {
        SCOPED_TRACE(name);
        Page page(kBlock, kUntouched);
        Map(triangle, PlainSource(), page);
        Displace(triangle, PlainSource(), page);
        EXPECT_TRUE(Painted(page).empty());
        EXPECT_TRUE(SpareUntouched(page));
    }
}

// A triangle on a single point fetches exactly one texel: the 16-bit offset row * 320 +
// column, with no clamping of the texture coordinates.
TEST(TriangleFillers, TexelOffsetWrapsAtSixteenBits) {
    struct TexelCase {
        const char* name;
        int16_t u;
        int16_t v;
        size_t offset;
    };
    const Page source = PatternSource();
    for (const TexelCase& c : {TexelCase{"inside", 17, 3, 3 * 320 + 17},
                               TexelCase{"column 320 is the next row's first", 320, 0, 320},
                               TexelCase{"column -1 wraps to the block's last byte", -1, 0, 65535},
                               TexelCase{"row 205 wraps past 65,536", 0, 205, 205 * 320 - 65536},
                               TexelCase{"row -1", 5, -1, 65536 - 320 + 5}}) {
        SCOPED_TRACE(c.name);
        Page page(kBlock, kUntouched);
        Map({{40, 40, 40}, {60, 60, 60}, {c.u, c.u, c.u}, {c.v, c.v, c.v}}, source, page);
        EXPECT_EQ(page[60 * 320 + 40], source[c.offset]);
    }
}

// Rows outside 0..199 are never written and the walk stops at row 199; a triangle that
// straddles an edge shows the texels it would show on a wider and taller screen.
TEST(TriangleFillers, ClippedTrianglesMatchTheUnboundedReference) {
    const std::vector<std::pair<const char*, Triangle>> cases = {
        {"straddles the left edge", {{-90, 40, -10}, {20, 60, 150}, {0, 319, 100}, {0, 50, 199}}},
        {"straddles the right edge", {{280, 500, 300}, {20, 60, 150}, {0, 319, 100}, {0, 50, 199}}},
        {"straddles the top", {{10, 300, 150}, {-120, -30, 80}, {5, 300, 150}, {0, 20, 199}}},
        {"flat top above the screen: the short edge starts at vertex 2",
         {{-20, 310, 100}, {-60, -60, 150}, {0, 319, 150}, {0, 10, 199}}},
        {"the middle vertex below the screen: no second half",
         {{40, 300, 10}, {-10, 150, 260}, {0, 319, 100}, {0, 50, 199}}},
        {"straddles the bottom", {{10, 300, 150}, {120, 190, 330}, {5, 300, 150}, {0, 20, 199}}},
        {"covers the screen and more",
         {{-400, 700, 160}, {-300, -300, 600}, {0, 319, 160}, {0, 0, 199}}},
    };
    const Page source = PatternSource();
    for (const auto& [name, triangle] : cases) {
        SCOPED_TRACE(name);
        Page page(kBlock, kUntouched);
        Page expected(kBlock, kUntouched);
        Map(triangle, source, page);
        ReferenceFill(triangle, source, expected, false);
        EXPECT_TRUE(page == expected);
        EXPECT_TRUE(SpareUntouched(page));
        EXPECT_FALSE(Painted(page).empty());
    }
}

// Over zeros the displacing filler fetches what the mapping filler fetches; over 255 it
// fetches 255 columns further, running on into the next source row: the same as the
// mapping filler with every u moved 255 to the right.
TEST(TriangleFillers, DisplacementByTheDestinationPixel) {
    const Page source = PatternSource();
    const Triangle triangle{{10, 300, 40}, {5, 60, 190}, {0, 319, 200}, {0, 40, 199}};
    Triangle shifted = triangle;
    for (auto& u : shifted.u) {
        u = static_cast<int16_t>(u + 255);
    }

    Page mapped(kBlock, kUntouched);
    Map(triangle, source, mapped);
    Page displacedByZero(kBlock, 0);
    Displace(triangle, source, displacedByZero);
    Page mappedOverZero(kBlock, 0);
    Map(triangle, source, mappedOverZero);
    EXPECT_TRUE(displacedByZero == mappedOverZero);

    Page displacedBy255(kBlock, 255);
    Displace(triangle, source, displacedBy255);
    Page mappedShifted(kBlock, 255);
    Map(shifted, source, mappedShifted);
    EXPECT_TRUE(displacedBy255 == mappedShifted);
}

// ---- The steps' division ------------------------------------------------------------

// Every step is a signed 32-bit division truncated toward zero, whatever way it is done:
// the ends of the 32-bit range, quotients just either side of a whole number, and
// counts of rows and pixels up to a span across the whole 16-bit range.
TEST(TriangleFillers, StepsDivideAsThirtyTwoBitIntegers) {
    constexpr int32_t kMin = INT32_MIN;
    constexpr int32_t kMax = INT32_MAX;
    std::vector<int32_t> numerators = {
        0,      1,         -1,           kMin,    kMin + 1,   kMax,       kMax - 1,   65535,
        -65536, 319 << 16, -(319 << 16), 1 << 30, -(1 << 30), 0x7FFF8000, -0x7FFF8000};
    std::vector<int32_t> counts = {1 << 15, 40000, 65535, 65536, 65537};
    for (int32_t count = 1; count <= 400; ++count) {
        counts.push_back(count);
    }
    std::mt19937 random(5);
    std::uniform_int_distribution<int32_t> anyNumerator(kMin, kMax);
    std::uniform_int_distribution<int32_t> anyCount(1, 65537);
    for (int i = 0; i < 2000; ++i) {
        numerators.push_back(anyNumerator(random));
    }
    // The first wrong lane, reported once.
    auto divides = [](const std::array<int32_t, 4>& differences, int32_t count) {
        const std::array<int32_t, 4> steps = DivideSteps(differences, count);
        for (size_t k = 0; k < 4; ++k) {
            if (steps[k] != differences[k] / count) {
                ADD_FAILURE() << differences[k] << " / " << count << " in lane " << k << " gave "
                              << steps[k];
                return false;
            }
        }
        return true;
    };
    for (const int32_t count : counts) {
        for (const int32_t numerator : numerators) {
            // Each lane its own numerator: a multiple of the count and its neighbours too.
            const int32_t multiple = numerator / count * count;
            if (!divides({numerator, multiple, multiple == kMin ? kMin : multiple - 1,
                          multiple == kMax ? kMax : multiple + 1},
                         count)) {
                return;
            }
        }
    }
    for (int i = 0; i < 20000; ++i) {
        if (!divides({anyNumerator(random), anyNumerator(random), anyNumerator(random),
                      anyNumerator(random)},
                     anyCount(random))) {
            return;
        }
    }
}

// ---- Whole triangles against the reference -------------------------------------------

// The picture zoom's pair of triangles: texture rows run along screen rows, so every span
// keeps one texture row. Windows reaching past the picture's edges wrap at 16 bits.
TEST(TriangleFillers, ZoomTrianglesAlongTextureRowsMatchTheReference) {
    struct ZoomCase {
        const char* name;
        int16_t top, left, right, upper, lower;
    };
    const Page source = PatternSource();
    for (const ZoomCase& c : {ZoomCase{"inside the picture", 0, 60, 260, 40, 160},
                              ZoomCase{"magnified", 100, 150, 170, 95, 101},
                              ZoomCase{"wider than the picture", 50, -90, 410, -30, 230},
                              ZoomCase{"mirrored", 20, 300, 10, 190, 5}}) {
        SCOPED_TRACE(c.name);
        const auto bottom = static_cast<int16_t>(c.top + 99);
        const Triangle first{{0, 319, 0},
                             {c.top, c.top, bottom},
                             {c.left, c.right, c.left},
                             {c.upper, c.upper, c.lower}};
        const Triangle second{{319, 0, 319},
                              {c.top, bottom, bottom},
                              {c.right, c.left, c.right},
                              {c.upper, c.lower, c.lower}};
        Page page(kBlock, kUntouched);
        Page expected(kBlock, kUntouched);
        for (const Triangle& t : {first, second}) {
            Map(t, source, page);
            ReferenceFill(t, source, expected, false);
        }
        EXPECT_TRUE(page == expected);
        EXPECT_TRUE(SpareUntouched(page));
    }
}

Triangle RandomTriangle(std::mt19937& random, int screenLow, int screenHigh, int texLow,
                        int texHigh) {
    std::uniform_int_distribution<int> screen(screenLow, screenHigh);
    std::uniform_int_distribution<int> texture(texLow, texHigh);
    Triangle t{};
    for (int k = 0; k < 3; ++k) {
        t.x[k] = static_cast<int16_t>(screen(random));
        t.y[k] = static_cast<int16_t>(screen(random) * 2 / 3);
        t.u[k] = static_cast<int16_t>(texture(random));
        t.v[k] = static_cast<int16_t>(texture(random) * 2 / 3);
    }
    return t;
}

// Where random triangles lie: their screen and texture coordinates, and how many.
struct RangeCase {
    const char* name;
    int screenLow, screenHigh, texLow, texHigh, count;
};
constexpr RangeCase kRandomRanges[] = {{"small, on the screen", 0, 60, 0, 300, 300},
                                       {"large, around the screen", -200, 520, 0, 319, 200},
                                       {"texture outside the picture", -50, 370, -400, 700, 200},
                                       {"slivers and points", 100, 104, 0, 319, 300}};

Page RandomPage(std::mt19937& random) {
    Page page(kBlock);
    for (auto& b : page) {
        b = static_cast<uint8_t>(random());
    }
    return page;
}

TEST(TriangleFillers, RandomTrianglesMatchTheReferencePixelForPixel) {
    const Page source = PatternSource();
    std::mt19937 random(11);
    const Page background = RandomPage(random);
    for (const RangeCase& c : kRandomRanges) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < c.count; ++i) {
            const Triangle triangle =
                RandomTriangle(random, c.screenLow, c.screenHigh, c.texLow, c.texHigh);
            Page mapped = background;
            Page mappedExpected = background;
            Map(triangle, source, mapped);
            ReferenceFill(triangle, source, mappedExpected, false);
            ASSERT_TRUE(mapped == mappedExpected) << "map, triangle " << i;
            Page displaced = background;
            Page displacedExpected = background;
            Displace(triangle, source, displaced);
            ReferenceFill(triangle, source, displacedExpected, true);
            ASSERT_TRUE(displaced == displacedExpected) << "displace, triangle " << i;
        }
    }
}

// The bump scene's one walk against its two passes: the bump picture mapped at one set
// of texture points, then the environment displaced by it at another, over the same
// corners. Bump values reach 255, so displaced columns run past the row's end.
TEST(TriangleFillers, BumpTriangleEqualsMapThenDisplace) {
    const Page environment = PatternSource();
    std::mt19937 random(23);
    const Page bumpPicture = RandomPage(random);
    const Page background = RandomPage(random);
    for (const RangeCase& c : kRandomRanges) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < c.count; ++i) {
            const Triangle bump =
                RandomTriangle(random, c.screenLow, c.screenHigh, c.texLow, c.texHigh);
            Triangle mirror = RandomTriangle(random, 0, 0, c.texLow, c.texHigh);
            std::copy(std::begin(bump.x), std::end(bump.x), std::begin(mirror.x));
            std::copy(std::begin(bump.y), std::end(bump.y), std::begin(mirror.y));
            Page expected = background;
            Map(bump, bumpPicture, expected);
            Displace(mirror, environment, expected);
            Page page = background;
            std::array<TexCoord, 3> bumpPoints{};
            std::array<TexCoord, 3> mirrorPoints{};
            for (int k = 0; k < 3; ++k) {
                bumpPoints[k] = {bump.u[k], bump.v[k]};
                mirrorPoints[k] = {mirror.u[k], mirror.v[k]};
            }
            BumpTriangle(bump.x[0], bump.y[0], bump.x[1], bump.y[1], bump.x[2], bump.y[2],
                         bumpPoints, mirrorPoints, bumpPicture.data(), environment.data(),
                         page.data());
            ASSERT_TRUE(page == expected) << "triangle " << i;
        }
    }
}

// Coordinates at the ends of the 16-bit range: 16.16 differences wrap in 32 bits, and
// the walk still stays on the screen.
TEST(TriangleFillers, ExtremeCoordinatesMatchTheReference) {
    const std::vector<Triangle> cases = {
        {{-32768, 32767, 100}, {0, 3, 6}, {-32768, 32767, 0}, {0, 10, -32768}},
        {{100, 200, 150}, {-32768, 32767, 100}, {0, 319, 160}, {0, 199, 32767}},
        {{32767, -32768, 0}, {199, 199, 199}, {32767, -32768, 5}, {1, 2, 3}},
        {{-32768, -32768, 319}, {-32768, 32767, 0}, {0, 0, 0}, {0, 0, 0}},
    };
    const Page source = PatternSource();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        Page page(kBlock, kUntouched);
        Page expected(kBlock, kUntouched);
        Map(cases[i], source, page);
        ReferenceFill(cases[i], source, expected, false);
        EXPECT_TRUE(page == expected);
        EXPECT_TRUE(SpareUntouched(page));
    }
}

// Triangles wholly on the screen with their corners on its first and last rows and
// columns: their spans must still end on the screen, the short edge's rounded steps
// notwithstanding, and a border row or column must not spill into the next.
TEST(TriangleFillers, CornersOnTheScreensBordersMatchTheReference) {
    constexpr int16_t kColumns[] = {0, 1, 318, 319};
    constexpr int16_t kRows[] = {0, 1, 198, 199};
    const Page source = PatternSource();
    std::mt19937 random(31);
    const Page background = RandomPage(random);
    std::uniform_int_distribution<size_t> pick(0, 3);
    std::uniform_int_distribution<int> texture(-400, 700);
    for (int i = 0; i < 400; ++i) {
        Triangle t{};
        for (int k = 0; k < 3; ++k) {
            t.x[k] = kColumns[pick(random)];
            t.y[k] = kRows[pick(random)];
            t.u[k] = static_cast<int16_t>(texture(random));
            t.v[k] = static_cast<int16_t>(texture(random));
        }
        Page page = background;
        Page expected = background;
        Map(t, source, page);
        ReferenceFill(t, source, expected, false);
        ASSERT_TRUE(page == expected) << "triangle " << i;
    }
}

} // namespace
