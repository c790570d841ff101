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
    pending[waiting++] = {lo, hi};
    while (waiting > 0) {
        const SortRange range = pending[--waiting];
        if (range.lo >= range.hi) {
            continue;
        }
        const int32_t pivot = entries[range.lo].key;
        int32_t i = range.lo;
        int32_t j = range.hi;
        do {
            while (i <= range.hi && entries[i].key > pivot) {
                ++i;
            }
            while (j >= range.lo && entries[j].key < pivot) {
                --j;
            }
            if (i <= j) {
                std::swap(entries[i], entries[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        // The upper part is sorted first, so it goes on the stack last.
        if (j > range.lo) {
            pending[waiting++] = {range.lo, static_cast<int16_t>(j)};
        }
        if (i < range.hi) {
            pending[waiting++] = {static_cast<int16_t>(i), range.hi};
        }
    }
}

int16_t FaceWinding(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3) {
    return Sub16(Mul16(Sub16(y3, y1), Sub16(x2, x1)), Mul16(Sub16(y2, y1), Sub16(x3, x1)));
}

bool SortedFace::FacesViewer() const {
    return FaceWinding(x[0], y[0], x[1], y[1], x[2], y[2]) < 0;
}

SortedFace FaceAtPosition(int32_t position) {
    const MeshFace& face = MeshFaces[FaceOrder[position - 1].face - 1];
    SortedFace sorted{};
    const int32_t numbers[3] = {face.a, face.b, face.c};
    for (int corner = 0; corner < 3; ++corner) {
        sorted.vertex[corner] = WrapU16(numbers[corner]);
        const MeshVertex& view = ViewVertex(numbers[corner]);
        sorted.x[corner] = Wrap16(view.x);
        sorted.y[corner] = Wrap16(view.y);
    }
    return sorted;
}
