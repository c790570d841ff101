// Pages and block operations.
#include "screen/pages.h"

#include <algorithm>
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

PageArea AreaSpanning(const PageArea& a, const PageArea& b) {
    if (a.Empty()) {
        return b;
    }
    if (b.Empty()) {
        return a;
    }
    return {std::min(a.top, b.top), std::max(a.bottom, b.bottom), std::min(a.left, b.left),
            std::max(a.right, b.right)};
}

namespace {
constexpr int32_t kPictureRows = 200;
constexpr int32_t kPictureColumns = 320;

// Calls move(offset, length) for the bytes of the area's part of the picture: one block
// when the area spans whole rows, a piece per row otherwise.
template <typename Move> void ForAreaBytes(const PageArea& area, Move move) {
    const int32_t top = std::max<int32_t>(area.top, 0);
    const int32_t bottom = std::min<int32_t>(area.bottom, kPictureRows - 1);
    const int32_t left = std::max<int32_t>(area.left, 0);
    const int32_t right = std::min<int32_t>(area.right, kPictureColumns - 1);
    if (top > bottom || left > right) {
        return;
    }
    const auto width = static_cast<size_t>(right - left + 1);
    size_t offset = static_cast<size_t>(top) * kPictureColumns + static_cast<size_t>(left);
    if (width == kPictureColumns) {
        move(offset, static_cast<size_t>(bottom - top + 1) * kPictureColumns);
        return;
    }
    for (int32_t row = top; row <= bottom; ++row, offset += kPictureColumns) {
        move(offset, width);
    }
}
} // namespace

void ShowPageArea(const uint8_t* page, const PageArea& area) {
    uint8_t* const video = VideoMemory();
    ForAreaBytes(area, [=](size_t offset, size_t length) {
        std::memcpy(video + offset, page + offset, length);
    });
}

void CopyPageArea(const uint8_t* source, uint8_t* destination, const PageArea& area) {
    ForAreaBytes(area, [=](size_t offset, size_t length) {
        std::memmove(destination + offset, source + offset, length);
    });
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
