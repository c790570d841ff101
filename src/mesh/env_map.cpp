// Environment-map coordinates. The normal mixes screen pixels (x, y) with object units
// (z), all as 16-bit values whose differences and products wrap; only its squared length
// is taken in 32 bits.
#include "mesh/env_map.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "maths/startup_tables.h"
#include "maths/wrap.h"
#include "mesh/mesh_buffers.h"

std::array<TexCoord, 1401> EnvCoords{};
std::array<std::array<uint16_t, 4>, 1401> FaceCorners{};
std::array<bool, 1401> EnvCoordGiven{};

namespace {

// The radius of the frame's map, and per vertex number the face (from 1) that gives the
// vertex its position, 0 where no face uses it.
int16_t envRadius = 0;
std::array<uint16_t, 1401> givingFace{};
// The faces givingFace was noted from; no faces at first, so the first frame notes them.
std::array<MeshFace, kMeshCapacity> notedFaces{};
int16_t notedFaceCount = -1;

// A view coordinate as an unsigned 32-bit number. The normal's differences and products
// are 16-bit and wrap, and the low 16 bits of a difference or product depend only on the
// low 16 bits of its terms: so the whole cross product is taken in 32-bit unsigned
// arithmetic, and each component is cut to 16 bits once, at its end.
uint32_t Low(int32_t coordinate) {
    return static_cast<uint32_t>(coordinate);
}

uint32_t Square(int16_t n) {
    return static_cast<uint32_t>(int32_t{n} * int32_t{n});
}

// The table index for an offset from the centre. The offsets stay within -127 to 127 as
// long as the length fits its 16-bit divisor; when the divisor wraps they can run off the
// 257-entry tables, so the index is held inside them.
size_t AsinIndex(int16_t offset) {
    const auto index = static_cast<uint32_t>(offset + 128);
    if (index <= 256) {
        return index;
    }
    return offset < 0 ? 0 : 256;
}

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
    // The SSE2 root leaves errno alone, so no library call stands by for a negative.
    const int64_t above = int64_t{s} + 1;
    const __m128d square = _mm_set_sd(static_cast<double>(above));
    const auto root = static_cast<int64_t>(_mm_cvtsd_f64(_mm_sqrt_sd(square, square)));
    if (root * root != above) {
        return static_cast<uint32_t>(root);
    }
    return NewtonFromS(s);
}

namespace {

// The texel position that the normal of the face over these corners picks.
TexCoord FaceCoord(const std::array<uint16_t, 4>& corners, int16_t radius) {
    const MeshVertex& a = ViewVertices[corners[0] - 1];
    const MeshVertex& b = ViewVertices[corners[1] - 1];
    const MeshVertex& c = ViewVertices[corners[2] - 1];
    const uint32_t abx = Low(b.x) - Low(a.x), aby = Low(b.y) - Low(a.y), abz = Low(b.z) - Low(a.z);
    const uint32_t acx = Low(c.x) - Low(a.x), acy = Low(c.y) - Low(a.y), acz = Low(c.z) - Low(a.z);
    const int16_t nx = Wrap16(aby * acz - acy * abz);
    const int16_t ny = Wrap16(abx * acz - acx * abz);
    const int16_t nz = Wrap16(aby * acx - acy * abx);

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

void WorkOutEnvCoord(uint16_t vertex) {
    const uint16_t number = givingFace[vertex];
    if (number == 0) {
        EnvCoordGiven[vertex] = true;
        return; // no face uses it: it keeps its old position
    }
    // The vertex is one of the corners its giving face gives to.
    const std::array<uint16_t, 4>& corners = FaceCorners[number];
    const TexCoord coord = FaceCoord(corners, envRadius);
    const auto give = [&](uint16_t corner) {
        if (givingFace[corner] == number) {
            EnvCoords[corner] = coord;
            EnvCoordGiven[corner] = true;
        }
    };
    give(corners[0]);
    give(corners[1]);
    give(corners[2]);
}

void BeginEnvMap(int16_t radius) {
    envRadius = radius;
    EnvCoordGiven.fill(false);
    // The corners and giving faces change only with the faces, which stay the same
    // through a scene: they are noted again only when the faces differ from those they
    // were noted from.
    const auto faceBytes = static_cast<size_t>(std::max<int16_t>(FaceCount, 0)) * sizeof(MeshFace);
    const bool sameFaces =
        FaceCount == notedFaceCount &&
        (faceBytes == 0 || std::memcmp(MeshFaces, notedFaces.data(), faceBytes) == 0);
    if (sameFaces) {
        return;
    }
    givingFace.fill(0);
    for (int32_t k = 0; k < FaceCount; ++k) {
        const MeshFace& face = MeshFaces[k];
        const auto number = static_cast<uint16_t>(k + 1);
        FaceCorners[number] = {WrapU16(face.a), WrapU16(face.b), WrapU16(face.c), 0};
        givingFace[WrapU16(face.a)] = number;
        givingFace[WrapU16(face.b)] = number;
        givingFace[WrapU16(face.c)] = number;
    }
    if (faceBytes > 0) {
        std::memcpy(notedFaces.data(), MeshFaces, faceBytes);
    }
    notedFaceCount = FaceCount;
}

void EnvMapCoords(int16_t radius) {
    BeginEnvMap(radius);
    for (int32_t k = 0; k < FaceCount; ++k) {
        const MeshFace& face = MeshFaces[k];
        for (const uint16_t corner : {WrapU16(face.a), WrapU16(face.b), WrapU16(face.c)}) {
            EnvCoordOf(corner);
        }
    }
}
