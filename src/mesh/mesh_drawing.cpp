// The mesh scenes' face loops and the bump coordinates. The fillers clip at the screen's
// edges; there is no other culling than the facing test.
#include "mesh/mesh_drawing.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

#include "maths/wrap.h"
#include "mesh/env_map.h"
#include "mesh/face_order.h"
#include "mesh/mesh_buffers.h"
#include "mesh/triangle_fillers.h"

std::array<TexCoord, 1401> BumpCoords{};

uint32_t WholeSquareRoot(uint32_t n) {
    auto root = static_cast<uint64_t>(std::sqrt(static_cast<double>(n)));
    while (root * root > n) {
        --root;
    }
    while ((root + 1) * (root + 1) <= n) {
        ++root;
    }
    return static_cast<uint32_t>(root);
}

void BuildBumpCoords() {
    int16_t minX = 0;
    int16_t minY = 0;
    int16_t minZ = 0;
    for (int32_t k = 0; k < VertexCount; ++k) {
        minX = std::min(minX, Wrap16(MeshVertices[k].x));
        minY = std::min(minY, Wrap16(MeshVertices[k].y));
        minZ = std::min(minZ, Wrap16(MeshVertices[k].z));
    }
    const auto square = [](int16_t d) { return static_cast<uint32_t>(int32_t{d} * int32_t{d}); };
    for (int32_t k = 0; k < VertexCount; ++k) {
        const int16_t dx = Sub16(Wrap16(MeshVertices[k].x), minX);
        const int16_t dy = Sub16(Wrap16(MeshVertices[k].y), minY);
        const int16_t dz = Sub16(Wrap16(MeshVertices[k].z), minZ);
        BumpCoords[k + 1] = {Wrap16(WholeSquareRoot(square(dx) + square(dz))),
                             Wrap16(WholeSquareRoot(square(dz) + square(dy)))};
    }
}

namespace {

// Calls draw with the corners a, b, c of every facing face from sorted position
// firstPosition to FaceCount. The fillers change neither the order nor the face count,
// so the loop reads the order's address and the count once.
template <typename Draw> void DrawFacingFaces(int32_t firstPosition, Draw draw) {
    const FaceOrderEntry* const order = FaceOrder;
    const int32_t lastPosition = FaceCount;
    for (int32_t position = firstPosition; position <= lastPosition; ++position) {
        const uint16_t face = order[position - 1].face;
        if (FaceTurnedToViewer[face]) {
            const std::array<uint16_t, 4>& corners = FaceCorners[face];
            draw(corners[0], corners[1], corners[2]);
        }
    }
}

} // namespace

// The environment positions are looked up before the screen corners are read, so that a
// face turned away keeps nothing for the drawing.
void DrawBumpedMesh(int32_t firstPosition, const uint8_t* bumpPicture, const uint8_t* environment,
                    uint8_t* page) {
    DrawFacingFaces(firstPosition, [=](uint16_t a, uint16_t b, uint16_t c) {
        const std::array<TexCoord, 3> mirror = {EnvCoordOf(a), EnvCoordOf(b), EnvCoordOf(c)};
        const std::array<TexCoord, 3> bump = {BumpCoords[a], BumpCoords[b], BumpCoords[c]};
        BumpTriangle(ScreenX[a], ScreenY[a], ScreenX[b], ScreenY[b], ScreenX[c], ScreenY[c], bump,
                     mirror, bumpPicture, environment, page);
    });
}

void DrawMirroredMesh(int32_t firstPosition, const uint8_t* environment, uint8_t* page) {
    DrawFacingFaces(firstPosition, [=](uint16_t a, uint16_t b, uint16_t c) {
        const TexCoord e1 = EnvCoordOf(a);
        const TexCoord e2 = EnvCoordOf(b);
        const TexCoord e3 = EnvCoordOf(c);
        MapTriangle(ScreenX[a], ScreenY[a], ScreenX[b], ScreenY[b], ScreenX[c], ScreenY[c], e1.u,
                    e1.v, e2.u, e2.v, e3.u, e3.v, environment, page);
    });
}

namespace {

// The smallest (or largest) of the eight words.
int16_t Fold(__m128i words, __m128i (*pick)(__m128i, __m128i)) {
    words = pick(words, _mm_shuffle_epi32(words, _MM_SHUFFLE(1, 0, 3, 2)));
    words = pick(words, _mm_shuffle_epi32(words, _MM_SHUFFLE(2, 3, 0, 1)));
    words = pick(words, _mm_shufflelo_epi16(words, _MM_SHUFFLE(2, 3, 0, 1)));
    return static_cast<int16_t>(_mm_cvtsi128_si32(words));
}

// The least and the greatest of n 16-bit values (n >= 0), eight at a time; none leaves
// them crossed at INT16_MAX and INT16_MIN.
struct Extent {
    int16_t least;
    int16_t greatest;
};

Extent ExtentOf(const int16_t* values, int32_t n) {
    __m128i least = _mm_set1_epi16(INT16_MAX);
    __m128i greatest = _mm_set1_epi16(INT16_MIN);
    int32_t k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + k));
        least = _mm_min_epi16(least, eight);
        greatest = _mm_max_epi16(greatest, eight);
    }
    Extent extent{Fold(least, [](__m128i a, __m128i b) { return _mm_min_epi16(a, b); }),
                  Fold(greatest, [](__m128i a, __m128i b) { return _mm_max_epi16(a, b); })};
    for (; k < n; ++k) {
        extent.least = std::min(extent.least, values[k]);
        extent.greatest = std::max(extent.greatest, values[k]);
    }
    return extent;
}

} // namespace

PageArea MeshArea() {
    // From this span on, in columns or in rows, a face's spans may leave its corners' columns.
    constexpr int32_t kWrappingSpan = 32768;
    const Extent rows = ExtentOf(ScreenY.data() + 1, VertexCount);
    const Extent columns = ExtentOf(ScreenX.data() + 1, VertexCount);
    int32_t left = columns.least;
    int32_t right = columns.greatest;
    if (right - left >= kWrappingSpan) {
        left = kWholePicture.left;
        right = kWholePicture.right;
    } else if (int32_t{rows.greatest} - rows.least >= kWrappingSpan) {
        --left;
        ++right;
    }
    // Kept to the picture; with every vertex past one side, the range comes out empty.
    return {std::max<int32_t>(rows.least, kWholePicture.top),
            std::min<int32_t>(rows.greatest, kWholePicture.bottom),
            std::max<int32_t>(left, kWholePicture.left),
            std::min<int32_t>(right, kWholePicture.right)};
}
