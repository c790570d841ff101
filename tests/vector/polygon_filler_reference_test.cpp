// The polygon filler against a plain reference, byte for byte over the whole page: random
// polygons on the screen, around it and anywhere in 16 bits, any texture coordinates,
// both texture row widths, and the edges where the 16-bit error term of an edge wraps.
// The reference walks every line, steps x one pixel at a time and carries the two packed
// registers of the inner loop in separate words, as the filler first did.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "maths/wrap.h"
#include "screen/pages.h"
#include "vector/polygon_filler.h"

namespace {

namespace reference {

struct EdgeWalker {
    int16_t x = 0;
    int32_t u = 0;
    int32_t v = 0;
    int32_t du = 0;
    int32_t dv = 0;
    uint16_t dy = 0;
    uint16_t adx = 0;
    int16_t step = 1;
    int16_t err = 0;
    int16_t endY = 0;
    int16_t endX = 0;
    uint16_t index = 0;
};

struct SpanEnd {
    int16_t x = 0;
    int32_t u = 0;
    int32_t v = 0;
};

struct PolygonState {
    const ScreenPoint* points = nullptr;
    const TexCoord* tex = nullptr;
    uint16_t count = 0;
    const uint8_t* texture = nullptr;
    uint8_t* page = nullptr;
    uint16_t base = 0;
    uint16_t topIndex = 0;
    int16_t curY = 0;
    EdgeWalker backward;
    EdgeWalker forward;
};

int32_t Abs32(int32_t x) {
    return x < 0 ? -x : x;
}

uint32_t Magnitude(int32_t x) {
    return x < 0 ? 0U - static_cast<uint32_t>(x) : static_cast<uint32_t>(x);
}

void StartEdge(PolygonState& polygon, EdgeWalker& walker, bool backward) {
    const uint16_t n = polygon.count;
    for (;;) {
        const uint16_t start = walker.index;
        walker.x = polygon.points[start].x;
        uint16_t next = 0;
        if (backward) {
            next = start == 0 ? static_cast<uint16_t>(n - 1) : static_cast<uint16_t>(start - 1);
        } else {
            next = start + 1U == n ? uint16_t{0} : static_cast<uint16_t>(start + 1);
        }
        walker.index = next;
        walker.endY = polygon.points[next].y;
        walker.dy = WrapU16(Abs32(int32_t{walker.endY} - int32_t{polygon.curY}));
        if (walker.dy == 0) {
            if (next == polygon.topIndex) {
                return;
            }
            continue;
        }
        walker.endX = polygon.points[next].x;
        walker.u = Mul32(polygon.tex[start].u, 65536);
        walker.v = Mul32(polygon.tex[start].v, 65536);
        const int32_t dx = int32_t{walker.endX} - int32_t{walker.x};
        walker.step = dx < 0 ? int16_t{-1} : int16_t{1};
        walker.adx = WrapU16(Abs32(dx));
        walker.err = 0;
        const int32_t dy = walker.dy;
        walker.du = Sub32(Mul32(polygon.tex[next].u, 65536), walker.u) / dy;
        walker.dv = Sub32(Mul32(polygon.tex[next].v, 65536), walker.v) / dy;
        return;
    }
}

void StepEdge(EdgeWalker& walker) {
    while (walker.err < walker.adx && walker.x != walker.endX) {
        walker.err = Add16(walker.err, Wrap16(walker.dy));
        walker.x = Add16(walker.x, walker.step);
    }
    walker.err = Sub16(walker.err, Wrap16(walker.adx));
    walker.u = Add32(walker.u, walker.du);
    walker.v = Add32(walker.v, walker.dv);
}

void DrawTexturedSpan(const PolygonState& polygon, SpanEnd a, SpanEnd b) {
    const int32_t width = Abs32(int32_t{b.x} - int32_t{a.x}) + 1;
    const int32_t du = Sub32(b.u, a.u) / width;
    const int32_t dv = Sub32(b.v, a.v) / width;

    if (a.x < b.x) {
        if (a.x < 0) {
            a.u = Sub32(a.u, Mul32(a.x, du));
            a.v = Sub32(a.v, Mul32(a.x, dv));
            a.x = 0;
        }
        if (b.x > 319) {
            const int32_t over = int32_t{b.x} - 319;
            b.u = Sub32(b.u, Mul32(over, du));
            b.v = Sub32(b.v, Mul32(over, dv));
            b.x = 319;
        }
        if (a.x > b.x) {
            return;
        }
    } else {
        if (a.x > 319) {
            const int32_t over = int32_t{a.x} - 319;
            a.u = Add32(a.u, Mul32(over, du));
            a.v = Add32(a.v, Mul32(over, dv));
            a.x = 319;
        }
        if (b.x < 0) {
            b.u = Add32(b.u, Mul32(b.x, du));
            b.v = Add32(b.v, Mul32(b.x, dv));
            b.x = 0;
        }
        if (b.x > a.x) {
            return;
        }
    }
    const int32_t count = Abs32(int32_t{a.x} - int32_t{b.x}) + 1;

    const bool fromA = b.u > a.u;
    const SpanEnd& start = fromA ? a : b;
    const SpanEnd& other = fromA ? b : a;
    const uint16_t dirWord = start.x < other.x ? uint16_t{1} : uint16_t{65535};
    const bool vGrows = fromA ? b.v > a.v : b.v <= a.v;
    const uint16_t rowStep = vGrows ? TextureRowWidth : WrapU16(-int32_t{TextureRowWidth});

    const uint32_t uStep = Magnitude(du);
    const uint32_t vStep = Magnitude(dv);
    const int32_t rowWhole = vGrows ? int32_t{TextureRowWidth} : -int32_t{TextureRowWidth};
    const uint16_t addrStep =
        WrapU16(int64_t{uStep >> 16} + int64_t{vStep >> 16} * int64_t{rowWhole});

    const uint16_t dest = WrapU16(int32_t{polygon.curY} * DestRowWidth + start.x);
    const uint16_t texel =
        WrapU16(int64_t{polygon.base} + int64_t{start.v >> 16} * TextureRowWidth + (start.u >> 16));

    uint32_t d = dest;
    uint32_t s = texel;
    const uint32_t dAdd = (uStep << 16);
    const uint32_t sAdd = (vStep << 16) + addrStep;
    auto advance = [&](uint16_t dir) {
        const uint64_t dSum = uint64_t{d} + dAdd + dir;
        d = static_cast<uint32_t>(dSum);
        const uint64_t sSum = uint64_t{s} + sAdd + (dSum >> 32);
        s = static_cast<uint32_t>(sSum);
        if ((sSum >> 32) != 0) {
            s = (s & 0xFFFF0000U) | WrapU16(int32_t{WrapU16(s)} + rowStep);
        }
    };

    advance(0);
    for (int32_t i = 0; i < count; ++i) {
        polygon.page[WrapU16(d)] = polygon.texture[WrapU16(s)];
        advance(dirWord);
    }
}

void DrawTexturedPolygon(uint8_t* page, const ScreenPoint* points, const TexCoord* tex, uint16_t n,
                         const uint8_t* texture, uint16_t base) {
    if (n == 0) {
        return;
    }
    PolygonState polygon;
    polygon.points = points;
    polygon.tex = tex;
    polygon.count = n;
    polygon.texture = texture;
    polygon.page = page;
    polygon.base = base;

    int16_t minY = 200;
    int16_t maxY = -1;
    int32_t topIndex = -1;
    for (uint16_t i = 0; i < n; ++i) {
        if (points[i].y < minY) {
            minY = points[i].y;
            topIndex = i;
        }
        if (points[i].y >= maxY) {
            maxY = points[i].y;
        }
    }
    if (minY > 199 || maxY < 0) {
        return;
    }
    if (maxY > 199) {
        maxY = 199;
    }
    polygon.topIndex = static_cast<uint16_t>(topIndex);
    polygon.curY = minY;
    polygon.backward.index = polygon.topIndex;
    polygon.forward.index = polygon.topIndex;
    polygon.backward.x = points[topIndex].x;
    polygon.forward.x = points[topIndex].x;
    StartEdge(polygon, polygon.backward, true);
    StartEdge(polygon, polygon.forward, false);

    for (int32_t y = int32_t{minY} + 1; y <= maxY; ++y) {
        polygon.curY = static_cast<int16_t>(y);
        StepEdge(polygon.backward);
        StepEdge(polygon.forward);
        if (y >= 0) {
            DrawTexturedSpan(polygon,
                             SpanEnd{polygon.backward.x, polygon.backward.u, polygon.backward.v},
                             SpanEnd{polygon.forward.x, polygon.forward.u, polygon.forward.v});
        }
        if (polygon.backward.endY == polygon.curY) {
            StartEdge(polygon, polygon.backward, true);
        }
        if (polygon.forward.endY == polygon.curY) {
            StartEdge(polygon, polygon.forward, false);
        }
    }
}

} // namespace reference

// A texture page that ends where the mapping does, followed by a page that may not be read:
// a filler that reads past the last texel stops the test there.
class GuardedTexturePage {
  public:
    GuardedTexturePage() {
        guard = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        mapping = mmap(nullptr, kPageBytes + guard, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED ||
            mprotect(static_cast<uint8_t*>(mapping) + kPageBytes, guard, PROT_NONE) != 0) {
            ADD_FAILURE() << "no guarded texture page";
            mapping = nullptr;
        }
    }
    ~GuardedTexturePage() {
        if (mapping != nullptr) {
            munmap(mapping, kPageBytes + guard);
        }
    }
    GuardedTexturePage(const GuardedTexturePage&) = delete;
    GuardedTexturePage& operator=(const GuardedTexturePage&) = delete;
    uint8_t* data() const { return static_cast<uint8_t*>(mapping); }

