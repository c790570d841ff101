// The face loops of the two mesh scenes, after TransformMesh: the sorted faces from a
// first position to FaceCount, far to near, each face turned toward the viewer filled
// with its texture coordinates; and the fixed bump-picture coordinates of the vertices.
#pragma once

#include <array>
#include <cstdint>

#include "screen/pages.h"
#include "screen/tex_coord.h"

// Indexed by vertex number (1 to VertexCount; entry 0 carries nothing).
extern std::array<TexCoord, 1401> BumpCoords;

// Gives every vertex of the loaded mesh its place in the bump picture: with dx, dy, dz
// its distances from the minima of x, y and z (each minimum taken from 0 downward,
// 16-bit values), u is the whole square root of dx² + dz² and v that of dz² + dy².
void BuildBumpCoords();

// Fills each facing face from sorted position firstPosition (counting from 1) on with
// BumpTriangle: the bump picture's texel at BumpCoords shifts the environment picture's
// texel at EnvCoords sideways, as MapTriangle followed by DisplaceTriangle would.
void DrawBumpedMesh(int32_t firstPosition, const uint8_t* bumpPicture, const uint8_t* environment,
                    uint8_t* page);

// Fills each facing face from sorted position firstPosition on with MapTriangle from the
// environment picture at EnvCoords.
void DrawMirroredMesh(int32_t firstPosition, const uint8_t* environment, uint8_t* page);

// The rectangle that DrawBumpedMesh or DrawMirroredMesh may write in after TransformMesh:
// the highest to the lowest vertex row of ScreenY and the leftmost to the rightmost column
// of ScreenX, kept to the picture. Every face's corners are among the vertices (the mesh
// reader takes no vertex number past VertexCount), and the fillers fill a row between two
// edge points, each rounded to the nearest column, and only the rows between a face's
// corners. The edge points stay between the corners' columns with two exceptions, both
// only for a vertex projected near the eye plane: corners 32,768 or more columns apart
// wrap the 16.16 edge difference, so the spans may cross any column, and the rectangle
// takes every column; a face 32,768 or more rows high may carry more than half a column
// of rounding from the first part of its short edge into the second, so the rectangle
// takes a column more on each side. A walk over the drawn faces would cost as much as the
// face loop; for a closed mesh it gives no smaller rectangle, as the faces turned away lie
// within the outline of the others.
PageArea MeshArea();

// The largest whole number whose square does not exceed n.
uint32_t WholeSquareRoot(uint32_t n);
