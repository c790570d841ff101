// The picture tool: every picture it draws goes through the GIF encoder and comes back
// out of the intro's own decoder unchanged, in the exact file layout the decoder expects,
// and keeps the colour rules of its use.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "picture/gif_decoder.h"
#include "pictures.h"
#include "screen/pages.h"

namespace {

// Pairs each drawn picture with its encoded GIF bytes, so the tests can compare what the decoder
// returns against the source pixels and colours.
struct Generated {
    const char* name;
    IndexedPicture picture;
    std::vector<uint8_t> gif;
};

// The lambda runs once, on the first call, and draws and encodes every entry of kPictureFiles.
// Later calls return the same vector, so every test sees identical GIF bytes.
const std::vector<Generated>& AllPictures() {
    static const std::vector<Generated> pictures = [] {
        std::vector<Generated> made;
        for (const PictureFile& file : kPictureFiles) {
            IndexedPicture picture = file.make();
            std::vector<uint8_t> gif = EncodeGif(picture);
            made.push_back({file.name, std::move(picture), std::move(gif)});
        }
        return made;
    }();
    return pictures;
}

// This is a linear search by name. An unknown name throws runtime_error, which fails the calling
// test.
const Generated& Picture(const char* name) {
    for (const Generated& generated : AllPictures()) {
        if (std::string_view(generated.name) == name) {
            return generated;
        }
    }
    throw std::runtime_error("no such picture");
}

TEST(PictureTool, EveryPictureDecodesToItsOwnPixelsAndColours) {
    for (const Generated& generated : AllPictures()) {
        SCOPED_TRACE(generated.name);
        // The page is pre-filled with 0xEE so that the byte after the last pixel shows whether the
        // decoder wrote past the picture.
        std::vector<uint8_t> page(kPageBytes, 0xEE);
        const PictureResult result = DecodePicture(generated.gif, page.data());
        const size_t count = generated.picture.pixels.size();
        EXPECT_TRUE(result.endCodeSeen);
        EXPECT_EQ(result.stop, PictureStop::kEndCode);
        EXPECT_EQ(result.pixelsDecoded, count);
        EXPECT_TRUE(std::equal(generated.picture.pixels.begin(), generated.picture.pixels.end(),
                               page.begin()));
        EXPECT_EQ(page[count], 0xEE);
        // There are 768 components (256 colours × 3). Palette holds each 8-bit component shifted
        // right by 2, so a component of 255 must read back as 63.
        for (size_t i = 0; i < 768; ++i) {
            ASSERT_EQ(Palette[i], generated.picture.colours[i] >> 2) << "component " << i;
        }
    }
}

TEST(PictureTool, FilesHaveTheLayoutTheDecoderSkipsOver) {
    for (const Generated& generated : AllPictures()) {
        SCOPED_TRACE(generated.name);
        const std::vector<uint8_t>& gif = generated.gif;
        // The file must be longer than the 13-byte header plus the 768-byte table, so that the
        // reads below, up to gif[791], stay inside it.
        ASSERT_GT(gif.size(), 800u);
        EXPECT_EQ(std::string(gif.begin(), gif.begin() + 6), "GIF89a");
        // The width and height are little-endian 16-bit fields.
        EXPECT_EQ(gif[6] | gif[7] << 8, 320);
        EXPECT_EQ(gif[8] | gif[9] << 8, generated.picture.height);
        // Bit 7 marks a global table, and low bits of 7 give 2^(7+1) = 256 entries.
        EXPECT_EQ(gif[10] & 0x87, 0x87) << "a global table of 256 entries";
        // The image descriptor starts at 13 + 768 = 781. Its byte 9 is the packed flags field and
        // byte 10 is the LZW minimum code size. 0x3B is the trailer.
        EXPECT_EQ(gif[13 + 768], 0x2C) << "no extension block: no transparency";
        EXPECT_EQ(gif[13 + 768 + 9] & 0xC0, 0) << "no local table, not interlaced";
        EXPECT_EQ(gif[13 + 768 + 10], 8) << "minimum code size";
        EXPECT_EQ(gif.back(), 0x3B);
        // At most 320 × 200 pixels.
        EXPECT_LE(generated.picture.pixels.size(), 64000u);
    }
}

TEST(PictureTool, TitleKeepsBlackAtZeroAndTheTextGreysFree) {
    const IndexedPicture& title = Picture("texture5.dat").picture;
    EXPECT_EQ(title.height, 200);
    EXPECT_EQ(title.colours[0] | title.colours[1] | title.colours[2], 0);
    // Every title pixel must be below 253, which leaves indices 253 to 255 unused.
    EXPECT_LT(*std::max_element(title.pixels.begin(), title.pixels.end()), 253);
    // A picture, not a few flat areas.
    EXPECT_GT(std::set<uint8_t>(title.pixels.begin(), title.pixels.end()).size(), 200u);
}

TEST(PictureTool, ReliefStaysWithinItsShiftRange) {
    const IndexedPicture& relief = Picture("texture1.dat").picture;
    EXPECT_LE(*std::max_element(relief.pixels.begin(), relief.pixels.end()), 48);
    EXPECT_GE(*std::max_element(relief.pixels.begin(), relief.pixels.end()), 40);
    // Smooth: neighbouring values differ by a few steps only, also across the row ends.
    int largest = 0;
    // This scans the flat pixel array, so the last pixel of one row is also compared with the
    // first pixel of the next.
    for (size_t i = 1; i < relief.pixels.size(); ++i) {
        largest = std::max(largest, std::abs(relief.pixels[i] - relief.pixels[i - 1]));
    }
    EXPECT_LE(largest, 8);
}

TEST(PictureTool, FontCellsHoldOnlyTextColoursAndEveryLetterHasInk) {
    const IndexedPicture& font = Picture("texture2.dat").picture;
    EXPECT_GE(font.height, 50);
    // Only the glyph rows are checked. Each pixel there must be background 0 or one of the text
    // indices 253 and up.
    for (int y = 0; y < kGlyphRows; ++y) {
        for (int x = 0; x < 320; ++x) {
            const uint8_t value = font.pixels[static_cast<size_t>(y * 320 + x)];
            ASSERT_TRUE(value == 0 || value >= 253) << "(" << x << ", " << y << ")";
        }
    }
    // kGlyphColumns gives 27 boundaries. Letter k spans columns [kGlyphColumns[k],
    // kGlyphColumns[k+1]), and at least 20 of its pixels must be kTextLight.
    for (size_t k = 0; k < 26; ++k) {
        int light = 0;
        for (int y = 0; y < kGlyphRows; ++y) {
            for (int x = kGlyphColumns[k]; x < kGlyphColumns[k + 1]; ++x) {
                light += font.pixels[static_cast<size_t>(y * 320 + x)] == kTextLight;
            }
        }
        EXPECT_GE(light, 20) << static_cast<char>('A' + k);
    }
}

} // namespace

namespace {

// Reads the whole file as bytes. A file that cannot be opened yields an empty vector, so the
// comparison fails instead of throwing.
std::vector<uint8_t> ReadAsset(const char* name) {
    const std::string path = std::string(INTRO_SOURCE_DIR) + "/assets/" + name;
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The committed asset must match a fresh encoding byte for byte.
TEST(PictureTool, ShippedPicturesAreExactlyWhatTheToolDraws) {
    for (const Generated& generated : AllPictures()) {
        SCOPED_TRACE(generated.name);
        EXPECT_TRUE(ReadAsset(generated.name) == generated.gif)
            << "assets/" << generated.name << " differs from a fresh drawing: run make assets";
    }
}

} // namespace