  private:
    void* mapping = nullptr;
    size_t guard = 0;
};

struct Polygon {
    std::vector<ScreenPoint> points;
    std::vector<TexCoord> tex;
};

std::string Describe(const Polygon& polygon) {
    std::string text;
    for (size_t i = 0; i < polygon.points.size(); ++i) {
        text += '(';
        text += std::to_string(polygon.points[i].x) + "," + std::to_string(polygon.points[i].y) +
                " tex " + std::to_string(polygon.tex[i].u) + "," +
                std::to_string(polygon.tex[i].v) + ") ";
    }
    return text;
}

class FillerReferenceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        AllocRenderPage();
        std::mt19937 random(20261212);
        ASSERT_NE(texture.data(), nullptr);
        for (size_t i = 0; i < kPageBytes; ++i) {
            texture.data()[i] = static_cast<uint8_t>(random());
        }
        background.resize(kPageBytes);
        for (size_t i = 0; i < kPageBytes; ++i) {
            background[i] = static_cast<uint8_t>(i * 13 + 5);
        }
    }
    void TearDown() override {
        FreeRenderPage();
        TextureRowWidth = 256;
        UseFillerLanes(FillerLanes::kAvx2);
    }

    // Draws the polygon with the plain filler and with the filler on each set of lanes the
    // processor has, over the same background; true when every byte of every page agrees.
    ::testing::AssertionResult SamePage(const Polygon& polygon, uint16_t base) {
        std::vector<uint8_t> expected = background;
        reference::DrawTexturedPolygon(expected.data(), polygon.points.data(), polygon.tex.data(),
                                       static_cast<uint16_t>(polygon.points.size()), texture.data(),
                                       base);
        for (FillerLanes lanes : {FillerLanes::kSse2, FillerLanes::kAvx2}) {
            if (UseFillerLanes(lanes) != lanes) {
                continue; // the processor has no such lanes
            }
            std::memcpy(RenderPage, background.data(), kPageBytes);
            DrawTexturedPolygon(polygon.points.data(), polygon.tex.data(),
                                static_cast<uint16_t>(polygon.points.size()), texture.data(), base);
            for (size_t i = 0; i < kPageBytes; ++i) {
                if (RenderPage[i] != expected[i]) {
                    return ::testing::AssertionFailure()
                           << "byte " << i << " is " << int{RenderPage[i]} << ", expected "
                           << int{expected[i]} << " with "
                           << (lanes == FillerLanes::kAvx2 ? "AVX2" : "SSE2")
                           << " lanes; row width " << TextureRowWidth << ", base " << base
                           << ", polygon " << Describe(polygon);
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    GuardedTexturePage texture;
    std::vector<uint8_t> background;
};

TEST_F(FillerReferenceTest, RandomPolygonsMatchThePlainFillerByteForByte) {
    struct Range {
        const char* name;
        int lowX, highX, lowY, highY;
    };
    // Vertices of one polygon are drawn from one range, or each from any range.
    const Range ranges[] = {
        {"on the screen", -5, 325, -5, 205},
        {"around the screen", -1500, 1800, -900, 1100},
        {"anywhere in 16 bits", -32768, 32767, -32768, 32767},
        {"tall and narrow", 100, 220, -32768, 32767},
        {"wide and flat", -32768, 32767, -20, 220},
    };
    std::mt19937 random(9);
    auto pick = [&](int low, int high) {
        return static_cast<int16_t>(std::uniform_int_distribution<int>(low, high)(random));
    };
    for (uint16_t rowWidth : {uint16_t{320}, uint16_t{256}}) {
        TextureRowWidth = rowWidth;
        for (int trial = 0; trial < 1500; ++trial) {
            const size_t n = static_cast<size_t>(pick(3, 6));
            const int rangeChoice = pick(0, 5); // 5: each vertex from any range
            const int texChoice = pick(0, 2);
            Polygon polygon;
            for (size_t i = 0; i < n; ++i) {
                const Range& range = ranges[rangeChoice == 5 ? pick(0, 4) : rangeChoice];
                polygon.points.push_back(
                    ScreenPoint{pick(range.lowX, range.highX), pick(range.lowY, range.highY)});
                if (texChoice == 0) {
                    polygon.tex.push_back(PictureCorners[i % 4]);
                } else if (texChoice == 1) {
                    polygon.tex.push_back(TexCoord{pick(0, 319), pick(0, 199)});
                } else {
                    polygon.tex.push_back(TexCoord{pick(-32768, 32767), pick(-32768, 32767)});
                }
            }
            const uint16_t base = trial % 3 == 0 ? uint16_t{0} : static_cast<uint16_t>(random());
            ASSERT_TRUE(SamePage(polygon, base)) << ranges[rangeChoice % 5].name;
        }
    }
}

// Edges whose width plus height lies around 32,768, where the error term of the x stepping
// leaves 16 bits, and edges of 32,768 pixels and more, in either direction and either
// chain.
TEST_F(FillerReferenceTest, EdgesAtTheLimitsOfTheErrorTermMatchThePlainFiller) {
    TextureRowWidth = 320;
    const std::vector<TexCoord> corners(PictureCorners.begin(), PictureCorners.end());
    const int heights[] = {1, 2, 7, 150, 199, 1000, 16384, 32767, 32768};
    const int sums[] = {32766, 32767, 32768, 32769, 32770, 40000, 65535};
    for (int height : heights) {
        for (int sum : sums) {
            const int width = sum - height;
            if (width < 0 || width > 65535) {
                continue;
            }
            for (int flip = 0; flip < 4; ++flip) {
                // The top vertex on the screen, the long edge to the right or left of it
                // and ending below; a second vertex keeps the polygon from being flat.
                const int topX = (flip & 1) != 0 ? 300 : 10;
                const int endX = (flip & 1) != 0 ? topX - width : topX + width;
                const int topY = 5 - (flip & 2) * 20;
                const int endY = topY + height;
                if (endX < -32768 || endX > 32767 || endY > 32767) {
                    continue;
                }
                const Polygon polygon{
                    {ScreenPoint{static_cast<int16_t>(topX), static_cast<int16_t>(topY)},
                     ScreenPoint{static_cast<int16_t>(endX), static_cast<int16_t>(endY)},
                     ScreenPoint{static_cast<int16_t>(topX), 199}},
                    {corners[0], corners[1], corners[2]}};
                ASSERT_TRUE(SamePage(polygon, 0)) << "width " << width << ", height " << height;
                Polygon reversed = polygon;
                std::reverse(reversed.points.begin(), reversed.points.end());
                ASSERT_TRUE(SamePage(reversed, 0)) << "width " << width << ", height " << height;
            }
        }
    }
}

// Polygons whose chains turn back upward (a bow tie, a dent) and polygons with flat
// stretches: a walker may keep stepping past the end of its edge.
TEST_F(FillerReferenceTest, ChainsThatTurnBackMatchThePlainFiller) {
    TextureRowWidth = 320;
    const std::vector<TexCoord> corners(PictureCorners.begin(), PictureCorners.end());
    const std::vector<std::vector<ScreenPoint>> shapes = {
        {{10, 10}, {300, 190}, {300, 10}, {10, 190}},           // bow tie
        {{160, 0}, {300, 150}, {160, 60}, {20, 190}},           // dent
        {{0, 20}, {319, 20}, {319, 20}, {0, 180}},              // repeated vertex
        {{-400, 50}, {700, 50}, {700, 50}, {-400, 50}},         // flat
        {{100, -3000}, {120, 5000}, {140, -3000}, {160, 5000}}, // zigzag through the screen
        {{-30000, 100}, {30000, 100}, {0, 150}, {0, 50}},       // crossing edges far out
    };
    for (const auto& shape : shapes) {
        const Polygon polygon{shape, corners};
        ASSERT_TRUE(SamePage(polygon, 0));
        Polygon reversed = polygon;
        std::reverse(reversed.points.begin(), reversed.points.end());
        ASSERT_TRUE(SamePage(reversed, 0));
    }
}

// Polygons outside the screen but for one vertex on its first or last column, which
// still shows: the test that passes over polygons wholly beside the screen must not take
// them.
TEST_F(FillerReferenceTest, PolygonsTouchingASideOfTheScreenFromOutsideMatchThePlainFiller) {
    TextureRowWidth = 320;
    const std::vector<TexCoord> corners(PictureCorners.begin(), PictureCorners.end());
    const std::vector<std::vector<ScreenPoint>> shapes = {
        {{0, 10}, {-50, 100}, {-20, 150}},
        {{-90, 10}, {0, 100}, {-20, 150}, {-400, 120}},
        {{319, 10}, {400, 100}, {330, 150}},
        {{900, -40}, {319, 100}, {330, 250}},
    };
    for (const auto& shape : shapes) {
        const Polygon polygon{shape, {corners.begin(), corners.begin() + shape.size()}};
        ASSERT_TRUE(SamePage(polygon, 0));
    }
}

// Long spans over the last row of the texture page, their highest texel offset 65,535 down
// to 65,531: the texels nearest the end of the page are still taken from the page and
// nothing past it is read.
TEST_F(FillerReferenceTest, SpansEndingAtTheLastTexelOfThePageMatchThePlainFiller) {
    TextureRowWidth = 256;
    const Polygon polygon{{{0, 10}, {319, 10}, {319, 14}, {0, 14}},
                          {{0, 255}, {255, 255}, {255, 255}, {0, 255}}};
    Polygon reversed = polygon;
    std::reverse(reversed.points.begin(), reversed.points.end());
    for (int32_t below : {0, 1, 2, 3, 4}) {
        const uint16_t base = WrapU16(-below);
        ASSERT_TRUE(SamePage(polygon, base)) << "highest offset 65535 - " << below;
        ASSERT_TRUE(SamePage(reversed, base)) << "highest offset 65535 - " << below;
    }
}

} // namespace
