// The triangle fillers: a stable sort by y, the rejections, per-row edge steps and
// per-pixel span steps in 16.16, both span ends and both end rows filled. Accumulators
// are unsigned so that their 32-bit wrap-around is the register's.
#include "mesh/triangle_fillers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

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

// A point on an edge: x and the texture points in 16.16.
struct EdgePoint {
    uint32_t x;
    TexLanes tex;
};

uint32_t ToFixed(int32_t value) {
    return static_cast<uint32_t>(value) << 16;
}

EdgePoint ToFixed(const Corner& corner) {
    return {ToFixed(corner.x), corner.tex};
}

// The nearest whole number to a 16.16 value, halves going up (also below zero):
// floor((z + half) / 65,536), the sum taken in 64 bits so that it cannot overflow.
int32_t Nearest(uint32_t z) {
    return static_cast<int32_t>((int64_t{static_cast<int32_t>(z)} + kHalf) >> 16);
}

// (to - from) / steps in signed 32-bit, truncated toward zero; steps > 0.
uint32_t StepOf(uint32_t from, uint32_t to, int32_t steps) {
    return static_cast<uint32_t>(static_cast<int32_t>(to - from) / steps);
}

// The same for the lanes a walk uses: each difference divided on its own.
template <int kCount> TexLanes StepsOf(const TexLanes& from, const TexLanes& to, int32_t steps) {
    const TexLanes difference = to - from;
    TexLanes step = {};
#pragma GCC unroll 4
    for (int k = 0; k < kCount; ++k) {
        step[k] = static_cast<uint32_t>(static_cast<int32_t>(difference[k]) / steps);
    }
    return step;
}

