// The GIF decoder on hand-made code streams, on pictures written by giflib, on broken
// files, and through the file system with the name rule and the fatal path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "picture/gif_decoder.h"
#include "platform/platform.h"
#include "platform/program_end.h"
#include "platform/video.h"
#include "screen/pages.h"
#include "support/gif_builder.h"

namespace {

constexpr uint8_t kUntouched = 0xEE; // what the page holds before a decode

struct Decoded {
    std::vector<uint8_t> page = std::vector<uint8_t>(kPageBytes, kUntouched);
    PictureResult result;

    std::vector<uint8_t> Pixels() const {
        return {page.begin(), page.begin() + result.pixelsWritten};
    }
    // The bytes after the last pixel all kept their old value.
    bool RestUntouched() const {
        return std::all_of(page.begin() + result.pixelsWritten, page.end(),
                           [](uint8_t b) { return b == kUntouched; });
    }
};

Decoded Decode(const std::vector<uint8_t>& file) {
    Decoded decoded;
    decoded.result = DecodePicture(file, decoded.page.data());
    return decoded;
}

std::vector<uint8_t> FileWithData(const std::vector<uint8_t>& lzwData, size_t subBlockSize = 255) {
    gif::GifParts parts;
    parts.globalTable = gif::RampTable();
    parts.lzwData = lzwData;
    parts.subBlockSize = subBlockSize;
    return gif::BuildGif(parts);
}

std::vector<uint8_t> Codes9(std::initializer_list<uint16_t> codes) {
    gif::CodePacker packer;
    for (uint16_t code : codes) {
        packer.Put(code, 9);
    }
    return packer.Bytes();
}

gif::ColourTable ExpectedPalette(const gif::ColourTable& table) {
    gif::ColourTable expected{};
    std::transform(table.begin(), table.end(), expected.begin(),
                   [](uint8_t b) { return static_cast<uint8_t>(b >> 2); });
    return expected;
}

// ---- Short code streams -------------------------------------------------------------

struct StreamCase {
    const char* name;
    std::vector<uint8_t> lzwData;
    size_t subBlockSize;
    std::vector<uint8_t> pixels;
    PictureStop stop;
};

TEST(GifDecoder, ShortCodeStreamsDecodeToTheirPixels) {
    const std::vector<StreamCase> cases = {
        {"bytes 00 0B 14 08 08 are clear, 5, 5, end",
         {0x00, 0x0B, 0x14, 0x08, 0x08},
         255,
         {5, 5},
         PictureStop::kEndCode},
        {"the second 5 defines 258 as 5, 5",
         Codes9({256, 5, 5, 258, 257}),
         255,
         {5, 5, 5, 5},
         PictureStop::kEndCode},
        {"bytes 00 0F 08 0C 08: 258 used as it is defined",
         {0x00, 0x0F, 0x08, 0x0C, 0x08},
         255,
         {7, 7, 7},
         PictureStop::kEndCode},
        {"first code after a clear defines nothing",
         Codes9({256, 9, 10, 258, 257}),
         255,
         {9, 10, 9, 10},
         PictureStop::kEndCode},
        {"code equal to NextCode after a longer string",
         Codes9({256, 1, 2, 258, 260, 257}),
         255,
         {1, 2, 1, 2, 1, 2, 1},
         PictureStop::kEndCode},
        {"a clear code forgets the dictionary",
         Codes9({256, 1, 2, 256, 3, 4, 258, 257}),
         255,
         {1, 2, 3, 4, 3, 4},
         PictureStop::kEndCode},
        {"sub-blocks of one byte decode the same",
         Codes9({256, 1, 2, 258, 260, 257}),
         1,
         {1, 2, 1, 2, 1, 2, 1},
         PictureStop::kEndCode},
        {"a code beyond NextCode stops the decode",
         Codes9({256, 1, 2, 300, 3, 257}),
         255,
         {1, 2},
         PictureStop::kUndefinedCode},
        {"no end code: the decode stops at the end of the data",
         Codes9({256, 1, 2}),
         255,
         {1, 2},
         PictureStop::kEndOfData},
        {"no data at all", {}, 255, {}, PictureStop::kEndOfData},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded decoded = Decode(FileWithData(c.lzwData, c.subBlockSize));
        EXPECT_EQ(decoded.Pixels(), c.pixels);
        EXPECT_EQ(decoded.result.stop, c.stop);
        EXPECT_EQ(decoded.result.endCodeSeen, c.stop == PictureStop::kEndCode);
        EXPECT_TRUE(decoded.RestUntouched());
    }
}

// 255 literals after a clear define codes 258..511; the code after them is 10 bits wide.
// One literal fewer leaves 511 free, so the next code is still 9 bits wide.
TEST(GifDecoder, CodeWidthGrowsOnceCode511IsDefined) {
    struct WidthCase {
        const char* name;
        int literals;
        int widthAfter;
    };
    for (const WidthCase& c : {WidthCase{"255 literals: 10 bits next", 255, 10},
                               WidthCase{"254 literals: still 9 bits", 254, 9}}) {
        SCOPED_TRACE(c.name);
        gif::CodePacker packer;
        packer.Put(256, 9);
        std::vector<uint8_t> expected;
        for (int i = 0; i < c.literals; ++i) {
            packer.Put(static_cast<uint16_t>(i), 9);
            expected.push_back(static_cast<uint8_t>(i));
        }
        packer.Put(258, c.widthAfter); // 258 is 0, 1
        packer.Put(257, c.widthAfter);
        expected.push_back(0);
        expected.push_back(1);
        const Decoded decoded = Decode(FileWithData(packer.Bytes()));
        EXPECT_EQ(decoded.Pixels(), expected);
        EXPECT_TRUE(decoded.result.endCodeSeen);
    }
}

// Literals until the dictionary is full, then more 12-bit codes without a clear code: the
// width stays 12 and the full dictionary keeps its entries; a clear then starts over at 9.
TEST(GifDecoder, FullDictionaryStaysAtTwelveBitsUntilAClear) {
    gif::CodeStream stream;
    std::vector<uint8_t> expected;
    stream.Clear();
    int i = 0;
    while (stream.NextCode() < 4096) {
        stream.Code(static_cast<uint16_t>(i % 256));
        expected.push_back(static_cast<uint8_t>(i % 256));
        ++i;
    }
    ASSERT_EQ(stream.Width(), 12);
    for (int k = 0; k < 100; ++k) {
        stream.Code(static_cast<uint16_t>((k * 3) % 256));
        expected.push_back(static_cast<uint8_t>((k * 3) % 256));
    }
    stream.Code(4095); // the last entry: defined from the literals k and k + 1 mod 256
    const uint8_t last = static_cast<uint8_t>((4095 - 258) % 256);
    expected.push_back(last);
    expected.push_back(static_cast<uint8_t>(last + 1));
    stream.Clear();
    ASSERT_EQ(stream.Width(), 9);
    for (uint16_t code : std::initializer_list<uint16_t>{5, 6, 258}) {
        stream.Code(code);
    }
    expected.insert(expected.end(), {5, 6, 5, 6});
    stream.End();
    const Decoded decoded = Decode(FileWithData(stream.Bytes()));
    EXPECT_EQ(decoded.Pixels(), expected);
    EXPECT_TRUE(decoded.result.endCodeSeen);
}

// ---- Header, colour tables and extensions -------------------------------------------

TEST(GifDecoder, ColourBytesAreShiftedRightByTwo) {
    gif::GifParts parts;
    parts.globalTable[0] = 255;
    parts.globalTable[1] = 254;
    parts.globalTable[2] = 4;
    parts.globalTable[3] = 3;
    parts.globalTable[767] = 128;
    parts.lzwData = Codes9({256, 0, 257});
    Decode(gif::BuildGif(parts));
    EXPECT_EQ(Palette[0], 63);
    EXPECT_EQ(Palette[1], 63);
    EXPECT_EQ(Palette[2], 1);
    EXPECT_EQ(Palette[3], 0);
    EXPECT_EQ(Palette[767], 32);
}

TEST(GifDecoder, LocalColourTableReplacesTheGlobalOne) {
    gif::GifParts parts;
    parts.globalTable = gif::RampTable();
    gif::ColourTable local{};
    local.fill(200);
    parts.localTable = local;
    parts.lzwData = Codes9({256, 3, 257});
    const Decoded decoded = Decode(gif::BuildGif(parts));
    EXPECT_TRUE(decoded.result.localTable);
    EXPECT_EQ(Palette, ExpectedPalette(local));
    EXPECT_EQ(decoded.Pixels(), std::vector<uint8_t>{3});
}

TEST(GifDecoder, ExtensionBlocksChangeNothing) {
    gif::GifParts plain;
    plain.globalTable = gif::RampTable();
    plain.lzwData = Codes9({256, 1, 2, 258, 257});
    const Decoded without = Decode(gif::BuildGif(plain));

    gif::GifParts extended = plain;
    extended.extensions = {
        {0xF9, {{0x00, 0x00, 0x00, 0x00}}},                           // graphic control
        {0xFE, {std::vector<uint8_t>(255, 0x21), {0x2C, 0x3B}, {7}}}, // comment, 3 blocks
        {0xFF, {}},                                                   // no sub-block at all
    };
    const Decoded with = Decode(gif::BuildGif(extended));
    EXPECT_EQ(with.page, without.page);
    EXPECT_EQ(Palette, ExpectedPalette(plain.globalTable));
    EXPECT_TRUE(with.result.endCodeSeen);
}

// ---- Pictures written by giflib ------------------------------------------------------

std::vector<uint8_t> RandomPicture(int width, int height, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
    for (auto& p : pixels) {
        p = static_cast<uint8_t>(random() & 0xFF);
    }
    return pixels;
}

std::vector<uint8_t> SmoothPicture(int width, int height) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels[static_cast<size_t>(y) * width + x] =
                static_cast<uint8_t>((x / 5 + y / 3) & 0xFF);
        }
    }
    return pixels;
}

