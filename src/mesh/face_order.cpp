// Face order, facing test and the per-frame mesh pipeline. The sort keeps its own stack
// of ranges instead of recursing: sorted keys make the partitions split off one entry at
// a time, and 1400 faces would otherwise nest 1400 calls deep. The ranges are taken in
// the order the recursion would take them, so every exchange is the same.
#include "mesh/face_order.h"

#include <emmintrin.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <utility>

#include "maths/wrap.h"
#include "mesh/env_map.h"
#include "mesh/vertex_transform.h"

std::array<int16_t, 1401> ScreenX{};
std::array<int16_t, 1401> ScreenY{};
std::array<int32_t, 1401> ViewDepth{};
std::array<bool, 1401> FaceTurnedToViewer{};

namespace {

constexpr int kViewShift = 8; // screen offset = 256 x coordinate / depth

struct SortRange {
    int16_t lo;
    int16_t hi;
};

// Exchanges two entries as whole 8-byte words, padding and all.
void Exchange(FaceOrderEntry& a, FaceOrderEntry& b) {
    static_assert(sizeof(FaceOrderEntry) == sizeof(uint64_t));
    uint64_t wordA = 0;
    uint64_t wordB = 0;
    std::memcpy(&wordA, &a, sizeof wordA);
    std::memcpy(&wordB, &b, sizeof wordB);
    std::memcpy(&a, &wordB, sizeof wordB);
    std::memcpy(&b, &wordA, sizeof wordA);
}

// Settles three entries as the scheme would: with p, b and c their keys in place, a
// partition around p, then the scheme on the two entries it leaves together.
void SortThree(FaceOrderEntry* entries) {
    const int32_t p = entries[0].key;
    const int32_t b = entries[1].key;
    const int32_t c = entries[2].key;
    if (c < p) {
        if (b < p) {
            // p stays first; b and c are two entries left together.
            if (c >= b) {
                Exchange(entries[1], entries[2]);
            }
        } else {
            Exchange(entries[0], entries[1]); // b, p, c
        }
        return;
    }
    // c is exchanged with p first; what follows depends on b.
    uint64_t words[3];
    std::memcpy(words, entries, sizeof words);
    const auto place = [&](int at, int from) {
        std::memcpy(&entries[at], &words[from], sizeof words[from]);
    };
    if (b > p && b >= c) {
        place(0, 1); // b, c, p
        place(1, 2);
        place(2, 0);
    } else if (b >= p) {
        place(0, 2); // c, b, p
        place(2, 0);
    } else {
        place(0, 2); // c, p, b
        place(1, 0);
        place(2, 1);
    }
}

// Face k's depth key, as the painting order takes it.
void KeyFace(int32_t k, uint16_t a, uint16_t b, uint16_t c) {
    const int32_t key = Add32(Add32(ViewDepth[b], ViewDepth[a]), ViewDepth[c]);
    FaceOrder[k] = {static_cast<uint16_t>(k + 1), key};
}

// The screen corners of eight faces, one face a lane: x and y of corners a, b and c.
struct EightFaces {
    __m128i xa, ya, xb, yb, xc, yc;
};

template <int kLane> void GatherFace(int32_t k, EightFaces& eight) {
    const std::array<uint16_t, 4>& corners = FaceCorners[k + 1];
    const uint16_t a = corners[0];
    const uint16_t b = corners[1];
    const uint16_t c = corners[2];
    KeyFace(k, a, b, c);
    eight.xa = _mm_insert_epi16(eight.xa, ScreenX[a], kLane);
    eight.ya = _mm_insert_epi16(eight.ya, ScreenY[a], kLane);
    eight.xb = _mm_insert_epi16(eight.xb, ScreenX[b], kLane);
    eight.yb = _mm_insert_epi16(eight.yb, ScreenY[b], kLane);
    eight.xc = _mm_insert_epi16(eight.xc, ScreenX[c], kLane);
    eight.yc = _mm_insert_epi16(eight.yc, ScreenY[c], kLane);
}

// Keys and facing of faces k to k + 7: FaceWinding in eight 16-bit lanes, whose
// differences and products wrap as the scalar ones do.
template <int... kLanes>
void KeyAndFaceEight(int32_t k, std::integer_sequence<int, kLanes...> /*lanes*/) {
    EightFaces eight{};
    (GatherFace<kLanes>(k + kLanes, eight), ...);
    const __m128i winding = _mm_sub_epi16(
        _mm_mullo_epi16(_mm_sub_epi16(eight.yc, eight.ya), _mm_sub_epi16(eight.xb, eight.xa)),
        _mm_mullo_epi16(_mm_sub_epi16(eight.yb, eight.ya), _mm_sub_epi16(eight.xc, eight.xa)));
    // 1 in each byte whose face has a negative winding.
    const __m128i negative = _mm_srli_epi16(winding, 15);
    static_assert(sizeof(bool) == 1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(FaceTurnedToViewer.data() + k + 1),
                     _mm_packus_epi16(negative, negative));
}

} // namespace

