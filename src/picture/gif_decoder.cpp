// The GIF decoder: header and colour tables, extension blocks skipped, then the LZW
// stream with 9- to 12-bit codes written pixel after pixel from the page's start.
// The shipped pictures are well formed; for any other file the decoder stops at the end
// of the data, at a code that was never defined or at a string longer than its stack,
// drops pixels past the page's picture and stops growing its dictionary at 4096 codes.
#include "picture/gif_decoder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/files.h"
#include "platform/program_end.h"
#include "screen/pages.h"

namespace {

constexpr uint32_t kScreenDescriptorEnd = 13; // signature and logical screen descriptor
constexpr size_t kColourTableBytes = 768;
constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kLocalTableFlag = 0x80;
constexpr size_t kImageDescriptorBytes = 9;
constexpr uint16_t kClearCode = 256;
constexpr uint16_t kEndCode = 257;
constexpr uint16_t kFirstFreeCode = 258;
constexpr uint16_t kDictionaryEnd = 4096; // 12-bit codes: 0..4095
constexpr uint16_t kLargestCodeSize = 12;
constexpr size_t kStackEntries = 641; // the longest string of a 64,000-pixel picture is 357
constexpr uint32_t kPagePixels = 64000;

// Where the picture's bytes come from: an open file or a block of memory.
struct PictureSource {
    DataFile* file = nullptr;
    std::span<const uint8_t> bytes;
    size_t position = 0;

    bool Seek(uint32_t offset) {
        if (file != nullptr) {
            return file->Seek(offset);
        }
        position = std::min<size_t>(offset, bytes.size());
        return true;
    }

    // Reads up to count bytes; fewer at the end of the data.
    size_t Read(uint8_t* to, size_t count) {
        if (file != nullptr) {
            return file->Read(to, count);
        }
        const size_t taken = std::min(count, bytes.size() - position);
        if (taken > 0) {
            std::memcpy(to, bytes.data() + position, taken);
        }
        position += taken;
        return taken;
    }

