// A whole-texel position in a 320 x 200 picture, shared by the polygon and triangle
// fillers and the pipelines that feed them.
#pragma once

#include <cstdint>

struct TexCoord {
    int16_t u = 0; // column
    int16_t v = 0; // row
};
