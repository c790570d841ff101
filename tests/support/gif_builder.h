// Small GIF files built inside the tests: a code packer for hand-made LZW streams, a
// file builder with colour tables and extension blocks, and giflib as an independent
// encoder of whole pictures.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace gif {

using ColourTable = std::array<uint8_t, 768>;

// Packs codes of the given widths least significant bit first, as GIF stores them.
class CodePacker {
  public:
    void Put(uint16_t code, int width);
    std::vector<uint8_t> Bytes() const;

  private:
    std::vector<uint8_t> bytes_;
    uint32_t pending_ = 0;
    int pendingBits_ = 0;
};

// Emits codes with the widths a standard GIF decoder reads them at: 9 bits after a
// clear code, one bit more once each power of two has been defined, at most 12. Every
// code but the first after a clear defines one dictionary entry until 4096 is reached.
class CodeStream {
  public:
    void Clear();
    void Code(uint16_t code);
    void End();
    int Width() const { return width_; }
    uint16_t NextCode() const { return nextCode_; }
    std::vector<uint8_t> Bytes() const { return packer_.Bytes(); }

  private:
    CodePacker packer_;
    int width_ = 9;
    uint16_t nextCode_ = 258;
    bool firstAfterClear_ = true;
};

struct Extension {
    uint8_t label = 0xF9;
    std::vector<std::vector<uint8_t>> subBlocks;
};

struct GifParts {
    ColourTable globalTable{};
    std::optional<ColourTable> localTable;
    std::vector<Extension> extensions;
    uint16_t width = 320;
    uint16_t height = 200;
    std::vector<uint8_t> lzwData; // split into sub-blocks of subBlockSize bytes
    size_t subBlockSize = 255;
};

// A whole file: signature, screen descriptor, global table, extensions, image
// descriptor, optional local table, code size 8, the data sub-blocks, terminator, trailer.
std::vector<uint8_t> BuildGif(const GifParts& parts);

// A colour table whose entry i is (r, g, b) = (i, 255 - i, i * 7 mod 256).
ColourTable RampTable();

// Encodes a width x height picture of 8-bit indices with giflib.
std::vector<uint8_t> EncodeWithGiflib(const std::vector<uint8_t>& pixels, int width, int height,
                                      const ColourTable& table);

} // namespace gif
