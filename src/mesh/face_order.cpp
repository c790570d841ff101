// Face order, facing test and the per-frame mesh pipeline. The sort keeps its own stack
// of ranges instead of recursing: sorted keys make the partitions split off one entry at
// a time, and 1400 faces would otherwise nest 1400 calls deep. The ranges are taken in
// the order the recursion would take them, so every exchange is the same.
#include "mesh/face_order.h"

#include <array>
#include <cstddef>
#include <utility>

#include "intro/wrap.h"
#include "mesh/env_map.h"
#include "mesh/vertex_transform.h"

namespace {

constexpr int kViewShift = 8; // screen offset = 256 x coordinate / depth

struct SortRange {
    int16_t lo;
    int16_t hi;
};

const MeshVertex& ViewVertex(int32_t vertexNumber) {
    return ViewVertices[WrapU16(vertexNumber) - 1];
}

} // namespace

void TransformMesh(int16_t radius) {
    RotateMesh(MeshVertices, ViewVertices, VertexCount, AngleX, AngleY, AngleZ);
    ProjectMesh(ViewVertices, VertexCount, kViewShift, ViewDistance);
    TranslateMesh(ViewVertices, VertexCount, CentreX, CentreY, 0);
    EnvMapCoords(radius);
    for (int32_t k = 0; k < FaceCount; ++k) {
        const MeshFace& face = MeshFaces[k];
        const int32_t key =
            Add32(Add32(ViewVertex(face.b).z, ViewVertex(face.a).z), ViewVertex(face.c).z);
        FaceOrder[k] = {static_cast<uint16_t>(k + 1), key};
    }
    SortFaces(FaceOrder, 0, static_cast<int16_t>(FaceCount - 1));
}

void SortFaces(FaceOrderEntry* entries, int16_t lo, int16_t hi) {
    // Ranges waiting on the stack never overlap and hold two entries or more, so half
    // the buffer's capacity is room enough.
    std::array<SortRange, kMeshCapacity / 2 + 1> pending;
    size_t waiting = 0;
    SortRange range{lo, hi};
    for (;;) {
        if (range.lo < range.hi) {
            // The scans need no bounds: the first entry holds the pivot key, so the first
            // scan from the left stops there at once and the first from the right stops
            // there at the latest; after each exchange, the two entries just exchanged
            // stop the next two scans. They walk pointers, the right one kept one past
            // its entry so that it never points before the buffer.
            const int32_t pivot = entries[range.lo].key;
            FaceOrderEntry* left = entries + range.lo;
            FaceOrderEntry* rightEnd = entries + range.hi + 1;
            for (;;) {
                while (left->key > pivot) {
                    ++left;
                }
                while (rightEnd[-1].key < pivot) {
                    --rightEnd;
                }
                if (left >= rightEnd) {
                    break;
                }
                std::swap(*left, rightEnd[-1]);
                ++left;
                --rightEnd;
                if (left >= rightEnd) {
                    break;
                }
            }
            const auto i = static_cast<int32_t>(left - entries);
            const auto j = static_cast<int32_t>(rightEnd - entries) - 1;
            // The upper part is sorted first: it is taken at once, the lower one waits.
            if (j > range.lo) {
                pending[waiting++] = {range.lo, static_cast<int16_t>(j)};
            }
            if (i < range.hi) {
                range.lo = static_cast<int16_t>(i);
                continue;
            }
        }
        if (waiting == 0) {
            return;
        }
        range = pending[--waiting];
    }
}