TEST(GifDecoder, GiflibPicturesDecodeToTheirPixels) {
    struct PictureCase {
        const char* name;
        std::vector<uint8_t> pixels;
    };
    const std::vector<PictureCase> cases = {
        {"random 320 x 200", RandomPicture(320, 200, 1)},
        {"smooth 320 x 200", SmoothPicture(320, 200)},
        {"one colour 320 x 200", std::vector<uint8_t>(64000, 42)},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto table = gif::RampTable();
        const Decoded decoded = Decode(gif::EncodeWithGiflib(c.pixels, 320, 200, table));
        EXPECT_TRUE(decoded.result.endCodeSeen);
        EXPECT_EQ(decoded.result.pixelsDecoded, 64000U);
        EXPECT_TRUE(decoded.Pixels() == c.pixels);
        EXPECT_EQ(Palette, ExpectedPalette(table));
        EXPECT_TRUE(decoded.RestUntouched());
    }
}

// A taller picture runs past the page's picture: the first 64,000 pixels are stored, the
// rest counted and dropped, and the spare bytes of the page stay as they were.
TEST(GifDecoder, PixelsPastTheFirst64000AreDropped) {
    const auto pixels = RandomPicture(320, 240, 2);
    const Decoded decoded = Decode(gif::EncodeWithGiflib(pixels, 320, 240, gif::RampTable()));
    EXPECT_TRUE(decoded.result.endCodeSeen);
    EXPECT_EQ(decoded.result.pixelsDecoded, 76800U);
    EXPECT_EQ(decoded.result.pixelsWritten, 64000U);
    EXPECT_TRUE(decoded.Pixels() == std::vector<uint8_t>(pixels.begin(), pixels.begin() + 64000));
    EXPECT_TRUE(decoded.RestUntouched());
}

