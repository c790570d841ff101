// The textured polygon filler, pixel by pixel: which lines and columns a polygon
// covers and which texel lands on each pixel.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "screen/pages.h"
#include "vector/polygon_filler.h"

namespace {

// Screen and picture size in pixels; with TextureRowWidth at 320 a texel (u, v) lies at v * 320 +
// u, which is how PicturePage lays out its bytes.
constexpr int kWidth = 320;
constexpr int kHeight = 200;

// What one pixel of RenderPage shows after a polygon is drawn.
struct Texel {
    // Uncovered pixels keep covered false and -1 coordinates; Draw fills in only the pixels that
    // the coverage pass marked.
    bool covered = false;
    int u = -1;
    int v = -1;
};

// A picture page whose byte at texel (u, v) is chosen by the function.
template <typename F> std::vector<uint8_t> PicturePage(F byteAt) {
    // Bytes past the 320 by 200 picture stay zero, so a texel read from beyond it shows as 0
    // rather than as a picture value.
    std::vector<uint8_t> page(kPageBytes, 0);
    for (int v = 0; v < kHeight; ++v) {
        for (int u = 0; u < kWidth; ++u) {
            page[static_cast<size_t>(v * kWidth + u)] = static_cast<uint8_t>(byteAt(u, v));
        }
    }
    return page;
}

// Draws the polygon four times, with pictures that spell out the column (low and high
// byte), the row and coverage, and reads back which texel each screen pixel shows.
class FillerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The pictures below are laid out 320 bytes to a row, so the filler must step rows by 320;
        // TearDown puts back 256.
        AllocRenderPage();
        TextureRowWidth = 320;
    }
    void TearDown() override {
        FreeRenderPage();
        TextureRowWidth = 256;
    }

    std::vector<Texel> Draw(const std::vector<ScreenPoint>& points,
                            const std::vector<TexCoord>& tex) {
        // Built once and shared by every test, since they depend on nothing but u and v. A column
        // up to 319 does not fit a byte, so it is split: u = 300 gives low 44 and high 1, and 44 |
        // 1 << 8 is 300 again.
        static const auto lowU = PicturePage([](int u, int) { return u & 255; });
        static const auto highU = PicturePage([](int u, int) { return u >> 8; });
        static const auto rows = PicturePage([](int, int v) { return v; });
        static const auto ones = PicturePage([](int, int) { return 1; });
        auto pass = [&](const std::vector<uint8_t>& picture) {
            // Each pass starts from zero so that, in the coverage pass, a 1 can only come from the
            // filler.
            std::memset(RenderPage, 0, kPageBytes);
            DrawTexturedPolygon(points.data(), tex.data(), static_cast<uint16_t>(points.size()),
                                picture.data(), 0);
            return std::vector<uint8_t>(RenderPage, RenderPage + kPageBytes);
        };
        const auto covered = pass(ones);
        // The filler may write only within the first kPictureBytes bytes of the page; any 1 beyond
        // them came from a write outside that region.
        for (size_t i = kPictureBytes; i < kPageBytes; ++i) {
            EXPECT_EQ(covered[i], 0) << "wrote past the picture at " << i;
        }
        const auto low = pass(lowU);
        const auto high = pass(highU);
        const auto row = pass(rows);
        std::vector<Texel> out(kPictureBytes);
        for (size_t i = 0; i < kPictureBytes; ++i) {
            if (covered[i] != 0) {
                // Coverage comes from the ones pass because a texel value of 0 in the other passes
                // cannot be told from an untouched pixel.
                out[i] = Texel{true, low[i] | (high[i] << 8), row[i]};
            }
        }
        return out;
    }

    static const Texel& At(const std::vector<Texel>& texels, int x, int y) {
        return texels[static_cast<size_t>(y * kWidth + x)];
    }

    // The first and last covered column of each line (-1 when the line is empty).
    static std::array<std::pair<int, int>, kHeight> Extents(const std::vector<Texel>& texels) {
        std::array<std::pair<int, int>, kHeight> extents;
        for (int y = 0; y < kHeight; ++y) {
            extents[y] = {-1, -1};
            for (int x = 0; x < kWidth; ++x) {
                if (At(texels, x, y).covered) {
                    if (extents[y].first < 0) {
                        extents[y].first = x;
                    }
                    // Each covered pixel must directly follow the previous one on its line; a hole
                    // inside a span fails here.
                    EXPECT_TRUE(extents[y].second < 0 || extents[y].second == x - 1)
                        << "gap on line " << y;
                    extents[y].second = x;
                }
            }
        }
        return extents;
    }

    const std::vector<TexCoord> corners{PictureCorners.begin(), PictureCorners.end()};
};

