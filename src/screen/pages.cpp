// Pages and block operations.
#include "screen/pages.h"

#include <cstring>
#include <memory>

#include "platform/video.h"

PaletteBytes Palette{};
PaletteBytes FlashPalette{};
uint8_t* WorkPage1 = nullptr;
uint8_t* WorkPage2 = nullptr;
uint8_t* WorkPage3 = nullptr;
uint8_t* RenderPage = nullptr;

namespace {
// The block behind RenderPage while it exists.
std::unique_ptr<uint8_t[]> renderPageBlock;
} // namespace

void ClearBlock(uint8_t* block, uint16_t size) {
    std::memset(block, 0, static_cast<size_t>(size / 4) * 4);
}

void SetPalette(const PaletteBytes& palette) {
    WriteColourTable(palette.data());
}

void FadeFlashTowardPalette() {
    for (size_t i = 0; i < FlashPalette.size(); ++i) {
        if (FlashPalette[i] > Palette[i]) {
            --FlashPalette[i];
        }
    }
}

void ShowPage(const uint8_t* page) {
    std::memcpy(VideoMemory(), page, kPictureBytes);
}

void CopyPage(const uint8_t* source, uint8_t* destination) {
    std::memmove(destination, source, kPictureBytes);
}

void AllocRenderPage() {
    // The flight never clears the page; a fresh block starts black so that every run
    // shows the same first frame.
    renderPageBlock = std::make_unique<uint8_t[]>(kPageBytes);
    RenderPage = renderPageBlock.get();
}

void FreeRenderPage() {
    renderPageBlock.reset();
    RenderPage = nullptr;
}

void ShowRenderPage() {
    ShowPage(RenderPage);
}
