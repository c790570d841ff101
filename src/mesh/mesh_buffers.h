// The loaded mesh and the four mesh buffers shared by the mesh reader, the vertex
// transform and the face order. The buffers are allocated once at start-up and released
// by the shut-down; every routine works on the first VertexCount / FaceCount elements.
#pragma once

#include <cstdint>

// Every mesh buffer holds this many elements.
inline constexpr int16_t kMeshCapacity = 1400;

// A vertex: object coordinates in MeshVertices; screen x, screen y and view z in
// ViewVertices.
struct MeshVertex {
    int32_t x;
    int32_t y;
    int32_t z;

    bool operator==(const MeshVertex&) const = default;
};

// A triangle: the vertex numbers of its corners, counting from 1 (element k - 1 of the
// vertex buffers holds vertex k).
struct MeshFace {
    int32_t a;
    int32_t b;
    int32_t c;

    bool operator==(const MeshFace&) const = default;
};

// One place in the painting order: the face number (from 1) and its depth key.
struct FaceOrderEntry {
    uint16_t face;
    int32_t key;

    bool operator==(const FaceOrderEntry&) const = default;
};

// The counts of the mesh loaded last.
extern int16_t VertexCount;
extern int16_t FaceCount;

// kMeshCapacity elements each.
extern MeshVertex* MeshVertices;
extern MeshFace* MeshFaces;
extern MeshVertex* ViewVertices;
extern FaceOrderEntry* FaceOrder;

// Allocates MeshVertices, MeshFaces, ViewVertices (16,800 bytes each) and FaceOrder
// (8,400 bytes), in this order.
void AllocateMeshBuffers();
// Releases FaceOrder, ViewVertices, MeshFaces, MeshVertices, in this order.
void ReleaseMeshBuffers();
