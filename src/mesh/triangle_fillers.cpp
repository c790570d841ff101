// The triangle fillers: a stable sort by y, the rejections, per-row edge steps and
// per-pixel span steps in 16.16, both span ends and both end rows filled. Accumulators
// are unsigned so that their 32-bit wrap-around is the register's.
#include "mesh/triangle_fillers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int32_t kLastRow = 199;
constexpr int32_t kLastColumn = 319;
constexpr uint32_t kRowBytes = 320;
constexpr uint32_t kHalf = 0x8000; // one half in 16.16

// What a walk puts in each pixel: a texel, a texel displaced by the pixel it replaces, or
// the bump scene's pair in one go (a texel of the bump picture, which then displaces a
// texel of the environment, as a map followed by a displace over the same corners gives).
enum class Fill { Map, Displace, MapThenDisplace };

// The texture points of a corner or an edge side by side in the four 32-bit lanes of
// one vector register: u and v of the first picture, then of the second (the bump scene's
// environment; unused otherwise). An edge then steps all of them in one addition, which
// wraps lane by lane as 32-bit registers do.
using TexLanes = uint32_t __attribute__((vector_size(16)));

// How many lanes a walk uses.
template <Fill kFill> constexpr int kLanes = kFill == Fill::MapThenDisplace ? 4 : 2;

// A vertex: its 16-bit screen position, widened, and its texture points in 16.16.
struct Corner {
    int32_t x;
    int32_t y;
    TexLanes tex;
};

// A point on an edge: x and the texture points in 16.16. The texture points carry a half
// from the start: Nearest(z) is floor((z + half) / 65,536), and a texel offset keeps only
// its low 16 bits, which are bits 16..31 of the 32-bit sum z + half whether or not that
// sum wraps, so each texel position is a plain shift. Where the whole triangle lies on
// the screen, x carries the half too, and its nearest column is a shift as well.
struct EdgePoint {
    uint32_t x;
    TexLanes tex;
};

uint32_t ToFixed(int32_t value) {
    return static_cast<uint32_t>(value) << 16;
}

// The half that x carries on the screen (see EdgePoint).
template <bool kOnScreen> constexpr uint32_t kColumnBias = kOnScreen ? kHalf : 0;

template <bool kOnScreen> EdgePoint StartOf(const Corner& corner) {
    return {ToFixed(corner.x) + kColumnBias<kOnScreen>, corner.tex + kHalf};
}

// The nearest whole number to a 16.16 value, halves going up (also below zero):
// floor((z + half) / 65,536), the sum taken in 64 bits so that it cannot overflow.
int32_t Nearest(uint32_t z) {
    return static_cast<int32_t>((int64_t{static_cast<int32_t>(z)} + kHalf) >> 16);
}

// The column of an edge's x. On the screen x already carries the half, and stays within
// a pixel of the corners, so nothing can overflow.
template <bool kOnScreen> int32_t ColumnOf(uint32_t x) {
    if constexpr (kOnScreen) {
        return static_cast<int32_t>(x) >> 16;
    } else {
        return Nearest(x);
    }
}

// (to - from) / steps in signed 32-bit, truncated toward zero; steps > 0.
uint32_t StepOf(uint32_t from, uint32_t to, int32_t steps) {
    return static_cast<uint32_t>(static_cast<int32_t>(to - from) / steps);
}

// The same for the lanes a walk uses, each difference divided on its own (lanes past
// kCount give zero): DivideLanes for any count, DivideShortLanes for one of at most 320.
#if defined(__SSE2__)
// The longest count that divides by a multiplication: a span or a triangle's rows on the
// screen.
constexpr int32_t kShortCount = 320;

// 1 / count rounded up a unit in its last place, in both halves of a register. A product
// with it is at least the true quotient, so a whole quotient stays whole; it exceeds the
// true one by at most 2^-20, far less than the 1 / count by which a quotient that is not
// whole falls short of the next whole number. Truncated, it is the division's quotient.
struct alignas(16) Reciprocal {
    double low;
    double high;
};

constexpr std::array<Reciprocal, kShortCount + 1> kReciprocals = [] {
    std::array<Reciprocal, kShortCount + 1> reciprocals{};
    for (int32_t count = 1; count <= kShortCount; ++count) {
        const double up =
            std::bit_cast<double>(std::bit_cast<uint64_t>(1.0 / static_cast<double>(count)) + 1);
        reciprocals[static_cast<size_t>(count)] = {up, up};
    }
    return reciprocals;
}();

