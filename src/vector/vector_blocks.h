// The textured vector object's data: its points, their view-space and screen
// positions, its faces and their drawing order. The five blocks (and the pool that
// holds the face records) are allocated at start-up with room for 501 entries each and
// live until the process ends.
#pragma once

#include <array>
#include <cstdint>

#include "vector/fixed_point.h"

// Room in every block: entries 0..500.
inline constexpr int16_t kVectorCapacity = 501;
// A face takes its texture coordinates from the four picture corners, so it has at most
// four vertices (and at least three).
inline constexpr int16_t kMaxFaceVertices = 4;
inline constexpr int16_t kMinFaceVertices = 3;

// A point projected to the screen; x and y are valid only when visible is 1 (the point
// lies at or beyond the near limit).
struct ScreenVertex {
    int16_t x = 0;
    int16_t y = 0;
    uint8_t visible = 0;
};

// One face: its vertex count, its texture number and its vertices (0-based point
// numbers) in drawing order.
struct VectorFace {
    int16_t count = 0;
    int16_t texture = 0;
    std::array<int16_t, kMaxFaceVertices> vertex{};
};

// One place in the drawing order: the face's average view depth and the face.
struct VectorOrderEntry {
    int32_t depth = 0;
    const VectorFace* face = nullptr;
};

extern int16_t VectorPointCount;          // points read
extern Vector3* VectorPoints;             // the points in object space
extern Vector3* VectorViewPoints;         // the same points in view space, every frame
extern ScreenVertex* VectorScreenPoints;  // the points on the screen, every frame
extern int16_t VectorFaceCount;           // faces read
extern VectorFace** VectorFaces;          // the face records, in file order
extern VectorOrderEntry* VectorFaceOrder; // the faces sorted by depth, every frame

// Allocates VectorPoints, VectorViewPoints, VectorScreenPoints, VectorFaces and
// VectorFaceOrder, in this order, then the face records. A second call keeps the blocks
// that exist.
void AllocateVectorBlocks();
// The record that holds face number i (0..500), from the pool allocated with the blocks.
VectorFace* VectorFaceRecord(int16_t i);