    bool ReadByte(uint8_t& byte) { return Read(&byte, 1) == 1; }
};

// The decoder's state: one instance for the whole run, overwritten by every picture.
struct DecoderState {
    char pictureFileName[256];          // the name as opened, NUL-terminated
    uint8_t pictureBuffer[768];         // colour tables, skipped data and the current sub-block
    uint16_t blockLeft;                 // bytes not yet taken from the current sub-block
    uint16_t blockPos;                  // position of the next byte in pictureBuffer
    bool dataEnded;                     // the block chain or the file has run out
    uint16_t inputByte;                 // the byte code bits are being taken from
    uint16_t bitsLeft;                  // its high bits not yet used (0..7)
    uint16_t codeSize;                  // current code width, 9..12
    uint16_t maxCode;                   // 2^codeSize - 1
    uint16_t nextCode;                  // next free dictionary code, 258..4096
    uint16_t oldCode;                   // the previous code
    uint16_t finChar;                   // first pixel of the last string written
    uint16_t inCode;                    // the code just read, kept to become oldCode
    uint16_t prefix[4097];              // prefix code of each dictionary code
    uint16_t suffix[4097];              // last pixel of each dictionary code
    uint16_t pixelStack[kStackEntries]; // one string's pixels, last pixel pushed first
    uint16_t stackCount;                // entries on pixelStack
};

DecoderState decoder;

// The pages made for null page variables; they live until the program ends.
std::vector<std::unique_ptr<uint8_t[]>>& PicturePages() {
    static std::vector<std::unique_ptr<uint8_t[]>> pages;
    return pages;
}

// Each table byte shifted right by 2 gives the colour table's 6-bit value. Only the
// bytes that were read change Palette.
void ConvertColourTable(size_t count) {
    for (size_t i = 0; i < count; ++i) {
        Palette[i] = static_cast<uint8_t>(decoder.pictureBuffer[i] >> 2);
    }
}

bool ReadColourTable(PictureSource& source) {
    const size_t got = source.Read(decoder.pictureBuffer, kColourTableBytes);
    ConvertColourTable(got);
    return got == kColourTableBytes;
}

// Reads the next sub-block into the buffer's start. A zero length byte ends the block
// chain, and so does the end of the file.
bool ReadSubBlock(PictureSource& source) {
    uint8_t length = 0;
    if (decoder.dataEnded || !source.ReadByte(length) || length == 0) {
        decoder.dataEnded = true;
        return false;
    }
    const size_t got = source.Read(decoder.pictureBuffer, length);
    if (got == 0) {
        decoder.dataEnded = true;
        return false;
    }
    decoder.blockLeft = static_cast<uint16_t>(got);
    decoder.blockPos = 0;
    return true;
}

bool FetchCodeByte(PictureSource& source, uint8_t& byte) {
    if (decoder.blockLeft == 0 && !ReadSubBlock(source)) {
        return false;
    }
    byte = decoder.pictureBuffer[decoder.blockPos];
    ++decoder.blockPos;
    --decoder.blockLeft;
    return true;
}

// One code, least significant bit first; false when the data ends inside it.
bool ReadCode(PictureSource& source, uint16_t& code) {
    uint32_t bits = static_cast<uint32_t>(decoder.inputByte) >> (8 - decoder.bitsLeft);
    uint16_t filled = decoder.bitsLeft;
    while (filled < decoder.codeSize) {
        uint8_t byte = 0;
        if (!FetchCodeByte(source, byte)) {
            return false;
        }
        decoder.inputByte = byte;
        bits |= static_cast<uint32_t>(byte) << filled;
        filled = static_cast<uint16_t>(filled + 8);
    }
    code = static_cast<uint16_t>(bits & decoder.maxCode);
    decoder.bitsLeft = static_cast<uint16_t>(filled - decoder.codeSize);
    return true;
}

void ResetCodes() {
    decoder.codeSize = 9;
    decoder.maxCode = 511;
    decoder.nextCode = kFirstFreeCode;
}

// Pixels past the page's picture are counted but not stored.
void WritePixel(uint8_t* page, uint16_t pixel, PictureResult& result) {
    if (result.pixelsWritten < kPagePixels) {
        page[result.pixelsWritten] = static_cast<uint8_t>(pixel);
        ++result.pixelsWritten;
    }
    ++result.pixelsDecoded;
}

bool Push(uint16_t pixel) {
    if (decoder.stackCount == kStackEntries) {
        return false;
    }
    decoder.pixelStack[decoder.stackCount] = pixel;
    ++decoder.stackCount;
    return true;
}

PictureStop DecodeLzw(PictureSource& source, uint8_t* page, PictureResult& result) {
    ResetCodes();
    decoder.stackCount = 0;
    decoder.bitsLeft = 0;
    decoder.blockLeft = 0;
    decoder.inputByte = 0;
    decoder.dataEnded = false;
    // A stream opens with a clear code, which sets these; a broken one that does not
    // still decodes the same way every time.
    decoder.oldCode = 0;
    decoder.finChar = 0;
    std::memset(decoder.prefix, 0, sizeof decoder.prefix);
    std::memset(decoder.suffix, 0, sizeof decoder.suffix);

    for (;;) {
        uint16_t code = 0;
        if (!ReadCode(source, code)) {
            return PictureStop::kEndOfData;
        }
        if (code == kEndCode) {
            return PictureStop::kEndCode;
        }
        if (code == kClearCode) {
            ResetCodes();
            if (!ReadCode(source, code)) {
                return PictureStop::kEndOfData;
            }
            decoder.finChar = code;
            decoder.oldCode = code;
            WritePixel(page, code, result);
            continue;
        }
        decoder.inCode = code;
        if (code > decoder.nextCode) {
            return PictureStop::kUndefinedCode;
        }
        if (code == decoder.nextCode) {
            // The string this very code defines: the previous one plus its first pixel.
            Push(decoder.finChar);
            code = decoder.oldCode;
        }
        while (code > 255) {
            if (!Push(decoder.suffix[code])) {
                return PictureStop::kStringTooLong;
            }
            code = decoder.prefix[code];
        }
        if (!Push(code)) {
            return PictureStop::kStringTooLong;
        }
        decoder.finChar = code;
        while (decoder.stackCount > 0) {
            --decoder.stackCount;
            WritePixel(page, decoder.pixelStack[decoder.stackCount], result);
        }
        // A full dictionary is kept as it is until the next clear code.
        if (decoder.nextCode < kDictionaryEnd) {
            decoder.prefix[decoder.nextCode] = decoder.oldCode;
            decoder.suffix[decoder.nextCode] = decoder.finChar;
            ++decoder.nextCode;
        }
        decoder.oldCode = decoder.inCode;
        if (decoder.nextCode > decoder.maxCode && decoder.codeSize < kLargestCodeSize) {
            ++decoder.codeSize;
            decoder.maxCode = static_cast<uint16_t>((1U << decoder.codeSize) - 1);
        }
    }
}

// Everything after the file is open: the colour tables, the extensions and the pixels.
PictureResult Decode(PictureSource& source, uint32_t offset, uint8_t* page) {
    PictureResult result;
    result.opened = true;
    if (!source.Seek(offset + kScreenDescriptorEnd) || !ReadColourTable(source)) {
        return result;
    }
    uint8_t introducer = 0;
    if (!source.ReadByte(introducer)) {
        return result;
    }
    while (introducer == kExtensionIntroducer) {
        uint8_t label = 0;
        if (!source.ReadByte(label)) {
            return result;
        }
        for (;;) {
            uint8_t length = 0;
            if (!source.ReadByte(length)) {
                return result;
            }
            if (length == 0) {
                break;
            }
            if (source.Read(decoder.pictureBuffer, length) != length) {
                return result;
            }
        }
        if (!source.ReadByte(introducer)) {
            return result;
        }
    }
    // Position and size are not used: the pixels go one after another from the page start.
    if (source.Read(decoder.pictureBuffer, kImageDescriptorBytes) != kImageDescriptorBytes) {
        return result;
    }
    if ((decoder.pictureBuffer[kImageDescriptorBytes - 1] & kLocalTableFlag) != 0) {
        result.localTable = true;
        if (!ReadColourTable(source)) {
            return result;
        }
    }
    uint8_t minimumCodeSize = 0; // always 8 for these pictures: codes start at 9 bits
    if (!source.ReadByte(minimumCodeSize)) {
        return result;
    }
    result.stop = DecodeLzw(source, page, result);
    result.endCodeSeen = result.stop == PictureStop::kEndCode;
    return result;
}

// The name as opened: ".gif" appended when it has no dot, at most 255 characters.
void SetPictureFileName(const char* name) {
    constexpr size_t kLongest = sizeof decoder.pictureFileName - 1;
    size_t length = std::min(std::strlen(name), kLongest);
    std::memcpy(decoder.pictureFileName, name, length);
    if (std::memchr(decoder.pictureFileName, '.', length) == nullptr) {
        const char extension[] = ".gif";
        const size_t added = std::min(sizeof extension - 1, kLongest - length);
        std::memcpy(decoder.pictureFileName + length, extension, added);
        length += added;
    }
    decoder.pictureFileName[length] = '\0';
}

void EnsurePage(uint8_t*& page) {
    if (page == nullptr) {
        auto& pages = PicturePages();
        pages.push_back(std::make_unique<uint8_t[]>(kPageBytes));
        page = pages.back().get();
    }
}

} // namespace

PictureResult ReadPicture(const char* name, uint8_t*& page, uint32_t offset) {
    SetPictureFileName(name);
    EnsurePage(page);
    DataFile file;
    if (file.Open(decoder.pictureFileName) != 0) {
        return PictureResult{};
    }
    PictureSource source;
    source.file = &file;
    return Decode(source, offset, page);
}

void LoadPicture(const char* name, uint8_t*& page, uint32_t offset) {
    if (!ReadPicture(name, page, offset).opened) {
        FatalExit("Fatal error caused by graphics file", 1);
    }
}

PictureResult DecodePicture(std::span<const uint8_t> file, uint8_t* page) {
    PictureSource source;
    source.bytes = file;
    return Decode(source, 0, page);
}