// The lanes as doubles, two at a time, through an operation with a pair of doubles, and
// back truncated.
template <int kCount, typename Operation>
inline TexLanes ThroughDoubles(const TexLanes& difference, Operation operation) {
    const auto lanes = std::bit_cast<__m128i>(difference);
    const __m128i low = _mm_cvttpd_epi32(operation(_mm_cvtepi32_pd(lanes)));
    if constexpr (kCount == 2) {
        return std::bit_cast<TexLanes>(low);
    } else {
        const __m128i high =
            _mm_cvttpd_epi32(operation(_mm_cvtepi32_pd(_mm_unpackhi_epi64(lanes, lanes))));
        return std::bit_cast<TexLanes>(_mm_unpacklo_epi64(low, high));
    }
}

template <int kCount> inline TexLanes DivideShortLanes(const TexLanes& difference, int32_t steps) {
    const __m128d reciprocal = _mm_load_pd(&kReciprocals[static_cast<uint32_t>(steps)].low);
    return ThroughDoubles<kCount>(difference,
                                  [&](__m128d lanes) { return _mm_mul_pd(lanes, reciprocal); });
}

// Longer counts go through a division of doubles: a 32-bit numerator and the count are
// exact in a double, the rounded quotient lies within 2^-22 of the true one, and a
// quotient that is not whole lies at least 1 / count from the nearest whole number
// (counts stay far below 2^22), so truncating it gives the integer division's quotient.
template <int kCount> inline TexLanes DivideLanes(const TexLanes& difference, int32_t steps) {
    if (steps <= kShortCount) {
        return DivideShortLanes<kCount>(difference, steps);
    }
    const __m128d divisor = _mm_set1_pd(static_cast<double>(steps));
    return ThroughDoubles<kCount>(difference,
                                  [&](__m128d lanes) { return _mm_div_pd(lanes, divisor); });
}
#else
template <int kCount> inline TexLanes DivideLanes(const TexLanes& difference, int32_t steps) {
    TexLanes step = {};
#pragma GCC unroll 4
    for (int k = 0; k < kCount; ++k) {
        step[k] = static_cast<uint32_t>(static_cast<int32_t>(difference[k]) / steps);
    }
    return step;
}

template <int kCount> inline TexLanes DivideShortLanes(const TexLanes& difference, int32_t steps) {
    return DivideLanes<kCount>(difference, steps);
}
#endif

// The division a walk's steps take: on the screen every count is short.
template <int kCount, bool kOnScreen>
inline TexLanes DivideStepLanes(const TexLanes& difference, int32_t steps) {
    if constexpr (kOnScreen) {
        return DivideShortLanes<kCount>(difference, steps);
    } else {
        return DivideLanes<kCount>(difference, steps);
    }
}

// The step of an edge per row; none for an edge within one row. Declared inline so that
// the compiler puts its three uses in place: it runs for every triangle.
template <int kCount, bool kOnScreen>
inline EdgePoint EdgeStep(const Corner& from, const Corner& to) {
    const int32_t rows = to.y - from.y;
    if (rows == 0) {
        return {0, TexLanes{}};
    }
    return {StepOf(ToFixed(from.x), ToFixed(to.x), rows),
            DivideStepLanes<kCount, kOnScreen>(to.tex - from.tex, rows)};
}

// Moves a point on by one step, or by a number of steps at once: the product wraps in
// 32 bits exactly as the repeated sum does.
[[gnu::always_inline]] inline void Advance(EdgePoint& point, const EdgePoint& step) {
    point.x += step.x;
    point.tex += step.tex;
}

void Advance(EdgePoint& point, const EdgePoint& step, uint32_t times) {
    point.x += step.x * times;
    point.tex += step.tex * times;
}

// The offset of a texel: row * 320 + column in 16 bits, from the whole parts (bits
// 16..31) of the first u and v of a span position, or also of the second.
template <int kCount> inline std::array<uint32_t, kCount / 2> TexelsAt(const TexLanes& position) {
#if defined(__SSE2__)
    // The whole parts are the odd 16-bit words; gathered in pairs, one multiply-add of
    // 16-bit words forms the offsets, and their low 16 bits are the same whether the
    // words count as signed or not.
    __m128i wholes = _mm_shufflelo_epi16(std::bit_cast<__m128i>(position), _MM_SHUFFLE(3, 3, 3, 1));
    if constexpr (kCount == 4) {
        wholes = _mm_shufflehi_epi16(wholes, _MM_SHUFFLE(3, 3, 3, 1));
    }
    const __m128i offsets = _mm_madd_epi16(wholes, _mm_set_epi16(0, 0, 320, 1, 0, 0, 320, 1));
    if constexpr (kCount == 4) {
        return {static_cast<uint32_t>(_mm_extract_epi16(offsets, 0)),
                static_cast<uint32_t>(_mm_extract_epi16(offsets, 4))};
    } else {
        return {static_cast<uint32_t>(_mm_extract_epi16(offsets, 0))};
    }
#else
    std::array<uint32_t, kCount / 2> offsets{};
    for (size_t k = 0; k < offsets.size(); ++k) {
        offsets[k] = ((position[2 * k + 1] >> 16) * kRowBytes + (position[2 * k] >> 16)) & 0xFFFF;
    }
    return offsets;
#endif
}