// The step of an edge per row; none for an edge within one row. Declared inline so that
// the compiler puts its three uses in place: it runs for every triangle.
template <int kCount> inline EdgePoint EdgeStep(const Corner& from, const Corner& to) {
    const int32_t rows = to.y - from.y;
    if (rows == 0) {
        return {0, TexLanes{}};
    }
    return {StepOf(ToFixed(from.x), ToFixed(to.x), rows), StepsOf<kCount>(from.tex, to.tex, rows)};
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

// The offset of the texel at a span position, in bits 16..31. The texel offset is
// row * 320 + column in 16 bits; formed in the top half of a 32-bit sum its wrap-around
// comes free, and u's fraction below does no harm: (row * 320 * 65,536 + u) >> 16 is
// (row * 320 + (u >> 16)) mod 65,536.
inline uint32_t TexelSum(uint32_t u, uint32_t v) {
    return (v >> 16) * (kRowBytes << 16) + u;
}

// The pictures a walk reads: the first, and for the bump scene's pair the second.
struct Sources {
    const uint8_t* first;
    const uint8_t* second;
};

// One row: the texels from the left edge's position to the right edge's, both ends
// included, on the screen's columns only. left.x <= right.x as signed numbers. Always
// put in place, in both branches of the row loop: a call per row costs more than the
// short spans of the mesh scenes.
template <Fill kFill>
[[gnu::always_inline]] inline void FillSpan(const EdgePoint& left, const EdgePoint& right,
                                            uint8_t* row, const Sources& sources) {
    const int32_t first = Nearest(left.x);
    const int32_t last = Nearest(right.x);
    if (last < 0 || first > kLastColumn) {
        return; // the whole span is off the screen
    }
    // Nearest keeps the order of its arguments, so the span has at least one pixel; a
    // single pixel takes no step, so it needs no division.
    const int32_t count = last - first + 1;
    // Nearest(z) is floor((z + half) / 65,536), and the texel offset keeps only its low
    // 16 bits, which are bits 16..31 of the 32-bit sum z + half whether or not that sum
    // wraps. So u and v carry the half from the span's start, and each texel position
    // is a plain shift.
    const TexLanes at = left.tex + kHalf;
    const TexLanes difference = right.tex - left.tex;
    std::array<uint32_t, kLanes<kFill>> position{};
    std::array<uint32_t, kLanes<kFill>> step{};
#pragma GCC unroll 4
    for (size_t k = 0; k < position.size(); ++k) {
        position[k] = at[k];
    }
    if (count > 1) {
#pragma GCC unroll 4
        for (size_t k = 0; k < step.size(); ++k) {
            step[k] = static_cast<uint32_t>(static_cast<int32_t>(difference[k]) / count);
        }
    }
    int32_t x = first;
    if (x < 0) {
        // The span starts left of the screen: skip the hidden texels at once, which
        // wraps exactly as stepping through them would.
#pragma GCC unroll 4
        for (size_t k = 0; k < position.size(); ++k) {
            position[k] += step[k] * static_cast<uint32_t>(-x);
        }
        x = 0;
    }
    // At least one pixel is on the screen: x <= 319 and x <= last.
    uint8_t* pixel = row + x;
    uint8_t* const end = row + std::min(last, kLastColumn) + 1;
    uint32_t u = position[0];
    uint32_t v = position[1];
    const uint32_t du = step[0];
    const uint32_t dv = step[1];
    const uint8_t* const source = sources.first;
    if (kFill == Fill::Map && dv == 0) {
        // The span runs along one texture row, as all of the picture zoom's do, so the
        // row's part of the offset stays as it is. (The mesh scenes' spans seldom do.)
        // The zoom's spans are long: two pixels a turn, after an odd one.
        const uint32_t rowPart = (v >> 16) * (kRowBytes << 16);
        if ((end - pixel) % 2 != 0) {
            *pixel++ = source[(rowPart + u) >> 16];
            u += du;
        }
        for (; pixel != end; pixel += 2) {
            pixel[0] = source[(rowPart + u) >> 16];
            pixel[1] = source[(rowPart + u + du) >> 16];
            u += 2 * du;
        }
        return;
    }
    if constexpr (kFill == Fill::MapThenDisplace) {
        uint32_t u2 = position[2];
        uint32_t v2 = position[3];
        const uint32_t du2 = step[2];
        const uint32_t dv2 = step[3];
        do {
            const uint8_t bump = source[TexelSum(u, v) >> 16];
            *pixel = sources.second[(TexelSum(u2, v2) + (uint32_t{bump} << 16)) >> 16];
            u += du;
            v += dv;
            u2 += du2;
            v2 += dv2;
        } while (++pixel != end);
    } else {
        do {
            uint32_t texel = TexelSum(u, v);
            if constexpr (kFill == Fill::Displace) {
                texel += uint32_t{*pixel} << 16;
            }
            *pixel = source[texel >> 16];
            u += du;
            v += dv;
        } while (++pixel != end);
    }
}

template <Fill kFill>
void FillTriangle(Corner a, Corner b, Corner c, const Sources& sources, uint8_t* destination) {
    constexpr int kCount = kLanes<kFill>;
    if (a.y > b.y) {
        std::swap(a, b);
    }
    if (a.y > c.y) {
        std::swap(a, c);
    }
    if (b.y > c.y) {
        std::swap(b, c);
    }
    if (a.y > kLastRow || c.y < 0) {
        return;
    }
    if ((a.x < 0 && b.x < 0 && c.x < 0) ||
        (a.x > kLastColumn && b.x > kLastColumn && c.x > kLastColumn)) {
        return;
    }

    // The long edge runs from a to c; the short one from a to b, then on from where it
    // got to with the steps of b to c (from b itself when a and b share a row).
    const EdgePoint step12 = EdgeStep<kCount>(a, b);
    const EdgePoint step23 = EdgeStep<kCount>(b, c);
    const EdgePoint step13 = EdgeStep<kCount>(a, c);
    EdgePoint longEdge = ToFixed(a);
    EdgePoint shortEdge = a.y == b.y ? ToFixed(b) : longEdge;

    int32_t y = a.y;
    if (y < 0) {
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
    const int32_t lastRow = std::min<int32_t>(c.y, kLastRow);
    uint8_t* row = destination + static_cast<uint32_t>(y) * kRowBytes;
    uint8_t* halfEnd =
        destination + static_cast<uint32_t>(std::clamp<int32_t>(b.y, y, lastRow + 1)) * kRowBytes;
    uint8_t* const end = destination + static_cast<uint32_t>(lastRow + 1) * kRowBytes;
    const EdgePoint* shortStep = &step12;
    for (;;) {
        for (; row != halfEnd; row += kRowBytes) {
            if (static_cast<int32_t>(longEdge.x) < static_cast<int32_t>(shortEdge.x)) {
                FillSpan<kFill>(longEdge, shortEdge, row, sources);
            } else {
                FillSpan<kFill>(shortEdge, longEdge, row, sources);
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

// A corner with one texture point, or two. A 16-bit value in the upper half of a lane
// is that value in 16.16, so the points go straight into the lanes' upper halves.
using TexHalves = uint16_t __attribute__((vector_size(16)));
static_assert(std::endian::native == std::endian::little);

Corner CornerOf(int16_t x, int16_t y, int16_t u, int16_t v) {
    const TexHalves halves = {0, static_cast<uint16_t>(u), 0, static_cast<uint16_t>(v), 0, 0, 0, 0};
    return {x, y, std::bit_cast<TexLanes>(halves)};
}

Corner CornerOf(int16_t x, int16_t y, const TexCoord& first, const TexCoord& second) {
    const TexHalves halves = {
        0, static_cast<uint16_t>(first.u),  0, static_cast<uint16_t>(first.v),
        0, static_cast<uint16_t>(second.u), 0, static_cast<uint16_t>(second.v)};
    return {x, y, std::bit_cast<TexLanes>(halves)};
}

} // namespace

void MapTriangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3, int16_t u1,
                 int16_t v1, int16_t u2, int16_t v2, int16_t u3, int16_t v3, const uint8_t* source,
                 uint8_t* destination) {
    FillTriangle<Fill::Map>(CornerOf(x1, y1, u1, v1), CornerOf(x2, y2, u2, v2),
                            CornerOf(x3, y3, u3, v3), {source, nullptr}, destination);
}

void DisplaceTriangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3,
                      int16_t u1, int16_t v1, int16_t u2, int16_t v2, int16_t u3, int16_t v3,
                      const uint8_t* source, uint8_t* destination) {
    FillTriangle<Fill::Displace>(CornerOf(x1, y1, u1, v1), CornerOf(x2, y2, u2, v2),
                                 CornerOf(x3, y3, u3, v3), {source, nullptr}, destination);
}

void BumpTriangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3,
                  const std::array<TexCoord, 3>& bump, const std::array<TexCoord, 3>& environment,
                  const uint8_t* bumpPicture, const uint8_t* environmentPicture,
                  uint8_t* destination) {
    FillTriangle<Fill::MapThenDisplace>(
        CornerOf(x1, y1, bump[0], environment[0]), CornerOf(x2, y2, bump[1], environment[1]),
        CornerOf(x3, y3, bump[2], environment[2]), {bumpPicture, environmentPicture}, destination);
}
