// The two affine texture-mapped triangle fillers of the mesh scenes and the picture zoom.
// Both walk the triangle row by row in 16.16 fixed point, from a 320 x 200 source page
// into a destination page or video memory. Source and destination are 65,536-byte
// blocks: every texel offset is formed modulo 65,536 and every destination pixel lies in
// rows 0..199, so neither leaves its block whatever the coordinates.
#pragma once

#include <array>
#include <cstdint>

#include "screen/tex_coord.h"

// Fills the triangle (x1, y1), (x2, y2), (x3, y3) with texels interpolated linearly
// between the texture points (u1, v1), (u2, v2), (u3, v3) of the source page. Any
// vertex order and winding; rows outside 0..199 and columns outside 0..319 are skipped.
void MapTriangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3, int16_t u1,
                 int16_t v1, int16_t u2, int16_t v2, int16_t u3, int16_t v3, const uint8_t* source,
                 uint8_t* destination);

// The same walk, but each texel comes from the column shifted right by the value of the
// destination pixel it replaces: a bump picture drawn first displaces the second picture.
void DisplaceTriangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3,
                      int16_t u1, int16_t v1, int16_t u2, int16_t v2, int16_t u3, int16_t v3,
                      const uint8_t* source, uint8_t* destination);

// The bump scene's pair in one walk over the rows: each pixel gets the bump picture's
// texel at the bump points, which then displaces the environment's texel at the
// environment points. The same pixels as MapTriangle from the bump picture followed by
// DisplaceTriangle from the environment over the same corners, as long as neither
// picture is the destination.
void BumpTriangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3,
                  const std::array<TexCoord, 3>& bump, const std::array<TexCoord, 3>& environment,
                  const uint8_t* bumpPicture, const uint8_t* environmentPicture,
                  uint8_t* destination);

// The fillers' steps: four signed 32-bit differences, each divided by a count of rows or
// pixels (1 <= count <= 65,537), truncated toward zero as 32-bit integer division does.
std::array<int32_t, 4> DivideSteps(const std::array<int32_t, 4>& differences, int32_t count);
