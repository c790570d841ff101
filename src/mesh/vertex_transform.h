// The vertex transform of the mesh: rotation about the three axes with the 1024-step
// sine and cosine tables, the perspective division and the move to the object's screen
// position, each on a whole vertex array, in 32-bit integer arithmetic.
#pragma once

#include <cstdint>

#include "mesh/mesh_buffers.h"

// The transform parameters that the mesh scenes steer the object with. Angles count 1024
// to the turn and only their low 10 bits take part.
extern int16_t AngleX;       // about the X axis, applied first
extern int16_t AngleY;       // about the Y axis, applied second
extern int16_t AngleZ;       // about the Z axis, applied third
extern int16_t CentreX;      // screen x of the object's origin
extern int16_t CentreY;      // screen y of the object's origin
extern int16_t ViewDistance; // added to each rotated z before the perspective division

// Rotates elements 0 to count - 1 of source into destination: first about X, then Y,
// then Z, each step rounded down on its own (>> 8). A count below 1 does nothing.
void RotateMesh(const MeshVertex* source, MeshVertex* destination, int16_t count, int16_t angleX,
                int16_t angleY, int16_t angleZ);

// Divides x and y of elements 0 to count - 1 by z + distance after shifting them left by
// shift bits, 0 to 31, keeping the low 32 bits (the quotient truncated toward zero); z
// stays. A vertex at z = -distance keeps x and y.
void ProjectMesh(MeshVertex* vertices, int16_t count, int shift, int32_t distance);

// Adds the offsets to elements 0 to count - 1 (wrapping at 32 bits).
void TranslateMesh(MeshVertex* vertices, int16_t count, int32_t dx, int32_t dy, int32_t dz);

// What ViewMesh does to every vertex: the rotation, the perspective division with its
// shift and distance, and the move to a screen position (z is not moved).
struct ViewSettings {
    int16_t angleX;
    int16_t angleY;
    int16_t angleZ;
    int shift;
    int32_t distance;
    int32_t dx;
    int32_t dy;
};

// RotateMesh from source into destination, then ProjectMesh and TranslateMesh (with a z
// offset of 0) on destination, in one pass over the vertices: the same values.
void ViewMesh(const MeshVertex* source, MeshVertex* destination, int16_t count,
              const ViewSettings& view);

// Where ViewMeshOnScreen also puts each element's screen x and y, cut to 16 bits, and its
// view z, each at the element's own index.
struct ScreenOutputs {
    int16_t* x;
    int16_t* y;
    int32_t* z;
};

// ViewMesh that also fills the screen outputs.
void ViewMeshOnScreen(const MeshVertex* source, MeshVertex* destination, int16_t count,
                      const ViewSettings& view, const ScreenOutputs& screen);

// Turns an angle on by step for the next frame: above 1023 it loses 1023, not 1024, so
// every full turn the object comes round one unit further.
int16_t TurnAngle(int16_t angle, int16_t step);
