#include "platform/web/page_picture.h"

#include <array>

void FrameToRgba(const uint8_t* pixels, const ColourTableBytes& colours, uint32_t* rgba) {
    // Little-endian words: R in the lowest byte, A in the highest.
    std::array<uint32_t, 256> wide{};
    for (size_t i = 0; i < wide.size(); ++i) {
        uint32_t word = 0xFF000000U;
        for (size_t c = 0; c < 3; ++c) {
            const uint32_t v = colours[i * 3 + c] & 0x3FU;
            word |= ((v << 2) | (v >> 4)) << (8 * c);
        }
        wide[i] = word;
    }
    for (size_t i = 0; i < kScreenBytes; ++i) {
        rgba[i] = wide[pixels[i]];
    }
}
