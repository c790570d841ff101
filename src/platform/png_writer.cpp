// PNG writing through libpng. The same pixels always give the same bytes, so frames
// written by different paths of the capture can be compared file against file.
#include "platform/png_writer.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <png.h>

void FrameToRgb(const uint8_t* pixels, const ColourTableBytes& colours, uint8_t* rgb) {
    std::array<uint8_t, 768> wide{};
    for (size_t i = 0; i < wide.size(); ++i) {
        const uint8_t v = colours[i] & 0x3F;
        wide[i] = static_cast<uint8_t>((v << 2) | (v >> 4));
    }
    for (size_t i = 0; i < kScreenBytes; ++i) {
        const size_t entry = size_t{pixels[i]} * 3;
        rgb[i * 3] = wide[entry];
        rgb[i * 3 + 1] = wide[entry + 1];
        rgb[i * 3 + 2] = wide[entry + 2];
    }
}

namespace {

// libpng's own handlers would print; the caller says what failed in one line instead.
[[noreturn]] void PngError(png_structp png, png_const_charp /*message*/) {
    png_longjmp(png, 1);
}
void PngWarning(png_structp /*png*/, png_const_charp /*message*/) {}

// libpng reports errors by long jump; everything here is plain data, so nothing leaks.
bool WriteRows(png_structp png, png_infop info, FILE* file, int width, int height,
               const uint8_t* rgb) {
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, 3);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t stride = static_cast<size_t>(width) * 3;
    for (int y = 0; y < height; ++y) {
        png_write_row(png, rgb + stride * static_cast<size_t>(y));
    }
    png_write_end(png, info);
    return true;
}

} // namespace

bool WritePng(const std::string& path, int width, int height, const uint8_t* rgb,
              std::string& error) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool written =
        png != nullptr && info != nullptr && WriteRows(png, info, file, width, height, rgb);
    png_destroy_write_struct(&png, &info);
    const bool flushed = std::fflush(file) == 0 && std::ferror(file) == 0;
    const int flushError = errno;
    written = (std::fclose(file) == 0) && written && flushed;
    if (!written) {
        error = "cannot write " + path + ": " + std::strerror(flushed ? errno : flushError);
        std::remove(path.c_str());
    }
    return written;
}
