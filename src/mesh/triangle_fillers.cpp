// The triangle fillers: a stable sort by y, the rejections, per-row edge steps and
// per-pixel span steps in 16.16, both span ends and both end rows filled. Accumulators
// are unsigned so that their 32-bit wrap-around is the register's.
#include "mesh/triangle_fillers.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int32_t kLastRow = 199;
constexpr int32_t kLastColumn = 319;
constexpr uint32_t kRowBytes = 320;
constexpr uint32_t kHalf = 0x8000; // one half in 16.16

struct Corner {
    int16_t x;
    int16_t y;
    int16_t u;
    int16_t v;
};

// A point on an edge, or a span position: x, u and v in 16.16.
struct EdgePoint {
    uint32_t x;
    uint32_t u;
    uint32_t v;
};

uint32_t ToFixed(int16_t value) {
    return static_cast<uint32_t>(static_cast<int32_t>(value)) << 16;
}

// The nearest whole number to a 16.16 value, halves going up (also below zero).
int32_t Nearest(uint32_t z) {
    const auto value = static_cast<int32_t>(z);
    return (value >> 16) + ((value >> 15) & 1);
}

// (to - from) / steps in signed 32-bit, truncated toward zero; 0 for no steps.
uint32_t StepOf(uint32_t from, uint32_t to, int32_t steps) {
    if (steps == 0) {
        return 0;
    }
    return static_cast<uint32_t>(static_cast<int32_t>(to - from) / steps);
}

EdgePoint EdgeStep(const Corner& from, const Corner& to) {
    const int32_t rows = int32_t{to.y} - int32_t{from.y};
    return {StepOf(ToFixed(from.x), ToFixed(to.x), rows),
            StepOf(ToFixed(from.u), ToFixed(to.u), rows),
            StepOf(ToFixed(from.v), ToFixed(to.v), rows)};
}

void Advance(EdgePoint& point, const EdgePoint& step) {
    point.x += step.x;
    point.u += step.u;
    point.v += step.v;
}

template <bool kDisplace>
void FillTriangle(Corner a, Corner b, Corner c, const uint8_t* source, uint8_t* destination) {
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

    const EdgePoint step12 = EdgeStep(a, b);
    const EdgePoint step23 = EdgeStep(b, c);
    const EdgePoint step13 = EdgeStep(a, c);
    EdgePoint longEdge{ToFixed(a.x), ToFixed(a.u), ToFixed(a.v)};
    EdgePoint shortEdge = longEdge;
    if (a.y == b.y) {
        shortEdge = {ToFixed(b.x), ToFixed(b.u), ToFixed(b.v)};
    }

    const int32_t lastRow = std::min<int32_t>(c.y, kLastRow);
    for (int32_t y = a.y; y <= lastRow; ++y) {
        if (y >= 0) {
            const bool longIsLeft =
                static_cast<int32_t>(longEdge.x) < static_cast<int32_t>(shortEdge.x);
            const EdgePoint& left = longIsLeft ? longEdge : shortEdge;
            const EdgePoint& right = longIsLeft ? shortEdge : longEdge;
            int32_t x = Nearest(left.x);
            const int32_t xb = Nearest(right.x);
            const int32_t count = xb - x + 1;
            const uint32_t du = StepOf(left.u, right.u, count);
            const uint32_t dv = StepOf(left.v, right.v, count);
            uint32_t u = left.u;
            uint32_t v = left.v;
            if (x < 0) {
                // The span starts left of the screen: skip the hidden texels at once,
                // which wraps exactly as stepping through them would.
                const auto hidden = static_cast<uint32_t>(-x);
                u += du * hidden;
                v += dv * hidden;
                x = 0;
            }
            const int32_t lastColumn = std::min(xb, kLastColumn);
            uint8_t* row = destination + static_cast<uint32_t>(y) * kRowBytes;
            // The span loop is the hot spot of both mesh scenes, so it does per pixel
            // only what changes per pixel. Nearest(z) is floor((z + half) / 65,536), and
            // the texel offset keeps only its low 16 bits, which are bits 16..31 of the
            // 32-bit sum z + half whether or not that sum wraps. So u and v carry the
            // half from the span's start, and each texel position is a plain shift.
            u += kHalf;
            v += kHalf;
            for (; x <= lastColumn; ++x) {
                uint32_t column = u >> 16;
                if constexpr (kDisplace) {
                    column += row[x];
                }
                row[x] = source[static_cast<uint16_t>((v >> 16) * kRowBytes + column)];
                u += du;
                v += dv;
            }
        }
        Advance(longEdge, step13);
        Advance(shortEdge, y < b.y ? step12 : step23);
    }
}

} // namespace

void MapTriangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3, int16_t u1,
                 int16_t v1, int16_t u2, int16_t v2, int16_t u3, int16_t v3, const uint8_t* source,
                 uint8_t* destination) {
    FillTriangle<false>({x1, y1, u1, v1}, {x2, y2, u2, v2}, {x3, y3, u3, v3}, source, destination);
}

void DisplaceTriangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3,
                      int16_t u1, int16_t v1, int16_t u2, int16_t v2, int16_t u3, int16_t v3,
                      const uint8_t* source, uint8_t* destination) {
    FillTriangle<true>({x1, y1, u1, v1}, {x2, y2, u2, v2}, {x3, y3, u3, v3}, source, destination);
}
