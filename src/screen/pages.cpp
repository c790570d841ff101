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

PageRows RowsSpanning(const PageRows& a, const PageRows& b) {
    if (a.Empty()) {
        return b;
    }
    if (b.Empty()) {
        return a;
    }
    return {std::min(a.first, b.first), std::max(a.last, b.last)};
}

namespace {
constexpr int32_t kPictureRows = 200;
constexpr size_t kRowBytes = 320;

// The byte range of a band's rows within the picture, as offset and length (0 when the
// band has no row on the picture).
struct PictureBytes {
    size_t offset;
    size_t length;
};

PictureBytes BytesOfRows(const PageRows& rows) {
    const int32_t first = std::max<int32_t>(rows.first, 0);
    const int32_t last = std::min<int32_t>(rows.last, kPictureRows - 1);
    if (first > last) {
        return {0, 0};
    }
    return {static_cast<size_t>(first) * kRowBytes,
            static_cast<size_t>(last - first + 1) * kRowBytes};
}
} // namespace

void ShowPageRows(const uint8_t* page, const PageRows& rows) {
    const PictureBytes bytes = BytesOfRows(rows);
    if (bytes.length != 0) {
        std::memcpy(VideoMemory() + bytes.offset, page + bytes.offset, bytes.length);
    }
}

void CopyPageRows(const uint8_t* source, uint8_t* destination, const PageRows& rows) {
    const PictureBytes bytes = BytesOfRows(rows);
    if (bytes.length != 0) {
        std::memmove(destination + bytes.offset, source + bytes.offset, bytes.length);
    }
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
