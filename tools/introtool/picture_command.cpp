// introtool picture IN OUT.png: decodes a picture with the intro's own decoder and
// writes it as a 320-pixel-wide indexed PNG with its colour table, then says how many
// pixels the stream held and whether it ended with its end code.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "picture/gif_decoder.h"
#include "screen/pages.h"

namespace {

constexpr uint32_t kWidth = 320;

const char* StopName(PictureStop stop) {
    switch (stop) {
    case PictureStop::kEndCode:
        return "end code";
    case PictureStop::kEndOfData:
        return "end of the data";
    case PictureStop::kUndefinedCode:
        return "a code that was never defined";
    case PictureStop::kStringTooLong:
        return "a string longer than the pixel stack";
    }
    return "?";
}

// The colour table's 6-bit value v shown as 8 bits, as the screen shows it.
png_byte Widen(uint8_t v) {
    return static_cast<png_byte>((v << 2) | (v >> 4));
}

// libpng reports errors by a long jump back here; nothing in this frame needs unwinding.
bool WriteImage(png_structp png, png_infop info, std::FILE* file, const uint8_t* pixels,
                uint32_t height, const png_color* colours) {
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, kWidth, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours, 256);
    png_write_info(png, info);
    for (uint32_t y = 0; y < height; ++y) {
        png_write_row(png, pixels + y * kWidth);
    }
    png_write_end(png, nullptr);
    return true;
}

bool WritePng(const std::string& path, const uint8_t* pixels, uint32_t height,
              const PaletteBytes& palette) {
    png_color colours[256];
    for (size_t i = 0; i < 256; ++i) {
        colours[i] = {Widen(palette[i * 3]), Widen(palette[i * 3 + 1]), Widen(palette[i * 3 + 2])};
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    const bool written = info != nullptr && WriteImage(png, info, file, pixels, height, colours);
    png_destroy_write_struct(&png, &info);
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

} // namespace

int PictureCommand(const std::string& in, const std::string& out) {
    std::vector<uint8_t> block(kPageBytes, 0);
    uint8_t* page = block.data();
    const PictureResult result = ReadPicture(in.c_str(), page);
    if (!result.opened) {
        std::fprintf(stderr, "introtool: cannot open %s\n", in.c_str());
        return 1;
    }
    // Rows as the page holds them; a last row the stream did not fill stays colour 0.
    const uint32_t height = std::max<uint32_t>(1, (result.pixelsWritten + kWidth - 1) / kWidth);
    if (!WritePng(out, page, height, Palette)) {
        std::fprintf(stderr, "introtool: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("pixels decoded: %u\n", result.pixelsDecoded);
    if (result.pixelsDecoded > result.pixelsWritten) {
        std::printf("pixels past the page: %u (dropped)\n",
                    result.pixelsDecoded - result.pixelsWritten);
    }
    std::printf("end code: %s\n", result.endCodeSeen ? "seen" : "not seen");
    if (!result.endCodeSeen) {
        std::printf("stopped at: %s\n", StopName(result.stop));
    }
    std::printf("colour table: %s\n", result.localTable ? "local" : "global");
    std::printf("written: %s (320 x %u)\n", out.c_str(), height);
    return 0;
}