TEST_F(FillerTest, SmallSquareSkipsItsTopLineAndStartsOneStepIn) {
    const auto texels = Draw({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, corners);
    const auto extents = Extents(texels);
    for (int y = 0; y < kHeight; ++y) {
        const std::pair<int, int> expected =
            (y >= 1 && y <= 10) ? std::pair{0, 10} : std::pair{-1, -1};
        EXPECT_EQ(extents[y], expected) << "line " << y;
    }
    // The first pixel already shows one step of u: the span runs 319 texels over 11 pixels,
    // exactly 29 a pixel, so x = 0 shows 29 and x = 10 shows 319.
    EXPECT_EQ(At(texels, 0, 1).u, 29);
    EXPECT_EQ(At(texels, 0, 1).v, 19);
    EXPECT_EQ(At(texels, 10, 1).u, 319);
    EXPECT_EQ(At(texels, 10, 1).v, 19);
    for (int x = 0; x <= 10; ++x) {
        EXPECT_EQ(At(texels, x, 1).u, 29 * (x + 1)) << x; // du is exactly 29.0
    }
}

TEST_F(FillerTest, ReversedSquareShowsThePictureTransposed) {
    // Each vertex keeps the corner with its own index, so screen x now runs down the
    // picture's rows and screen y along its columns.
    const auto texels = Draw({{0, 0}, {0, 10}, {10, 10}, {10, 0}}, corners);
    const auto extents = Extents(texels);
    for (int y = 1; y <= 10; ++y) {
        EXPECT_EQ(extents[y], (std::pair{0, 10})) << y;
        for (int x = 0; x <= 10; ++x) {
            const Texel& t = At(texels, x, y);
            EXPECT_EQ(t.u, At(texels, 0, y).u) << "column constant along line " << y;
            if (x > 0) {
                EXPECT_GT(t.v, At(texels, x - 1, y).v) << x << "," << y;
            }
        }
        if (y > 1) {
            EXPECT_GT(At(texels, 0, y).u, At(texels, 0, y - 1).u);
        }
    }
    EXPECT_EQ(extents[0], (std::pair{-1, -1}));
    // Ten steps of the truncated 31.9 per line end just short of column 319.
    EXPECT_EQ(At(texels, 0, 10).u, 318);
    EXPECT_LE(At(texels, 0, 1).v, 19);
    EXPECT_GE(At(texels, 10, 1).v, 180);
}

// With 320 pixels across 319 texels the step is 20,905,984 / 320, truncated to 65,331. Its whole
// part is 0, so x = 0 shows u 0; 320 such steps sum to 20,905,920, just under 319 * 65536, which
// gives 318 at x = 319. Down the edges, 199 rows over 199 lines step exactly one row per line.
TEST_F(FillerTest, FullScreenQuadShowsRowYOnLineY) {
    const auto texels = Draw({{0, 0}, {319, 0}, {319, 199}, {0, 199}}, corners);
    const auto extents = Extents(texels);
    EXPECT_EQ(extents[0], (std::pair{-1, -1}));
    for (int y = 1; y < kHeight; ++y) {
        ASSERT_EQ(extents[y], (std::pair{0, 319})) << y;
        for (int x = 0; x < kWidth; ++x) {
            ASSERT_EQ(At(texels, x, y).v, y) << x << "," << y;
            if (x > 0) {
                ASSERT_GE(At(texels, x, y).u, At(texels, x - 1, y).u);
            }
        }
        EXPECT_EQ(At(texels, 0, y).u, 0);
        EXPECT_EQ(At(texels, 319, y).u, 318);
    }
}

// The span runs from -20 to 340, 361 pixels, so the step is 319 * 65536 / 361, truncated to
// 57,911. Clipping 20 pixels moves the left u, 0 here, to 1,158,220, whose whole part is 17. The
// fraction is dropped, and the first step of 57,911 does not carry into the next texel.
TEST_F(FillerTest, OversizedQuadIsClippedWithTheTexturePositionMovedIn) {
    const auto texels = Draw({{-20, -5}, {340, -5}, {340, 210}, {-20, 210}}, corners);
    const auto extents = Extents(texels);
    for (int y = 0; y < kHeight; ++y) {
        ASSERT_EQ(extents[y], (std::pair{0, 319})) << y;
        EXPECT_EQ(At(texels, 0, y).u, 17) << y;
    }
}

TEST_F(FillerTest, DegeneratePolygonsAndPolygonsLeavingTheScreen) {
    struct Case {
        const char* name;
        std::vector<ScreenPoint> points;
        int firstLine;
        int lastLine;
    };
    // Lines above 0 are skipped and lines below 199 are cut off; a single vertex or an all-flat
    // polygon has no line below its top to draw.
    const std::vector<Case> cases = {
        {"flat polygon draws nothing", {{0, 50}, {100, 50}, {200, 50}, {50, 50}}, -1, -1},
        {"two-line polygon draws the lower line", {{0, 5}, {100, 5}, {100, 6}, {0, 6}}, 6, 6},
        {"top above the screen starts at line 0", {{160, -50}, {300, 150}, {20, 150}}, 0, 150},
        {"bottom below the screen stops at 199", {{160, 100}, {300, 400}, {20, 400}}, 101, 199},
        {"wholly above the screen", {{0, -50}, {100, -50}, {100, -1}, {0, -1}}, -1, -1},
        {"wholly below the screen", {{0, 200}, {100, 200}, {100, 300}, {0, 300}}, -1, -1},
        {"single point", {{10, 10}}, -1, -1},
    };
    for (const Case& c : cases) {
        // One texture coordinate per vertex, taken from the first corners; no case has more than
        // four vertices.
        const std::vector<TexCoord> tex(corners.begin(),
                                        corners.begin() + std::min<size_t>(4, c.points.size()));
        const auto extents = Extents(Draw(c.points, tex));
        int first = -1;
        int last = -1;
        for (int y = 0; y < kHeight; ++y) {
            if (extents[y].first >= 0) {
                first = first < 0 ? y : first;
                last = y;
            }
        }
        EXPECT_EQ(first, c.firstLine) << c.name;
        EXPECT_EQ(last, c.lastLine) << c.name;
    }
}

TEST_F(FillerTest, NoVerticesDrawsNothing) {
    // With no vertices the filler must leave the page as it was; the fill with 7 shows any write.
    std::memset(RenderPage, 7, kPageBytes);
    const ScreenPoint point{10, 10};
    const TexCoord tex{0, 0};
    const std::vector<uint8_t> picture(kPageBytes, 1);
    DrawTexturedPolygon(&point, &tex, 0, picture.data(), 0);
    for (size_t i = 0; i < kPageBytes; ++i) {
        ASSERT_EQ(RenderPage[i], 7) << i;
    }
}

// Pixel (0, 1) shows texel (29, 19), as in the small square test, and the base moves the whole
// lookup 1000 bytes further into the picture.
TEST_F(FillerTest, TexelZeroIsCopiedAndTheBaseOffsetIsHonoured) {
    std::vector<uint8_t> picture(kPageBytes, 0);
    picture[1000 + 19 * kWidth + 29] = 200; // texel (29, 19) seen through base 1000
    // The page starts at 0xAA, so the zero texels copied onto the rest of the square show that 0
    // is drawn and not skipped.
    std::memset(RenderPage, 0xAA, kPageBytes);
    const std::vector<ScreenPoint> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    DrawTexturedPolygon(square.data(), PictureCorners.data(), 4, picture.data(), 1000);
    EXPECT_EQ(RenderPage[kWidth * 1 + 0], 200);
    for (int y = 1; y <= 10; ++y) {
        for (int x = 0; x <= 10; ++x) {
            if (y != 1 || x != 0) {
                EXPECT_EQ(RenderPage[y * kWidth + x], 0) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(RenderPage[11], 0xAA); // line 0 untouched
    EXPECT_EQ(RenderPage[kWidth * 1 + 11], 0xAA);
}

} // namespace
