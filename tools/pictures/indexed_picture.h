// 256-colour pictures: quantising a full-colour canvas into a given range of colour
// indices, encoding the result as the GIF file the intro reads, and a PNG preview.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "canvas.h"

struct IndexedPicture {
    int width = 320;
    int height = 200;
    std::vector<uint8_t> pixels;        // one colour index per pixel, row after row
    std::array<uint8_t, 768> colours{}; // 256 x red, green, blue (8-bit)
};

// How a canvas may be quantised: its pixels get indices first..first+count-1; with
// blackAtZero, index 0 is black and may be used by pixels too (first is then 1).
struct QuantiseRules {
    int first = 0;
    int count = 256;
    bool blackAtZero = false;
    double dithering = 1.0;
};

// Quantises with libimagequant on one thread (so the result never depends on the machine's
// thread count). Entries outside the range are black.
IndexedPicture Quantise(const Canvas& canvas, const QuantiseRules& rules);

// The GIF89a bytes: one global table of 256 entries, minimum code size 8, one image of
// the whole picture, not interlaced, no local table, no extension blocks.
std::vector<uint8_t> EncodeGif(const IndexedPicture& picture);

// Writes bytes to a file; false when that fails.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// A preview of the picture through its colour table, each pixel scale x scale.
bool WritePreviewPng(const std::string& path, const IndexedPicture& picture, int scale);
