// The object pipeline: transform, project, depth, sort, paint.
#include "vector/vector_pipeline.h"

#include "maths/wrap.h"
#include "platform/video.h"
#include "screen/pages.h"
#include "vector/polygon_filler.h"
#include "vector/vector_blocks.h"

Fixed CameraPosX = 0;
Fixed CameraPosY = 0;
Fixed CameraPosZ = 0;
int16_t CameraAngleX = 0;
int16_t CameraAngleY = 0;
int16_t CameraAngleZ = 0;
Matrix4 ViewMatrix{};
std::array<TexturePicture, 3> TextureTable{};

namespace {

// The view squeezes y to 432/512 so that the square pixels of the maths fill the tall
// pixels of the screen.
constexpr Fixed kViewScaleX = 512;
constexpr Fixed kViewScaleY = 432;
constexpr Fixed kViewScaleZ = 512;

void TransformVectorPoints(const Matrix4& m) {
    for (int16_t i = 0; i < VectorPointCount; ++i) {
        MatTransform(VectorPoints[i], m, VectorViewPoints[i]);
        ScreenVertex& screen = VectorScreenPoints[i];
        if (VectorViewPoints[i].z < kNearLimit) {
            screen.visible = 0; // x and y keep their old values
            continue;
        }
        ScreenPoint p;
        ProjectPoint(VectorViewPoints[i], p);
        screen.x = p.x;
        screen.y = p.y;
        screen.visible = 1;
    }
}

// The average view depth of each face, whether or not its vertices are visible.
void ComputeVectorDepths() {
    for (int16_t i = 0; i < VectorFaceCount; ++i) {
        VectorOrderEntry& entry = VectorFaceOrder[i];
        const VectorFace& face = *entry.face;
        int32_t sum = 0;
        for (int16_t k = 0; k < face.count; ++k) {
            sum = Add32(sum, VectorViewPoints[face.vertex[static_cast<size_t>(k)]].z);
        }
        entry.depth = sum / face.count;
    }
}

// Quicksort by ascending depth, in place. Faces of equal depth keep an order that
// depends on the previous frame's, since the same list is sorted again every frame.
// The indices stay within -1..501, so plain int arithmetic serves them (no 16-bit
// index to widen at every comparison).
void SortVectorFaces(int32_t lo, int32_t hi) {
    VectorOrderEntry* const order = VectorFaceOrder;
    int32_t i = lo;
    int32_t j = hi;
    const int32_t pivot = order[(lo + hi) / 2].depth;
    do {
        // Each scan on a pointer of its own: an index stepped beside it would be carried
        // round the loop as well. The downward one points just past its entry, since j
        // may reach -1.
        const VectorOrderEntry* up = order + i;
        while (up->depth < pivot) {
            ++up;
        }
        i = static_cast<int32_t>(up - order);
        const VectorOrderEntry* pastDown = order + j + 1;
        while (pastDown[-1].depth > pivot) {
            --pastDown;
        }
        j = static_cast<int32_t>(pastDown - order) - 1;
        if (i <= j) {
            const VectorOrderEntry swap = order[i];
            order[i] = order[j];
            order[j] = swap;
            ++i;
            --j;
        }
    } while (i <= j);
    if (lo < j) {
        SortVectorFaces(lo, j);
    }
    if (i < hi) {
        SortVectorFaces(i, hi);
    }
}

// A face with any vertex nearer than the near limit is left out whole.
void DrawVectorFace(const VectorFace& face) {
    std::array<ScreenPoint, kMaxFaceVertices> points;
    for (int16_t k = 0; k < face.count; ++k) {
        const ScreenVertex& vertex = VectorScreenPoints[face.vertex[static_cast<size_t>(k)]];
        if (vertex.visible == 0) {
            return;
        }
        points[static_cast<size_t>(k)] = ScreenPoint{vertex.x, vertex.y};
    }
    if (face.texture < 0 || static_cast<size_t>(face.texture) >= TextureTable.size()) {
        return;
    }
    const TexturePicture& texture = TextureTable[static_cast<size_t>(face.texture)];
    if (texture.page == nullptr) {
        return;
    }
    DrawTexturedPolygon(points.data(), PictureCorners.data(), static_cast<uint16_t>(face.count),
                        texture.page, texture.base);
}

} // namespace

void InitVectorFaceOrder() {
    for (int16_t i = 0; i < VectorFaceCount; ++i) {
        VectorFaceOrder[i].face = VectorFaces[i];
    }
}

void RenderVectorFrame() {
    BuildViewMatrix(CameraPosX, CameraPosY, CameraPosZ, kViewScaleX, kViewScaleY, kViewScaleZ,
                    CameraAngleX, CameraAngleY, CameraAngleZ, ViewMatrix);
    TransformVectorPoints(ViewMatrix);
    if (VectorFaceCount <= 0) {
        return; // an object without faces shows the page as it is
    }
    ComputeVectorDepths();
    SortVectorFaces(0, int32_t{VectorFaceCount} - 1);
    // Ascending depth: the farthest face is painted first.
    for (int16_t i = static_cast<int16_t>(VectorFaceCount - 1); i >= 0; --i) {
        DrawVectorFace(*VectorFaceOrder[i].face);
    }
}

void DrawVectorFrame() {
    RenderVectorFrame();
    WaitRetrace();
    ShowRenderPage();
}
