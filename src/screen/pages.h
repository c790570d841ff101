// Pages, palettes and the block operations every scene uses. A page is a 65,536-byte
// block whose first 64,000 bytes hold a 320 x 200 picture in the screen's layout; the
// rest is room a drawing routine may run into, and every 16-bit offset stays inside.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr size_t kPageBytes = 65536;
inline constexpr size_t kPictureBytes = 64000;

using PaletteBytes = std::array<uint8_t, 768>;

// The working palette that LoadPicture fills (6-bit components).
extern PaletteBytes Palette;
// The palette that scenes send to the colour table for flashes and fades.
extern PaletteBytes FlashPalette;

// One fade step: every FlashPalette component above its Palette component drops by one,
// so a flash settles on the picture's colours and never rises.
void FadeFlashTowardPalette();

// The three work pages, allocated at start-up.
extern uint8_t* WorkPage1;
extern uint8_t* WorkPage2;
extern uint8_t* WorkPage3;

// Writes zero to the first (size div 4) * 4 bytes of the block.
void ClearBlock(uint8_t* block, uint16_t size);
// Sends the 768 palette bytes to the colour table from index 0 on.
void SetPalette(const PaletteBytes& palette);
// Copies the first 64,000 bytes of the page to video memory.
void ShowPage(const uint8_t* page);
// Copies the first 64,000 bytes of one page to another.
void CopyPage(const uint8_t* source, uint8_t* destination);

// A rectangle of the picture: rows top to bottom and columns left to right, both
// included; empty when either range is.
struct PageArea {
    int32_t top = 0;
    int32_t bottom = -1;
    int32_t left = 0;
    int32_t right = -1;

    bool Empty() const { return top > bottom || left > right; }
};

// The whole picture.
inline constexpr PageArea kWholePicture{0, 199, 0, 319};

// The smallest rectangle that holds both (an empty one adds nothing).
PageArea AreaSpanning(const PageArea& a, const PageArea& b);

// ShowPage and CopyPage on a rectangle only; what lies outside the picture is left out.
void ShowPageArea(const uint8_t* page, const PageArea& area);
void CopyPageArea(const uint8_t* source, uint8_t* destination, const PageArea& area);

// The screen module's own page, which exists only while the camera flight runs.
extern uint8_t* RenderPage;
void AllocRenderPage();
void FreeRenderPage();
void ShowRenderPage();
