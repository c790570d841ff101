// The five pictures of the intro, each drawn in full colour and quantised to the colours
// it may use. Every function is deterministic: fixed seeds, no clock, one thread.
#pragma once

#include <array>
#include <cstdint>

#include "indexed_picture.h"

// First column of each capital's cell in the font picture, and one past "Z".
inline constexpr std::array<uint16_t, 27> kGlyphColumns = {
    0,   11,  22,  33,  44,  55,  66,  77,  88,  93,  104, 115, 126, 143,
    154, 165, 176, 187, 198, 209, 220, 231, 242, 259, 270, 281, 292};
inline constexpr int kGlyphRows = 29;
// The three text colours: dark, middle and light.
inline constexpr uint8_t kTextDark = 253;
inline constexpr uint8_t kTextMiddle = 254;
inline constexpr uint8_t kTextLight = 255;

IndexedPicture MakeReliefPicture(); // texture1.dat: the bump relief, values 0..48
IndexedPicture MakeFontPicture();   // texture2.dat: the font in rows 0..28, art below
IndexedPicture MakeGalaxyPicture(); // texture3.dat: background and reflection map
IndexedPicture MakePanelPicture();  // texture4.dat: the face picture of the flying object
IndexedPicture MakeTitlePicture();  // texture5.dat: the title picture

struct PictureFile {
    const char* name;
    IndexedPicture (*make)();
};

inline constexpr std::array<PictureFile, 5> kPictureFiles = {{
    {"texture1.dat", MakeReliefPicture},
    {"texture2.dat", MakeFontPicture},
    {"texture3.dat", MakeGalaxyPicture},
    {"texture4.dat", MakePanelPicture},
    {"texture5.dat", MakeTitlePicture},
}};
