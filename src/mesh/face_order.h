// The painter's order of the mesh: the per-frame pipeline that transforms the vertices,
// computes the environment-map coordinates and sorts the faces far to near, and the
// facing test that skips faces turned away from the viewer.
#pragma once

#include <array>
#include <cstdint>

#include "maths/wrap.h"
#include "mesh/mesh_buffers.h"

// Rotates, projects and translates the mesh into ViewVertices (and ScreenX, ScreenY,
// ViewDepth), begins the frame's environment map with the radius (EnvCoordOf, and
// FaceCorners), gives every face its depth key (the sum of its vertices' view z) and its
// facing (FaceTurnedToViewer), and sorts FaceOrder so that entries 0 to FaceCount - 1
// run from the farthest face to the nearest.
void TransformMesh(int16_t radius);

// Sorts entries lo to hi (both included, within the 1400 entries) by descending key:
// Hoare partitions around the first entry's key, the upper part sorted before the lower.
// Equal keys end in the order this scheme leaves them, which decides which of two
// equally deep faces is painted last.
void SortFaces(FaceOrderEntry* entries, int16_t lo, int16_t hi);

// The z of the cross product of the edges 1-2 and 1-3 on the screen, in 16-bit
// arithmetic that wraps; negative when the corners run anticlockwise on the screen, and
// only such faces are drawn.
inline int16_t FaceWinding(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3) {
    return Sub16(Mul16(Sub16(y3, y1), Sub16(x2, x1)), Mul16(Sub16(y2, y1), Sub16(x3, x1)));
}

// A face at one place of the painting order, with its corners a, b, c.
struct SortedFace {
    uint16_t vertex[3]; // vertex numbers, counting from 1
    int16_t x[3];       // screen x and y of the corners (low 16 bits of the view values)
    int16_t y[3];
    // True when the face turns toward the viewer (its winding is negative).
    bool FacesViewer() const { return FaceWinding(x[0], y[0], x[1], y[1], x[2], y[2]) < 0; }
};

// Per vertex number (1 to VertexCount; entry 0 carries nothing): screen x and y of
// ViewVertices cut to 16 bits, as the facing test and the fillers take them, written by
// TransformMesh. Kept apart from ViewVertices so that the face loops, which read the
// corners of every face every frame, load each with one plain load.
extern std::array<int16_t, 1401> ScreenX;
extern std::array<int16_t, 1401> ScreenY;
// Per vertex number, likewise: the view z.
extern std::array<int32_t, 1401> ViewDepth;

// Per face number (1 to FaceCount): whether the face turns toward the viewer after
// TransformMesh, as SortedFace::FacesViewer tells it. Worked out with the depth keys,
// where the faces are taken in order and their corners are at hand.
extern std::array<bool, 1401> FaceTurnedToViewer;

// The face at sorted position (counting from 1) of FaceOrder after TransformMesh. The
// face loops ask for every face of every frame, so it is written here for them to inline.
inline SortedFace FaceAtPosition(int32_t position) {
    const MeshFace& face = MeshFaces[FaceOrder[position - 1].face - 1];
    const uint16_t a = WrapU16(face.a);
    const uint16_t b = WrapU16(face.b);
    const uint16_t c = WrapU16(face.c);
    return {{a, b, c}, {ScreenX[a], ScreenX[b], ScreenX[c]}, {ScreenY[a], ScreenY[b], ScreenY[c]}};
}
