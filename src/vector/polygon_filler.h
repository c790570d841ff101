// The textured polygon filler: scan-converts one convex polygon with a texture
// coordinate at each vertex into RenderPage, mapping the texture affinely (linear down
// the edges and along each line). Clipped to the 320 x 200 screen; every texel is
// copied, colour 0 included. The edge state lives in the call: nothing carries over
// from one polygon to the next.
#pragma once

#include <array>
#include <cstdint>

#include "screen/tex_coord.h"
#include "vector/fixed_point.h"

// Bytes per line of RenderPage (320); nothing changes it.
extern uint16_t DestRowWidth;
// Bytes per line of the texture picture: 256 until the camera flight sets it to 320.
extern uint16_t TextureRowWidth;
// The corners of a 320 x 200 picture: top left, top right, bottom right, bottom left.
extern const std::array<TexCoord, 4> PictureCorners;

// Draws the polygon of n vertices (either winding) into RenderPage, taking texels from
// the 64 KiB texture page, texel (u, v) at offset base + v * TextureRowWidth + u (all
// offsets wrap at 65,536). The top line of a polygon is never drawn. n = 0 draws nothing.
void DrawTexturedPolygon(const ScreenPoint* points, const TexCoord* tex, uint16_t n,
                         const uint8_t* texture, uint16_t base);

// The vector units the long spans are drawn with: SSE2 eight pixels a turn with a load per
// pixel, or AVX2 fetching the eight texels at once where the processor has it. The pixels
// are the same either way.
enum class FillerLanes : uint8_t { kSse2, kAvx2 };
// Lets the filler use lanes up to `widest`, never wider than the processor has, and
// returns the lanes it will use. The filler starts with the widest the processor has.
FillerLanes UseFillerLanes(FillerLanes widest);
