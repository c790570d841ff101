// introtool picture: the PNG holds the decoded indices and the colour table as the screen
// shows it, and the printed facts say how much of the stream there was.
#include <gtest/gtest.h>

#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/gif_builder.h"

namespace {

// exitCode stays -1 when the pipe cannot be opened or the tool does not exit normally.
struct ToolRun {
    int exitCode = -1;
    std::string output;
};

// Runs through the shell. The tool path is quoted, but the arguments are not, so callers can add
// redirections such as 2>&1. Only standard output is captured.
ToolRun RunTool(const std::string& arguments) {
    ToolRun run;
    const std::string command = std::string("'") + INTROTOOL_EXE + "' picture " + arguments;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char buffer[256];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        run.output.append(buffer, got);
    }
    const int status = pclose(pipe);
    // A tool ended by a signal is not WIFEXITED and gives -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

struct PngPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> indices;
    std::vector<uint8_t> palette; // r, g, b per entry
};

// Returns true only if the whole read succeeds and the PNG is palette-typed. Any libpng error
// jumps back to setjmp, skips the block and leads straight to cleanup.
bool ReadIndexedPng(const std::string& path, PngPicture& picture) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    volatile bool ok = false; // set before libpng can jump back
    // setjmp returns 0 on the direct call and nonzero when libpng jumps back after an error.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        // With the identity transform the rows come back as stored, so copying width bytes per row
        // gives one index per byte only for 8-bit depth.
        png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
        picture.width = png_get_image_width(png, info);
        picture.height = png_get_image_height(png, info);
        png_bytepp rows = png_get_rows(png, info);
        for (uint32_t y = 0; y < picture.height; ++y) {
            picture.indices.insert(picture.indices.end(), rows[y], rows[y] + picture.width);
        }
        png_colorp colours = nullptr;
        int count = 0;
        // Without a PLTE chunk, count stays 0 and the palette stays empty.
        png_get_PLTE(png, info, &colours, &count);
        for (int i = 0; i < count; ++i) {
            picture.palette.insert(picture.palette.end(),
                                   {colours[i].red, colours[i].green, colours[i].blue});
        }
        ok = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
    }
    // Cleanup runs both after success and after a libpng error jump.
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return ok;
}

class PictureCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        // One folder per test: ctest runs the tests of this suite side by side.
        folder_ = std::filesystem::path(::testing::TempDir()) /
                  ("picture_command_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                // The value is x/7 + y/3, which reaches at most 45 + 66 = 111, so the % 256 never
                // wraps. For example, x = 14, y = 6 gives 4.
                pixels_.push_back(static_cast<uint8_t>((x / 7 + y / 3) % 256));
            }
        }
        // The GIF is encoded with giflib and uses the ramp colour table, so the tool reads a file
        // from an outside encoder.
        file_ = gif::EncodeWithGiflib(pixels_, 320, 200, gif::RampTable());
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string Path(const char* name) const { return (folder_ / name).string(); }
    void Write(const char* name, const std::vector<uint8_t>& bytes) const {
        std::ofstream(Path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

    std::filesystem::path folder_;
    std::vector<uint8_t> pixels_;
    std::vector<uint8_t> file_;
};

TEST_F(PictureCommand, WritesTheWholePictureWithItsColours) {
    Write("whole.dat", file_);
    const ToolRun run = RunTool(Path("whole.dat") + " " + Path("whole.png"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // 320 x 200 = 64000 pixels, the whole picture.
    EXPECT_NE(run.output.find("pixels decoded: 64000\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("end code: seen\n"), std::string::npos) << run.output;

    PngPicture png;
    ASSERT_TRUE(ReadIndexedPng(Path("whole.png"), png));
    EXPECT_EQ(png.width, 320U);
    EXPECT_EQ(png.height, 200U);
    EXPECT_TRUE(png.indices == pixels_);
    ASSERT_EQ(png.palette.size(), 768U);
    const auto table = gif::RampTable();
    for (size_t i = 0; i < 768; ++i) {
        // The decoder keeps six bits per component. The PNG widens them back to eight by shifting
        // left 2 and copying the top two bits into the bottom: 0xFF gives 63, then 252 | 3 = 255;
        // 0x80 gives 32, then 128 | 2 = 130.
        const int six = table[i] >> 2; // what the decoder keeps
        ASSERT_EQ(png.palette[i], (six << 2) | (six >> 4)) << i;
    }
}

TEST_F(PictureCommand, TruncatedFileSaysTheEndCodeIsMissing) {
    // Keeping only the first half of the bytes cuts the LZW data off mid-stream, before the end
    // code.
    Write("half.dat", std::vector<uint8_t>(file_.begin(), file_.begin() + file_.size() / 2));
    const ToolRun run = RunTool(Path("half.dat") + " " + Path("half.png"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("end code: not seen\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("stopped at: end of the data\n"), std::string::npos) << run.output;

    PngPicture png;
    ASSERT_TRUE(ReadIndexedPng(Path("half.png"), png));
    // Some rows must have been decoded, but not all 200.
    ASSERT_GT(png.height, 1U);
    ASSERT_LT(png.height, 200U);
    // Every full row is the picture's; the last row may be partly filled.
    const size_t fullRows = (png.height - 1) * 320U;
    // For a height of 100, the first 99 x 320 = 31680 indices are compared with the source pixels.
    EXPECT_TRUE(std::equal(png.indices.begin(), png.indices.begin() + fullRows, pixels_.begin()));
}

TEST_F(PictureCommand, MissingFileFails) {
    // 2>&1 sends the error text into the captured output. The tool must exit with 1 and write no
    // PNG.
    const ToolRun run = RunTool(Path("missing.dat") + " " + Path("missing.png") + " 2>&1");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(Path("missing.png")));
}

} // namespace