// The pictures a walk reads: the first, and for the bump scene's pair the second.
struct Sources {
    const uint8_t* first;
    const uint8_t* second;
};

// One pixel of a walk, from the texels at a span position.
template <Fill kFill>
[[gnu::always_inline]] inline void FillPixel(uint8_t* pixel, const TexLanes& position,
                                             const Sources& sources) {
    const auto texels = TexelsAt<kLanes<kFill>>(position);
    if constexpr (kFill == Fill::MapThenDisplace) {
        const uint8_t bump = sources.first[texels[0]];
        *pixel = sources.second[(texels[1] + bump) & 0xFFFF];
    } else if constexpr (kFill == Fill::Displace) {
        *pixel = sources.first[(texels[0] + *pixel) & 0xFFFF];
    } else {
        *pixel = sources.first[texels[0]];
    }
}

// A span along one texture row, from the sum of the row's part of the offset and u,
// stepped by du. The offset is formed in the top half of the 32-bit sum, where its
// wrap-around comes free and u's fraction below does no harm. The zoom's spans are long:
// two pixels a turn, after an odd one, and with SSE2 eight, the sums in two registers
// and each offset read straight from the top half of its lane.
inline void FillAlongTextureRow(uint8_t* pixel, uint8_t* const end, const uint8_t* source,
                                uint32_t sum, uint32_t du) {
#if defined(__SSE2__)
    if (end - pixel >= 16) {
        uint8_t* const turnsEnd = pixel + (end - pixel) / 8 * 8;
        auto lanes = [](uint32_t value) { return _mm_set1_epi32(static_cast<int32_t>(value)); };
        __m128i low = _mm_add_epi32(lanes(sum), _mm_setr_epi32(0, static_cast<int32_t>(du),
                                                               static_cast<int32_t>(2 * du),
                                                               static_cast<int32_t>(3 * du)));
        __m128i high = _mm_add_epi32(low, lanes(4 * du));
        const __m128i turn = lanes(8 * du);
        for (; pixel != turnsEnd; pixel += 8) {
            pixel[0] = source[_mm_extract_epi16(low, 1)];
            pixel[1] = source[_mm_extract_epi16(low, 3)];
            pixel[2] = source[_mm_extract_epi16(low, 5)];
            pixel[3] = source[_mm_extract_epi16(low, 7)];
            pixel[4] = source[_mm_extract_epi16(high, 1)];
            pixel[5] = source[_mm_extract_epi16(high, 3)];
            pixel[6] = source[_mm_extract_epi16(high, 5)];
            pixel[7] = source[_mm_extract_epi16(high, 7)];
            low = _mm_add_epi32(low, turn);
            high = _mm_add_epi32(high, turn);
        }
        sum = static_cast<uint32_t>(_mm_cvtsi128_si32(low));
    }
#endif
    if ((end - pixel) % 2 != 0) {
        *pixel++ = source[sum >> 16];
        sum += du;
    }
    for (; pixel != end; pixel += 2) {
        pixel[0] = source[sum >> 16];
        pixel[1] = source[(sum + du) >> 16];
        sum += 2 * du;
    }
}

