// Test GIF builders.
#include "support/gif_builder.h"

#include <gif_lib.h>

#include <algorithm>
#include <stdexcept>

namespace gif {

// The code goes above the bits still pending, and each full byte leaves low end first: Put(256, 9)
// on an empty packer writes 0x00 and keeps one bit pending. Fewer than 8 bits wait between calls,
// so codes of up to 24 bits fit. A code must fit its width, or its high bits spill into the next
// code.
void CodePacker::Put(uint16_t code, int width) {
    pending_ |= static_cast<uint32_t>(code) << pendingBits_;
    pendingBits_ += width;
    while (pendingBits_ >= 8) {
        bytes_.push_back(static_cast<uint8_t>(pending_ & 0xFF));
        pending_ >>= 8;
        pendingBits_ -= 8;
    }
}

// Pads the last partial byte with zero bits in the copy only, so more codes can still be put
// afterwards.
std::vector<uint8_t> CodePacker::Bytes() const {
    std::vector<uint8_t> out = bytes_;
    if (pendingBits_ > 0) {
        out.push_back(static_cast<uint8_t>(pending_ & 0xFF));
    }
    return out;
}

void CodeStream::Clear() {
    // The clear code is written at the width in use before the reset.
    packer_.Put(256, width_);
    width_ = 9;
    nextCode_ = 258;
    firstAfterClear_ = true;
}

void CodeStream::Code(uint16_t code) {
    packer_.Put(code, width_);
    // The first code after a clear defines no entry, so nextCode_ and the width stay as they are.
    if (firstAfterClear_) {
        firstAfterClear_ = false;
        return;
    }
    if (nextCode_ < 4096) {
        ++nextCode_;
    }
    // The width grows once nextCode_ passes the largest value of the width: at width 9, the code
    // that makes nextCode_ 512 still goes out in 9 bits, and the next one goes out in 10.
    if (nextCode_ > (1U << width_) - 1 && width_ < 12) {
        ++width_;
    }
}

void CodeStream::End() {
    packer_.Put(257, width_);
}

namespace {
void PutWord(std::vector<uint8_t>& out, uint16_t word) {
    out.push_back(static_cast<uint8_t>(word & 0xFF));
    out.push_back(static_cast<uint8_t>(word >> 8));
}
} // namespace

std::vector<uint8_t> BuildGif(const GifParts& parts) {
    std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    PutWord(out, parts.width);
    PutWord(out, parts.height);
    out.push_back(0xF7); // global table of 256 entries, 8 bits of colour
    out.push_back(0);
    out.push_back(0);
    out.insert(out.end(), parts.globalTable.begin(), parts.globalTable.end());
    for (const Extension& extension : parts.extensions) {
        // Extension introducer; each sub-block gets its size as a single byte, so a block must
        // hold at most 255 bytes.
        out.push_back(0x21);
        out.push_back(extension.label);
        for (const auto& block : extension.subBlocks) {
            out.push_back(static_cast<uint8_t>(block.size()));
            out.insert(out.end(), block.begin(), block.end());
        }
        // A zero-length block ends the extension.
        out.push_back(0);
    }
    out.push_back(0x2C);
    PutWord(out, 0);
    PutWord(out, 0);
    PutWord(out, parts.width);
    PutWord(out, parts.height);
    // 0x87 flags a local table of 256 entries.
    out.push_back(parts.localTable ? 0x87 : 0x00);
    if (parts.localTable) {
        out.insert(out.end(), parts.localTable->begin(), parts.localTable->end());
    }
    // LZW minimum code size 8, so clear is 256 and end is 257, as CodeStream uses.
    out.push_back(8);
    // 600 bytes at size 255 become blocks of 255, 255 and 90; subBlockSize must be 1 to 255.
    for (size_t at = 0; at < parts.lzwData.size(); at += parts.subBlockSize) {
        const size_t length = std::min(parts.subBlockSize, parts.lzwData.size() - at);
        out.push_back(static_cast<uint8_t>(length));
        out.insert(out.end(), parts.lzwData.begin() + static_cast<std::ptrdiff_t>(at),
                   parts.lzwData.begin() + static_cast<std::ptrdiff_t>(at + length));
    }
    // An empty block ends the image data; 0x3B is the trailer.
    out.push_back(0);
    out.push_back(0x3B);
    return out;
}

ColourTable RampTable() {
    ColourTable table{};
    for (int i = 0; i < 256; ++i) {
        table[static_cast<size_t>(i) * 3] = static_cast<uint8_t>(i);
        table[static_cast<size_t>(i) * 3 + 1] = static_cast<uint8_t>(255 - i);
        table[static_cast<size_t>(i) * 3 + 2] = static_cast<uint8_t>(i * 7);
    }
    return table;
}

namespace {
int AppendOutput(GifFileType* file, const GifByteType* data, int length) {
    // UserData is the vector given to EGifOpen; returning length tells giflib that every byte was
    // taken.
    auto* out = static_cast<std::vector<uint8_t>*>(file->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}
} // namespace

std::vector<uint8_t> EncodeWithGiflib(const std::vector<uint8_t>& pixels, int width, int height,
                                      const ColourTable& table) {
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* file = EGifOpen(&out, AppendOutput, &error);
    if (file == nullptr) {
        throw std::runtime_error("EGifOpen failed");
    }
    GifColorType colours[256];
    for (size_t i = 0; i < 256; ++i) {
        colours[i] = GifColorType{table[i * 3], table[i * 3 + 1], table[i * 3 + 2]};
    }
    ColorMapObject* map = GifMakeMapObject(256, colours);
    bool ok = EGifPutScreenDesc(file, width, height, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(file, 0, 0, width, height, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> line(static_cast<size_t>(width));
    for (int y = 0; ok && y < height; ++y) {
        // pixels must hold width * height indices, one row after another.
        std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(y) * width, width, line.begin());
        ok = EGifPutLine(file, line.data(), width) == GIF_OK;
    }
    GifFreeMapObject(map);
    // The file is closed even after a failed write, and either failure throws.
    if (EGifCloseFile(file, &error) != GIF_OK || !ok) {
        throw std::runtime_error("giflib could not encode the picture");
    }
    return out;
}

} // namespace gif