// ---- Broken files --------------------------------------------------------------------

// Code 258 + k used as soon as it is defined is a string of k + 2 zeros: a legal stream
// whose strings outgrow the pixel stack after 641 of them.
TEST(GifDecoder, StringLongerThanThePixelStackStops) {
    gif::CodeStream stream;
    stream.Clear();
    stream.Code(0);
    for (int k = 0; k < 700; ++k) {
        stream.Code(stream.NextCode());
    }
    stream.End();
    const Decoded decoded = Decode(FileWithData(stream.Bytes()));
    EXPECT_EQ(decoded.result.stop, PictureStop::kStringTooLong);
    EXPECT_EQ(decoded.result.pixelsDecoded, 641U * 642U / 2U);
    EXPECT_EQ(decoded.result.pixelsWritten, 64000U);
    EXPECT_TRUE(decoded.Pixels() == std::vector<uint8_t>(64000, 0));
    EXPECT_TRUE(decoded.RestUntouched());
}

// An undefined first code after a clear lets the dictionary chain 258 -> 300 -> 258:
// the walk must end at the stack's size instead of running forever.
TEST(GifDecoder, DictionaryCycleStops) {
    gif::CodePacker packer;
    for (uint16_t code :
         std::initializer_list<uint16_t>{256, 300, 5}) { // 258 = 300 + 5, NextCode 259
        packer.Put(code, 9);
    }
    for (int k = 0; k < 40; ++k) { // NextCode 259 -> 299
        packer.Put(1, 9);
    }
    packer.Put(258, 9); // defines 299; OldCode 258
    packer.Put(7, 9);   // defines 300 = 258 + 7: the chain closes
    packer.Put(258, 9); // walks 258 -> 300 -> 258 -> ...
    packer.Put(257, 9);
    const Decoded decoded = Decode(FileWithData(packer.Bytes()));
    EXPECT_EQ(decoded.result.stop, PictureStop::kStringTooLong);
    EXPECT_TRUE(decoded.RestUntouched());
}