// One row: the texels from the left edge's position to the right edge's, both ends
// included, on the screen's columns only (all of them lie there when kOnScreen).
// left.x <= right.x as signed numbers. Always put in place, in both branches of the row
// loop: a call per row costs more than the short spans of the mesh scenes.
template <Fill kFill, bool kOnScreen>
[[gnu::always_inline]] inline void FillSpan(const EdgePoint& left, const EdgePoint& right,
                                            uint8_t* row, const Sources& sources) {
    int32_t first = ColumnOf<kOnScreen>(left.x);
    const int32_t last = ColumnOf<kOnScreen>(right.x);
    if constexpr (!kOnScreen) {
        if (last < 0 || first > kLastColumn) {
            return; // the whole span is off the screen
        }
    }
    TexLanes position = left.tex;
    if (first == last) {
        // A single pixel, on the screen since the span is: it takes no step, so it needs
        // no division. A third of the mesh scenes' spans are one pixel.
        FillPixel<kFill>(row + static_cast<uint32_t>(first), position, sources);
        return;
    }
    // ColumnOf keeps the order of its arguments, so first < last: two pixels or more.
    const TexLanes step =
        DivideStepLanes<kLanes<kFill>, kOnScreen>(right.tex - left.tex, last - first + 1);
    if constexpr (!kOnScreen) {
        if (first < 0) {
            // The span starts left of the screen: skip the hidden texels at once, which
            // wraps exactly as stepping through them would.
            position += step * static_cast<uint32_t>(-first);
            first = 0;
        }
    }
    // At least one pixel is on the screen: first <= 319 and first <= last.
    uint8_t* pixel = row + static_cast<uint32_t>(first);
    uint8_t* const end =
        row + static_cast<uint32_t>(kOnScreen ? last : std::min(last, kLastColumn)) + 1;
    if (kFill == Fill::Map && step[1] == 0) {
        // The span runs along one texture row, as all of the picture zoom's do, so the
        // row's part of the offset stays as it is. (The mesh scenes' spans seldom do.)
        FillAlongTextureRow(pixel, end, sources.first,
                            (position[1] >> 16) * (kRowBytes << 16) + position[0], step[0]);
        return;
    }
    // Counted up from minus the span's length, so that the count's own flags end the loop.
    std::ptrdiff_t toGo = pixel - end;
    do {
        FillPixel<kFill>(end + toGo, position, sources);
        position += step;
    } while (++toGo != 0);
}

// The rows of a triangle sorted by y that has at least one corner on the screen's rows
// and one on its columns, or lies wholly on the screen when kOnScreen: then neither its
// rows nor its spans need clipping. The short edge takes a rounded step per row (at most
// a 65,536th of a pixel astray each) on its first half, so it can end up to 200 / 65,536
// of a pixel outside the corners; the nearest column stays within them.
template <Fill kFill, bool kOnScreen>
void FillRows(const Corner& a, const Corner& b, const Corner& c, const Sources& sources,
              uint8_t* destination) {
    constexpr int kCount = kLanes<kFill>;
    // The long edge runs from a to c; the short one from a to b, then on from where it
    // got to with the steps of b to c (from b itself when a and b share a row).
    const EdgePoint step12 = EdgeStep<kCount, kOnScreen>(a, b);
    const EdgePoint step23 = EdgeStep<kCount, kOnScreen>(b, c);
    const EdgePoint step13 = EdgeStep<kCount, kOnScreen>(a, c);
    EdgePoint longEdge = StartOf<kOnScreen>(a);
    EdgePoint shortEdge = a.y == b.y ? StartOf<kOnScreen>(b) : longEdge;

    int32_t y = a.y;
    if (!kOnScreen && y < 0) {
        // Rows above the screen draw nothing: step the edges over all of them at once.
        const auto hidden = static_cast<uint32_t>(-y);
        const auto hiddenFirstHalf = static_cast<uint32_t>(std::min<int32_t>(b.y, 0) - y);
        Advance(longEdge, step13, hidden);
        Advance(shortEdge, step12, hiddenFirstHalf);
        Advance(shortEdge, step23, hidden - hiddenFirstHalf);
        y = 0;
    }
    // The short edge takes the steps of a to b on the rows above b, those of b to c from
    // b's row on: two halves of the same row loop.
    const int32_t lastRow = kOnScreen ? c.y : std::min<int32_t>(c.y, kLastRow);
    uint8_t* row = destination + static_cast<uint32_t>(y) * kRowBytes;
    // On the screen b's row lies between the first row and the last.
    const int32_t halfRow = kOnScreen ? b.y : std::clamp<int32_t>(b.y, y, lastRow + 1);
    uint8_t* halfEnd = destination + static_cast<uint32_t>(halfRow) * kRowBytes;
    uint8_t* const end = destination + static_cast<uint32_t>(lastRow + 1) * kRowBytes;
    const EdgePoint* shortStep = &step12;
    for (;;) {
        for (; row != halfEnd; row += kRowBytes) {
            if (static_cast<int32_t>(longEdge.x) < static_cast<int32_t>(shortEdge.x)) {
                FillSpan<kFill, kOnScreen>(longEdge, shortEdge, row, sources);
            } else {
                FillSpan<kFill, kOnScreen>(shortEdge, longEdge, row, sources);
            }
            Advance(longEdge, step13);
            Advance(shortEdge, *shortStep);
        }
        if (row == end) {
            return;
        }
        halfEnd = end;
        shortStep = &step23;
    }
}

