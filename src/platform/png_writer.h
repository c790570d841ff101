// PNG files of pictures: screenshots, captured frames. Internal to the platform.
#pragma once

#include <cstdint>
#include <string>

#include "platform/video.h"

inline constexpr size_t kFrameRgbBytes = size_t{kScreenWidth} * kScreenHeight * 3;

// The screen as true colour: each pixel through the colour table, 6-bit intensities
// stretched to 8 bits as (v << 2) | (v >> 4). rgb holds kFrameRgbBytes.
void FrameToRgb(const uint8_t* pixels, const ColourTableBytes& colours, uint8_t* rgb);

// Writes an 8-bit RGB picture; on failure returns false and says why.
bool WritePng(const std::string& path, int width, int height, const uint8_t* rgb,
              std::string& error);
