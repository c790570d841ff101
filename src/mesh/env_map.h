// Environment-map coordinates: every face's normal, scaled to just below a radius, picks
// a column and a row of the environment picture through the arcsine tables; the three
// vertices of the face take that texel position. Recomputed every frame after the
// vertex transform, so the picture slides over the object as it turns; a frame works
// out only the positions of the vertices it draws, when it first needs them.
#pragma once

#include <array>
#include <cstdint>

#include "screen/tex_coord.h"

// Indexed by vertex number (1 to 1400; entry 0 carries nothing). Entries of vertices
// that no face uses keep their old values.
extern std::array<TexCoord, 1401> EnvCoords;

// Rewrites EnvCoords for every vertex of the faces 1 to FaceCount as if face by face in
// face order, so a shared vertex ends with the last of its faces' positions, from
// ViewVertices and MeshFaces; radius is 1 to 127 (the scenes use 80 and 48).
void EnvMapCoords(int16_t radius);

// The same positions, worked out on demand for the corners that a frame draws; those of
// vertices that no drawn face uses are not worked out at all. BeginEnvMap takes the
// radius and notes the faces' corners and which face gives each vertex its position
// (the last in face order that uses it); EnvCoordOf then gives a vertex's position,
// worked out the first time the frame asks for it, as long as ViewVertices and MeshFaces
// stay as they were.
void BeginEnvMap(int16_t radius);

// Per face number (1 to FaceCount; entry 0 carries nothing): the vertex numbers of its
// corners a, b, c cut to 16 bits, and a fourth that carries nothing, one 8-byte record a
// face, as BeginEnvMap last noted the faces. TransformMesh's depth keys and the face
// loops read them too.
extern std::array<std::array<uint16_t, 4>, 1401> FaceCorners;

// Per vertex number: whether EnvCoords holds the position of this frame yet.
extern std::array<bool, 1401> EnvCoordGiven;

// Works out the position of a vertex that has none of this frame yet, and gives it to
// the other corners whose position comes from the same face.
void WorkOutEnvCoord(uint16_t vertex);

inline const TexCoord& EnvCoordOf(uint16_t vertex) {
    if (!EnvCoordGiven[vertex]) {
        WorkOutEnvCoord(vertex);
    }
    return EnvCoords[vertex];
}

// The integer square root of the normal's length: Newton's iteration from s itself,
// stopping when the estimate falls by 0 or 1, so it sometimes ends one above the floor
// (3 for 8). The iteration is only run where it can end above the floor.
uint32_t NormalLength(uint32_t s);
