// Environment-map coordinates. The normal mixes screen pixels (x, y) with object units
// (z), all as 16-bit values whose differences and products wrap; only its squared length
// is taken in 32 bits.
#include "mesh/env_map.h"

#include <algorithm>
#include <cmath>

#include "intro/startup_tables.h"
#include "intro/wrap.h"
#include "mesh/mesh_buffers.h"

std::array<TexCoord, 1401> EnvCoords{};

namespace {

struct Point16 {
    int16_t x;
    int16_t y;
    int16_t z;
};

Point16 ViewPoint(int32_t vertexNumber) {
    const MeshVertex& v = ViewVertices[WrapU16(vertexNumber) - 1];
    return {Wrap16(v.x), Wrap16(v.y), Wrap16(v.z)};
}

// p x q - r x s, each product cut to 16 bits.
int16_t Cross16(int16_t p, int16_t q, int16_t r, int16_t s) {
    return Sub16(Mul16(p, q), Mul16(r, s));
}

uint32_t Square(int16_t n) {
    return static_cast<uint32_t>(int32_t{n} * int32_t{n});
}

// The table index for an offset from the centre. The offsets stay within -127 to 127 as
// long as the length fits its 16-bit divisor; when the divisor wraps they can run off the
// 257-entry tables, so the index is held inside them.
size_t AsinIndex(int16_t offset) {
    return static_cast<size_t>(std::clamp(offset + 128, 0, 256));
}

} // namespace

namespace {

// Newton's iteration itself. The quotient divides s, as a non-negative 64-bit number, by
// the estimate read as a signed 32-bit number; sums and the halving are unsigned 32-bit.
uint32_t NewtonFromS(uint32_t s) {
    if (s == 0) {
        return 0;
    }
    int32_t x = static_cast<int32_t>(s);
    uint32_t previous = 0;
    for (;;) {
        const auto quotient = static_cast<uint32_t>(int64_t{s} / int64_t{x});
        const uint32_t estimate = (quotient + static_cast<uint32_t>(x)) >> 1;
        if (previous - estimate <= 1) {
            return estimate;
        }
        previous = estimate;
        x = static_cast<int32_t>(estimate);
    }
}

} // namespace

// Where the iteration ends is known without running it, except in one case. With r the
// floor root, the first estimate is r or more, and every estimate above r + 1 falls by
// two or more, save r + 2 when s = (r + 1)^2 - 1, which falls to r + 1; from r + 1 the
// next is r, and from r it stays or comes back from r + 1. So the loop ends at r, or at
// r + 1 when its path passes through r + 2 with s + 1 a square: only for those s does the
// path decide, and only for them is it run (some end one high, some do not).
uint32_t NormalLength(uint32_t s) {
    // The floor root of s + 1 is r unless s + 1 is a square. A double's root, cut to a
    // whole number, is the floor root for every number up to 2^32: one below a square k^2
    // lies more than 1 / (2k) under k, far more than the double's rounding.
    const int64_t above = int64_t{s} + 1;
    const auto root = static_cast<int64_t>(std::sqrt(static_cast<double>(above)));
    if (root * root != above) {
        return static_cast<uint32_t>(root);
    }
    return NewtonFromS(s);
}

namespace {

// The texel position that a face's normal picks.
TexCoord FaceCoord(const MeshFace& face, int16_t radius) {
    const Point16 a = ViewPoint(face.a);
    const Point16 b = ViewPoint(face.b);
    const Point16 c = ViewPoint(face.c);
    const int16_t abx = Sub16(b.x, a.x), aby = Sub16(b.y, a.y), abz = Sub16(b.z, a.z);
    const int16_t acx = Sub16(c.x, a.x), acy = Sub16(c.y, a.y), acz = Sub16(c.z, a.z);
    const int16_t nx = Cross16(aby, acz, acy, abz);
    const int16_t ny = Cross16(abx, acz, acx, abz);
    const int16_t nz = Cross16(aby, acx, acy, abx);

    const uint32_t s = Square(nx) + Square(ny) + Square(nz);
    const uint32_t length = NormalLength(s);
    const int16_t divisor = Add16(Wrap16(length), 1);
    int16_t ou = 0;
    int16_t ov = 0;
    if (divisor != 0) {
        ou = Wrap16((int32_t{nx} * radius) / divisor);
        ov = Wrap16((int32_t{ny} * radius) / divisor);
    }
    return {AsinTableX[AsinIndex(ou)], AsinTableY[AsinIndex(ov)]};
}

} // namespace

void EnvMapCoords(int16_t radius) {
    // A vertex keeps the position of the last face in face order that uses it. The faces
    // are taken from the last to the first, each vertex takes the first position it is
    // offered, and a face whose three vertices all have theirs is not worked out: about
    // half of them on a closed mesh, with the same result as every face in turn.
    std::array<bool, 1401> given{};
    for (int32_t k = FaceCount - 1; k >= 0; --k) {
        const MeshFace& face = MeshFaces[k];
        const uint16_t vertices[3] = {WrapU16(face.a), WrapU16(face.b), WrapU16(face.c)};
        if (given[vertices[0]] && given[vertices[1]] && given[vertices[2]]) {
            continue;
        }
        const TexCoord coord = FaceCoord(face, radius);
        for (const uint16_t vertex : vertices) {
            if (!given[vertex]) {
                EnvCoords[vertex] = coord;
                given[vertex] = true;
            }
        }
    }
}
