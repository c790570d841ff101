// The triangle fillers: a stable sort by y, the rejections, per-row edge steps and
// per-pixel span steps in 16.16, both span ends and both end rows filled. Accumulators
// are unsigned so that their 32-bit wrap-around is the register's.
#include "mesh/triangle_fillers.h"

#include <algorithm>
#include <array>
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

// How many texture points each corner carries.
template <Fill kFill> constexpr int kLayers = kFill == Fill::MapThenDisplace ? 2 : 1;

// A texture point, widened.
struct TexPoint {
    int32_t u;
    int32_t v;
};

// A vertex: its 16-bit screen position and texture points, widened.
template <int kCount> struct Corner {
    int32_t x;
    int32_t y;
    std::array<TexPoint, kCount> tex;
};

// A texture position on an edge or a span, in 16.16.
struct TexPosition {
    uint32_t u;
    uint32_t v;
};

// A point on an edge, or a span position: x and the texture positions in 16.16.
template <int kCount> struct EdgePoint {
    uint32_t x;
    std::array<TexPosition, kCount> tex;
};

uint32_t ToFixed(int32_t value) {
    return static_cast<uint32_t>(value) << 16;
}

template <int kCount> EdgePoint<kCount> ToFixed(const Corner<kCount>& corner) {
    EdgePoint<kCount> point{ToFixed(corner.x), {}};
    for (int k = 0; k < kCount; ++k) {
        point.tex[k] = {ToFixed(corner.tex[k].u), ToFixed(corner.tex[k].v)};
    }
    return point;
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

// The step of an edge per row; none for an edge within one row. Declared inline so that
// the compiler puts its three uses in place: it runs for every triangle.
template <int kCount>
inline EdgePoint<kCount> EdgeStep(const Corner<kCount>& from, const Corner<kCount>& to) {
    const int32_t rows = to.y - from.y;
    if (rows == 0) {
        return {};
    }
    EdgePoint<kCount> step{StepOf(ToFixed(from.x), ToFixed(to.x), rows), {}};
    for (int k = 0; k < kCount; ++k) {
        step.tex[k] = {StepOf(ToFixed(from.tex[k].u), ToFixed(to.tex[k].u), rows),
                       StepOf(ToFixed(from.tex[k].v), ToFixed(to.tex[k].v), rows)};
    }
    return step;
}

// Moves a point on by one step, or by a number of steps at once: the product wraps in
// 32 bits exactly as the repeated sum does.
template <int kCount>
[[gnu::always_inline]] inline void Advance(EdgePoint<kCount>& point, const EdgePoint<kCount>& step, uint32_t times = 1) {
    point.x += step.x * times;
    for (int k = 0; k < kCount; ++k) {
        point.tex[k].u += step.tex[k].u * times;
        point.tex[k].v += step.tex[k].v * times;
    }
}

// The offset of the texel at a span position, in bits 16..31. The texel offset is
// row * 320 + column in 16 bits; formed in the top half of a 32-bit sum its wrap-around
// comes free, and u's fraction below does no harm: (row * 320 * 65,536 + u) >> 16 is
// (row * 320 + (u >> 16)) mod 65,536.
inline uint32_t TexelSum(const TexPosition& at) {
    return (at.v >> 16) * (kRowBytes << 16) + at.u;
}

// One row: the texels from the left edge's position to the right edge's, both ends
// included, on the screen's columns only. left.x <= right.x as signed numbers. Always
// put in place, in both branches of the row loop: a call per row costs more than the
// short spans of the mesh scenes.
template <Fill kFill>
[[gnu::always_inline]] inline void FillSpan(const EdgePoint<kLayers<kFill>>& left, const EdgePoint<kLayers<kFill>>& right,
                     uint8_t* row, const std::array<const uint8_t*, kLayers<kFill>>& sources) {
    constexpr int kCount = kLayers<kFill>;
    const int32_t first = Nearest(left.x);
    const int32_t last = Nearest(right.x);
    if (last < 0 || first > kLastColumn) {
        return; // the whole span is off the screen
    }
    // Nearest keeps the order of its arguments, so the span has at least one pixel; a
    // single pixel takes no step, so it needs no division.
    const int32_t count = last - first + 1;
    std::array<TexPosition, kCount> step{};
    if (count > 1) {
        for (int k = 0; k < kCount; ++k) {
            step[k] = {StepOf(left.tex[k].u, right.tex[k].u, count),
                       StepOf(left.tex[k].v, right.tex[k].v, count)};
        }
    }
    // Nearest(z) is floor((z + half) / 65,536), and the texel offset keeps only its low
    // 16 bits, which are bits 16..31 of the 32-bit sum z + half whether or not that sum
    // wraps. So u and v carry the half from the span's start, and each texel position
    // is a plain shift.
    std::array<TexPosition, kCount> at;
    for (int k = 0; k < kCount; ++k) {
        at[k] = {left.tex[k].u + kHalf, left.tex[k].v + kHalf};
    }
    int32_t x = first;
    if (x < 0) {
        // The span starts left of the screen: skip the hidden texels at once, which
        // wraps exactly as stepping through them would.
        const auto hidden = static_cast<uint32_t>(-x);
        for (int k = 0; k < kCount; ++k) {
            at[k].u += step[k].u * hidden;
            at[k].v += step[k].v * hidden;
        }
        x = 0;
    }
    // At least one pixel is on the screen: x <= 319 and x <= last.
    uint8_t* pixel = row + x;
    uint8_t* const end = row + std::min(last, kLastColumn) + 1;
    if (kFill == Fill::Map && step[0].v == 0) {
        // The span runs along one texture row, as all of the picture zoom's do, so the
        // row's part of the offset stays as it is. (The mesh scenes' spans seldom do.)
        // The zoom's spans are long: two pixels a turn, after an odd one.
        const uint8_t* source = sources[0];
        const uint32_t rowPart = (at[0].v >> 16) * (kRowBytes << 16);
        const uint32_t du = step[0].u;
        uint32_t u = at[0].u;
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
    do {
        uint32_t texel = TexelSum(at[0]);
        if constexpr (kFill == Fill::Displace) {
            texel += uint32_t{*pixel} << 16;
        }
        uint8_t value = sources[0][texel >> 16];
        if constexpr (kFill == Fill::MapThenDisplace) {
            value = sources[1][(TexelSum(at[1]) + (uint32_t{value} << 16)) >> 16];
        }
        *pixel = value;
        for (int k = 0; k < kCount; ++k) {
            at[k].u += step[k].u;
            at[k].v += step[k].v;
        }
    } while (++pixel != end);
}

template <Fill kFill>
void FillTriangle(Corner<kLayers<kFill>> a, Corner<kLayers<kFill>> b, Corner<kLayers<kFill>> c,
                  const std::array<const uint8_t*, kLayers<kFill>>& sources, uint8_t* destination) {
    using Point = EdgePoint<kLayers<kFill>>;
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
    const Point step12 = EdgeStep(a, b);
    const Point step23 = EdgeStep(b, c);
    const Point step13 = EdgeStep(a, c);
    Point longEdge = ToFixed(a);
    Point shortEdge = a.y == b.y ? ToFixed(b) : longEdge;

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
    const Point* shortStep = &step12;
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

} // namespace

void MapTriangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3, int16_t u1,
                 int16_t v1, int16_t u2, int16_t v2, int16_t u3, int16_t v3, const uint8_t* source,
                 uint8_t* destination) {
    FillTriangle<Fill::Map>({x1, y1, {{{u1, v1}}}}, {x2, y2, {{{u2, v2}}}}, {x3, y3, {{{u3, v3}}}},
                            {source}, destination);
}

void DisplaceTriangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3,
                      int16_t u1, int16_t v1, int16_t u2, int16_t v2, int16_t u3, int16_t v3,
                      const uint8_t* source, uint8_t* destination) {
    FillTriangle<Fill::Displace>({x1, y1, {{{u1, v1}}}}, {x2, y2, {{{u2, v2}}}},
                                 {x3, y3, {{{u3, v3}}}}, {source}, destination);
}

void BumpTriangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3,
                  const std::array<TexCoord, 3>& bump, const std::array<TexCoord, 3>& environment,
                  const uint8_t* bumpPicture, const uint8_t* environmentPicture,
                  uint8_t* destination) {
    FillTriangle<Fill::MapThenDisplace>(
        {x1, y1, {{{bump[0].u, bump[0].v}, {environment[0].u, environment[0].v}}}},
        {x2, y2, {{{bump[1].u, bump[1].v}, {environment[1].u, environment[1].v}}}},
        {x3, y3, {{{bump[2].u, bump[2].v}, {environment[2].u, environment[2].v}}}},
        {bumpPicture, environmentPicture}, destination);
}