void TransformMesh(int16_t radius) {
    ViewMeshOnScreen(MeshVertices, ViewVertices, VertexCount,
                     {AngleX, AngleY, AngleZ, kViewShift, ViewDistance, CentreX, CentreY},
                     {ScreenX.data() + 1, ScreenY.data() + 1, ViewDepth.data() + 1});
    BeginEnvMap(radius);
    int32_t k = 0;
    for (; k + 8 <= FaceCount; k += 8) {
        KeyAndFaceEight(k, std::make_integer_sequence<int, 8>{});
    }
    for (; k < FaceCount; ++k) {
        const std::array<uint16_t, 4>& corners = FaceCorners[k + 1];
        const uint16_t a = corners[0];
        const uint16_t b = corners[1];
        const uint16_t c = corners[2];
        KeyFace(k, a, b, c);
        FaceTurnedToViewer[k + 1] =
            FaceWinding(ScreenX[a], ScreenY[a], ScreenX[b], ScreenY[b], ScreenX[c], ScreenY[c]) < 0;
    }
    SortFaces(FaceOrder, 0, static_cast<int16_t>(FaceCount - 1));
}

void SortFaces(FaceOrderEntry* entries, int16_t lo, int16_t hi) {
    // Ranges waiting on the stack never overlap and hold two entries or more, so half
    // the buffer's capacity is room enough.
    std::array<SortRange, kMeshCapacity / 2 + 1> pending;
    size_t waiting = 0;
    int32_t first = lo;
    int32_t last = hi;
    for (;;) {
        if (last - first > 2) {
            // The scans need no bounds: the first entry holds the pivot key, so the first
            // scan from the left stops there at once and the first from the right stops
            // there at the latest; after each exchange, the two entries just exchanged
            // stop the next two scans. The left scan keeps a pointer one past its entry
            // and the right one a pointer to its entry, so that neither ever points
            // before the buffer and each scan is a single pointer step.
            const int32_t pivot = entries[first].key;
            FaceOrderEntry* pastLeft = entries + first;
            FaceOrderEntry* right = entries + last + 1;
            int32_t i = 0;
            int32_t j = 0;
            for (;;) {
                do {
                    ++pastLeft;
                } while (pastLeft[-1].key > pivot);
                do {
                    --right;
                } while (right->key < pivot);
                if (pastLeft - 1 > right) {
                    i = static_cast<int32_t>(pastLeft - entries) - 1;
                    j = static_cast<int32_t>(right - entries);
                    break;
                }
                Exchange(pastLeft[-1], *right);
                if (right <= pastLeft) {
                    i = static_cast<int32_t>(pastLeft - entries);
                    j = static_cast<int32_t>(right - entries) - 1;
                    break;
                }
            }
            // The upper part is sorted first: it is taken at once, the lower one waits.
            if (j > first) {
                pending[waiting++] = {static_cast<int16_t>(first), static_cast<int16_t>(j)};
            }
            if (i < last) {
                first = i;
                continue;
            }
        } else if (last - first == 2) {
            SortThree(entries + first);
        } else if (last - first == 1) {
            // Of two entries, the scheme exchanges them unless the second key is smaller:
            // equal keys change places too.
            if (entries[last].key >= entries[first].key) {
                Exchange(entries[first], entries[last]);
            }
        }
        if (waiting == 0) {
            return;
        }
        --waiting;
        first = pending[waiting].lo;
        last = pending[waiting].hi;
    }
}