// Every prefix of a valid file decodes to a prefix of its pixels and writes nothing else.
TEST(GifDecoder, TruncatedFilesDecodeAPrefix) {
    const auto pixels = RandomPicture(320, 6, 3);
    const auto file = gif::EncodeWithGiflib(pixels, 320, 6, gif::RampTable());
    for (size_t length = 0; length < file.size(); ++length) {
        const Decoded decoded = Decode({file.begin(), file.begin() + length});
        ASSERT_LE(decoded.result.pixelsWritten, pixels.size()) << length;
        ASSERT_TRUE(std::equal(decoded.page.begin(),
                               decoded.page.begin() + decoded.result.pixelsWritten, pixels.begin()))
            << length;
        ASSERT_TRUE(decoded.RestUntouched()) << length;
    }
}

// Random damage to a valid file: the decode ends, and the page's spare bytes are never
// written (with the sanitizers on, neither is anything outside the decoder's tables).
TEST(GifDecoder, DamagedFilesStayInsideThePage) {
    const auto file = gif::EncodeWithGiflib(SmoothPicture(320, 20), 320, 20, gif::RampTable());
    std::mt19937 random(4);
    for (int round = 0; round < 300; ++round) {
        auto damaged = file;
        for (int hit = 0; hit < 4; ++hit) {
            damaged[random() % damaged.size()] = static_cast<uint8_t>(random());
        }
        const Decoded decoded = Decode(damaged);
        ASSERT_LE(decoded.result.pixelsWritten, 64000U);
        ASSERT_TRUE(std::all_of(decoded.page.begin() + 64000, decoded.page.end(),
                                [](uint8_t b) { return b == kUntouched; }));
    }
}

// ---- Through the file system ---------------------------------------------------------

// Runs each test in a scratch folder, so that names are relative and have no dots.
class PictureFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        folder_ =
            std::filesystem::temp_directory_path() /
            ("picture_files_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
        std::filesystem::current_path(folder_);
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
    }
    static void Write(const char* name, const std::vector<uint8_t>& bytes) {
        std::ofstream out(name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }

  private:
    std::filesystem::path previous_;
    std::filesystem::path folder_;
};

TEST_F(PictureFiles, NameWithoutADotGetsGif) {
    Write("texture5.dat", FileWithData(Codes9({256, 1, 257})));
    Write("plain.gif", FileWithData(Codes9({256, 2, 257})));
    struct NameCase {
        const char* name;
        bool opened;
        uint8_t pixel;
    };
    for (const NameCase& c : {NameCase{"texture5.dat", true, 1}, NameCase{"plain", true, 2},
                              NameCase{"texture5", false, 0}}) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> block(kPageBytes, 0);
        uint8_t* page = block.data();
        const PictureResult result = ReadPicture(c.name, page);
        EXPECT_EQ(result.opened, c.opened);
        EXPECT_EQ(block[0], c.pixel);
    }
}

TEST_F(PictureFiles, NullPageGetsANewBlockAndAPageIsNotCleared) {
    Write("pic.dat", FileWithData(Codes9({256, 9, 8, 257})));
    uint8_t* fresh = nullptr;
    LoadPicture("pic.dat", fresh);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh[0], 9);
    EXPECT_EQ(fresh[1], 8);
    fresh[kPageBytes - 1] = 1; // the whole page belongs to the caller

    std::vector<uint8_t> block(kPageBytes, 0x77);
    uint8_t* page = block.data();
    LoadPicture("pic.dat", page);
    EXPECT_EQ(page, block.data());
    EXPECT_EQ(block[1], 8);
    EXPECT_EQ(block[2], 0x77);
    EXPECT_EQ(block[63999], 0x77);
}

// A missing picture: text mode, the message on its own line, exit code 1.
TEST_F(PictureFiles, MissingFileEndsTheProgram) {
    PlatformOptions options;
    options.headless = true;
    StartPlatform(options);
    SetVideoMode(kGraphicsMode);
    std::vector<uint8_t> block(kPageBytes, 0x55);
    uint8_t* page = block.data();
    ::testing::internal::CaptureStdout();
    int exitCode = -1;
    try {
        LoadPicture("texture2.dat", page);
    } catch (const ProgramEnd& end) {
        exitCode = end.exitCode;
    }
    const std::string printed = ::testing::internal::GetCapturedStdout();
    StopPlatform();
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(printed, "Fatal error caused by graphics file\n");
    EXPECT_EQ(VideoMode(), kTextMode);
    EXPECT_EQ(block[0], 0x55);
}

} // namespace
