// Quantising, GIF encoding and PNG previews of the pictures.
#include "indexed_picture.h"

#include <gif_lib.h>
#include <libimagequant.h>
#include <omp.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The value is clamped and then rounded, so 0.5 becomes 128, because 127.5 rounds away from zero.
uint8_t ToByte(double v) {
    return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0));
}

// This never returns, so callers need no recovery path after it.
[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "make_pictures: %s\n", what);
    std::exit(1);
}

// This is giflib's output callback. UserData is the vector given to EGifOpen, and returning length
// reports that every byte was taken.
int AppendBytes(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

} // namespace

// Converts the canvas to opaque 8-bit RGBA, asks libimagequant for at most count colours (plus one
// when black is fixed), remaps with dithering, then renumbers the entries into first..first +
// count - 1, with fixed black at 0. Rules {1, 252, true, 0.8} allow 253 colours: black at 0 and
// the rest at 1..252.
IndexedPicture Quantise(const Canvas& canvas, const QuantiseRules& rules) {
    // Limits OpenMP to one thread, so the quantiser's parallel sections run on a single thread.
    omp_set_num_threads(1);
    std::vector<uint8_t> rgba(static_cast<size_t>(canvas.width * canvas.height) * 4);
    for (size_t i = 0; i < canvas.pixels.size(); ++i) {
        rgba[i * 4 + 0] = ToByte(canvas.pixels[i].r);
        rgba[i * 4 + 1] = ToByte(canvas.pixels[i].g);
        rgba[i * 4 + 2] = ToByte(canvas.pixels[i].b);
        rgba[i * 4 + 3] = 255;
    }
    const int colours = rules.count + (rules.blackAtZero ? 1 : 0);
    liq_attr* attr = liq_attr_create();
    liq_set_max_colors(attr, colours);
    // Speed 1 is libimagequant's slowest, highest-quality setting.
    liq_set_speed(attr, 1);
    // The final argument is gamma; 0 leaves the library default. rgba must outlive image, which is
    // destroyed at the end.
    liq_image* image = liq_image_create_rgba(attr, rgba.data(), canvas.width, canvas.height, 0);
    if (rules.blackAtZero) {
        // Fixing the colour guarantees an exact black entry in the palette.
        liq_image_add_fixed_color(image, liq_color{0, 0, 0, 255});
    }
    liq_result* result = nullptr;
    if (liq_image_quantize(image, attr, &result) != LIQ_OK) {
        Fail("quantising failed");
    }
    // The dithering level is set on the result before remapping: 0 means none and 1 means full.
    liq_set_dithering_level(result, static_cast<float>(rules.dithering));
    std::vector<uint8_t> remapped(static_cast<size_t>(canvas.width * canvas.height));
    liq_write_remapped_image(result, image, remapped.data(), remapped.size());
    const liq_palette* palette = liq_get_palette(result);

    // Map the quantiser's entries into the allowed range, the fixed black to index 0.
    std::array<uint8_t, 256> target{};
    // target maps each quantiser entry to its picture index. Indices are handed out in palette
    // order starting at first.
    int next = rules.first;
    bool blackPlaced = false;
    IndexedPicture picture;
    picture.width = canvas.width;
    picture.height = canvas.height;
    for (unsigned i = 0; i < palette->count; ++i) {
        const liq_color c = palette->entries[i];
        int index = 0;
        // Only the first pure black entry goes to 0; any later black entry takes an ordinary slot.
        if (rules.blackAtZero && !blackPlaced && c.r == 0 && c.g == 0 && c.b == 0) {
            blackPlaced = true;
            index = 0;
        } else {
            // There are more non-black entries than count, which would run past the allowed range.
            if (next >= rules.first + rules.count) {
                Fail("quantiser returned too many colours");
            }
            index = next++;
        }
        target[i] = static_cast<uint8_t>(index);
        picture.colours[static_cast<size_t>(index) * 3 + 0] = c.r;
        picture.colours[static_cast<size_t>(index) * 3 + 1] = c.g;
        picture.colours[static_cast<size_t>(index) * 3 + 2] = c.b;
    }
    picture.pixels.resize(remapped.size());
    for (size_t i = 0; i < remapped.size(); ++i) {
        // Remapped pixels hold quantiser entry numbers, which are translated to picture indices
        // here.
        picture.pixels[i] = target[remapped[i]];
    }
    // Objects are released in the reverse order of their creation.
    liq_result_destroy(result);
    liq_image_destroy(image);
    liq_attr_destroy(attr);
    return picture;
}

// Writes a GIF89 stream into memory through AppendBytes: a 256-entry global colour table built
// from picture.colours, then one full-size, non-interlaced image written row by row.
std::vector<uint8_t> EncodeGif(const IndexedPicture& picture) {
    std::vector<uint8_t> bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, AppendBytes, &error);
    if (gif == nullptr) {
        Fail("cannot start a GIF");
    }
    EGifSetGifVersion(gif, true);
    GifColorType table[256];
    for (int i = 0; i < 256; ++i) {
        table[i].Red = picture.colours[static_cast<size_t>(i) * 3 + 0];
        table[i].Green = picture.colours[static_cast<size_t>(i) * 3 + 1];
        table[i].Blue = picture.colours[static_cast<size_t>(i) * 3 + 2];
    }
    ColorMapObject* map = GifMakeMapObject(256, table);
    // The colour resolution is 8 bits and the background index is 0.
    if (EGifPutScreenDesc(gif, picture.width, picture.height, 8, 0, map) == GIF_ERROR ||
        EGifPutImageDesc(gif, 0, 0, picture.width, picture.height, false, nullptr) == GIF_ERROR) {
        Fail("cannot write the GIF descriptors");
    }
    std::vector<GifPixelType> row(static_cast<size_t>(picture.width));
    for (int y = 0; y < picture.height; ++y) {
        // Each row is copied because EGifPutLine takes a non-const pointer.
        std::memcpy(row.data(), picture.pixels.data() + static_cast<size_t>(y * picture.width),
                    row.size());
        if (EGifPutLine(gif, row.data(), picture.width) == GIF_ERROR) {
            Fail("cannot write GIF pixels");
        }
    }
    GifFreeMapObject(map);
    // Closing flushes the remaining compressed data and the trailer, so bytes is complete only
    // after this call.
    if (EGifCloseFile(gif, &error) == GIF_ERROR) {
        Fail("cannot finish the GIF");
    }
    return bytes;
}

// Returns false if the file cannot be opened, the write is short, or the close fails; the close is
// checked because buffered data is flushed there.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// Enlarges the picture by nearest neighbour and writes 24-bit RGB looked up from the palette; with
// scale 3, output pixel (7, 4) reads source pixel (2, 1).
bool WritePreviewPng(const std::string& path, const IndexedPicture& picture, int scale) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng jumps back here on any later error; the structures and the file are released and
    // false is returned.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    const int width = picture.width * scale;
    const int height = picture.height * scale;
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t index =
                picture.pixels[static_cast<size_t>((y / scale) * picture.width + x / scale)];
            for (int c = 0; c < 3; ++c) {
                row[static_cast<size_t>(x) * 3 + static_cast<size_t>(c)] =
                    picture.colours[static_cast<size_t>(index) * 3 + static_cast<size_t>(c)];
            }
        }
        png_write_row(png, row.data());
    }
    // This finishes the stream. The result of fclose is returned so that a failed flush is
    // reported.
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}
