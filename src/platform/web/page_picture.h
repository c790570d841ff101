// The screen as the page takes it: each pixel through the colour table into four bytes
// R, G, B, A (opaque), the layout of a canvas's image data; 6-bit intensities are
// stretched to 8 bits as (v << 2) | (v >> 4), as everywhere the screen is shown.
#pragma once

#include <cstdint>

#include "platform/video.h"

// rgba holds kScreenWidth * kScreenHeight entries.
void FrameToRgba(const uint8_t* pixels, const ColourTableBytes& colours, uint32_t* rgba);