// The corners of a triangle: screen positions, and how to lay out a corner's texture
// points in the lanes. They are laid out only for a triangle that reaches the screen.
struct Corners {
    std::array<int32_t, 3> x;
    std::array<int32_t, 3> y;
};

template <Fill kFill, typename TexturePoints>
[[gnu::always_inline]] inline void FillTriangle(const Corners& corners, const TexturePoints& tex,
                                                const Sources& sources, uint8_t* destination) {
    // A stable sort by y: the corners' order decides which of two on one row starts an
    // edge, and so which texture points it carries.
    std::array<int, 3> order = {0, 1, 2};
    const std::array<int32_t, 3>& y = corners.y;
    if (y[order[0]] > y[order[1]]) {
        std::swap(order[0], order[1]);
    }
    if (y[order[0]] > y[order[2]]) {
        std::swap(order[0], order[2]);
    }
    if (y[order[1]] > y[order[2]]) {
        std::swap(order[1], order[2]);
    }
    const int32_t top = y[order[0]];
    const int32_t bottom = y[order[2]];
    if (top > kLastRow || bottom < 0) {
        return;
    }
    const std::array<int32_t, 3>& x = corners.x;
    const int32_t leftmost = std::min({x[0], x[1], x[2]});
    const int32_t rightmost = std::max({x[0], x[1], x[2]});
    if (rightmost < 0 || leftmost > kLastColumn) {
        return;
    }
    auto corner = [&](int k) { return Corner{x[k], y[k], tex(k)}; };
    const Corner a = corner(order[0]);
    const Corner b = corner(order[1]);
    const Corner c = corner(order[2]);
    if (top >= 0 && bottom <= kLastRow && leftmost >= 0 && rightmost <= kLastColumn) {
        FillRows<kFill, true>(a, b, c, sources, destination);
    } else {
        FillRows<kFill, false>(a, b, c, sources, destination);
    }
}

// A corner's texture points: one pair, or two. A 16-bit value in the upper half of a
// lane is that value in 16.16, so the points go straight into the lanes' upper halves.
using TexHalves = uint16_t __attribute__((vector_size(16)));
using TexWords = uint32_t __attribute__((vector_size(16)));
static_assert(std::endian::native == std::endian::little);

TexLanes LanesOf(const TexCoord& first, const TexCoord& second) {
    const TexWords points = {std::bit_cast<uint32_t>(first), std::bit_cast<uint32_t>(second), 0, 0};
    // The four 16-bit values, each under a zero: u, v of the first, then of the second.
    return std::bit_cast<TexLanes>(__builtin_shufflevector(
        TexHalves{}, std::bit_cast<TexHalves>(points), 0, 8, 1, 9, 2, 10, 3, 11));
}

} // namespace

void MapTriangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3, int16_t u1,
                 int16_t v1, int16_t u2, int16_t v2, int16_t u3, int16_t v3, const uint8_t* source,
                 uint8_t* destination) {
    const std::array<TexCoord, 3> points = {TexCoord{u1, v1}, TexCoord{u2, v2}, TexCoord{u3, v3}};
    FillTriangle<Fill::Map>(
        {{x1, x2, x3}, {y1, y2, y3}}, [&](int k) { return LanesOf(points[k], TexCoord{}); },
        {source, nullptr}, destination);
}

void DisplaceTriangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3,
                      int16_t u1, int16_t v1, int16_t u2, int16_t v2, int16_t u3, int16_t v3,
                      const uint8_t* source, uint8_t* destination) {
    const std::array<TexCoord, 3> points = {TexCoord{u1, v1}, TexCoord{u2, v2}, TexCoord{u3, v3}};
    FillTriangle<Fill::Displace>(
        {{x1, x2, x3}, {y1, y2, y3}}, [&](int k) { return LanesOf(points[k], TexCoord{}); },
        {source, nullptr}, destination);
}

void BumpTriangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3,
                  const std::array<TexCoord, 3>& bump, const std::array<TexCoord, 3>& environment,
                  const uint8_t* bumpPicture, const uint8_t* environmentPicture,
                  uint8_t* destination) {
    FillTriangle<Fill::MapThenDisplace>(
        {{x1, x2, x3}, {y1, y2, y3}}, [&](int k) { return LanesOf(bump[k], environment[k]); },
        {bumpPicture, environmentPicture}, destination);
}

std::array<int32_t, 4> DivideSteps(const std::array<int32_t, 4>& differences, int32_t count) {
    return std::bit_cast<std::array<int32_t, 4>>(
        DivideLanes<4>(std::bit_cast<TexLanes>(differences), count));
}
