// Picture rules and the walk over a data folder.
#include "content_rules.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>

#include "picture/gif_decoder.h"
#include "screen/pages.h"

namespace {

// Cell k of the font picture spans columns kGlyphColumns[k] up to but not including
// kGlyphColumns[k + 1], so the 27th entry only closes the cell of "Z"; for example "I" runs from
// 88 to 92, five columns.
constexpr std::array<uint16_t, 27> kGlyphColumns = {0,   11,  22,  33,  44,  55,  66,  77,  88,
                                                    93,  104, 115, 126, 143, 154, 165, 176, 187,
                                                    198, 209, 220, 231, 242, 259, 270, 281, 292};

// snprintf writes at most 255 characters plus the terminator, so longer messages come back cut
// short rather than overrunning the buffer.
std::string Format(const char* format, auto... values) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
}

// Little-endian 16-bit read; the caller must have checked that at + 1 is inside bytes. For
// example, 0x40 followed by 0x01 gives 320.
uint16_t Word(std::span<const uint8_t> bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// The file layout the decoder relies on without looking: returns the image height, or 0.
int CheckLayout(std::span<const uint8_t> bytes, Verdict& verdict) {
    // 13 bytes of header and screen descriptor, 768 bytes of table, then at least the 10-byte
    // image descriptor and the LZW code size byte: 792 bytes in all. This bound also makes the
    // signature and flag reads below in range.
    if (bytes.size() < 13 + 768 + 11) {
        verdict.problems.push_back("too short for a GIF with a 256-entry table");
        return 0;
    }
    if (std::string_view(reinterpret_cast<const char*>(bytes.data()), 6) != "GIF89a") {
        verdict.problems.push_back("not a GIF89a file");
    }
    // Bit 7 says a global table is present, and the low three bits give its size as 2^(n+1), so 7
    // means 256 entries.
    if ((bytes[10] & 0x87) != 0x87) {
        verdict.problems.push_back("no global colour table of 256 entries");
    }
    // Extension blocks start with 0x21 and a label, followed by length-prefixed sub-blocks that
    // end at a zero byte. In a graphic control block (0xF9), the byte after the length holds the
    // packed flags, whose bit 0 marks a transparent colour.
    size_t at = 13 + 768;
    while (at + 1 < bytes.size() && bytes[at] == 0x21) {
        const uint8_t label = bytes[at + 1];
        at += 2;
        while (at < bytes.size() && bytes[at] != 0) {
            if (label == 0xF9 && at + 1 < bytes.size() && (bytes[at + 1] & 1) != 0) {
                verdict.problems.push_back("a transparent colour");
            }
            at += 1u + bytes[at];
        }
        // Steps over the zero terminator of the extension.
        ++at;
    }
    // Checks that bytes at to at + 10 exist, covering the descriptor and the code size byte read
    // below.
    if (at + 10 >= bytes.size() || bytes[at] != 0x2C) {
        verdict.problems.push_back("no image descriptor after the colour table");
        return 0;
    }
    // Descriptor layout: separator, left, top, width at +5, height at +7, flags at +9.
    const int width = Word(bytes, at + 5);
    const int height = Word(bytes, at + 7);
    const uint8_t flags = bytes[at + 9];
    if (width != 320) {
        verdict.problems.push_back(Format("width %d, not 320", width));
    }
    if ((flags & 0x80) != 0) {
        verdict.problems.push_back("a local colour table");
    }
    if ((flags & 0x40) != 0) {
        verdict.problems.push_back("interlaced");
    }
    if (bytes[at + 10] != 8) {
        verdict.problems.push_back(Format("LZW minimum code size %d, not 8", bytes[at + 10]));
    }
    return height;
}

} // namespace

Verdict CheckPicture(std::string_view name, std::span<const uint8_t> bytes) {
    Verdict verdict{std::string(name), {}, {}};
    const int height = CheckLayout(bytes, verdict);
    if (height == 0) {
        return verdict;
    }
    // The decoder writes into a zeroed page of kPageBytes. The check against 64000 below rejects
    // any height above 200 rows (320 x 200).
    std::vector<uint8_t> page(kPageBytes, 0);
    const PictureResult result = DecodePicture(bytes, page.data());
    const uint32_t expected = 320u * static_cast<uint32_t>(height);
    if (!result.endCodeSeen || result.pixelsDecoded != expected || expected > 64000) {
        verdict.problems.push_back(Format("decodes to %u pixels (%s), not 320 x %d",
                                          result.pixelsDecoded,
                                          result.endCodeSeen ? "end code" : "no end code", height));
        return verdict;
    }
    const std::span<const uint8_t> pixels(page.data(), expected);
    // A std::set keeps its keys sorted, so rbegin is the highest colour index used. The set is
    // never empty here, because at least one full row was decoded.
    const std::set<uint8_t> used(pixels.begin(), pixels.end());
    verdict.facts = Format("320x%d, %zu colours", height, used.size());
    const auto pixel = [&](int x, int y) { return page[static_cast<size_t>(y * 320 + x)]; };

    // Only the font picture may be shorter than 200 rows; it gets its own minimum of 50 below.
    const bool fullSize = name != "texture2.dat";
    if (fullSize && height != 200) {
        verdict.problems.push_back(Format("height %d, not 200", height));
    }
    if (name == "texture5.dat") {
        if (Palette[0] != 0 || Palette[1] != 0 || Palette[2] != 0) {
            verdict.problems.push_back("colour 0 is not black");
        }
        // Since 253..255 hold the text greys, the title picture must keep every pixel below them.
        if (*used.rbegin() >= 253) {
            verdict.problems.push_back("uses the text colours 253 to 255");
        }
    } else if (name == "texture1.dat") {
        const uint8_t highest = *used.rbegin();
        int steepest = 0;
        // Walks the bytes in file order, so the last pixel of one row is also compared with the
        // first pixel of the next. For example, 40 beside 20 is a step of 20 and fails the limit
        // of 12.
        for (size_t i = 1; i < pixels.size(); ++i) {
            steepest = std::max(steepest, std::abs(pixels[i] - pixels[i - 1]));
        }
        verdict.facts += Format(", relief 0..%d, steepest step %d", highest, steepest);
        if (highest > 48) {
            verdict.problems.push_back(Format("relief value %d above 48", highest));
        }
        if (steepest > 12) {
            verdict.problems.push_back(Format("relief not smooth: a step of %d", steepest));
        }
    } else if (name == "texture2.dat") {
        if (height < 50) {
            verdict.problems.push_back(Format("height %d, below the 50 rows of the font", height));
        }
        int stray = 0;
        // The 29 font rows, matching kGlyphRows; every pixel there must be 0 or one of the three
        // text greys.
        for (int y = 0; y < 29; ++y) {
            for (int x = 0; x < 320; ++x) {
                const uint8_t value = pixel(x, y);
                stray += value != 0 && value < 253;
            }
        }
        if (stray > 0) {
            verdict.problems.push_back(Format("%d font pixels outside 0 and 253 to 255", stray));
        }
        std::string blank;
        for (size_t k = 0; k < 26; ++k) {
            std::array<int, 3> shades{};
            for (int y = 0; y < 29; ++y) {
                for (int x = kGlyphColumns[k]; x < kGlyphColumns[k + 1]; ++x) {
                    const uint8_t value = pixel(x, y);
                    if (value >= 253) {
                        // Subtracting 253 maps the greys to slots 0 dark, 1 middle, 2 light.
                        ++shades[static_cast<size_t>(value - 253)];
                    }
                }
            }
            // A letter counts as blank when it has no dark pixel at all or fewer than 10 middle
            // and light pixels together.
            if (shades[0] == 0 || shades[1] + shades[2] < 10) {
                blank += static_cast<char>('A' + k);
            }
        }
        if (!blank.empty()) {
            verdict.problems.push_back("letters without a shaded glyph: " + blank);
        }
        verdict.facts += ", 26 glyph cells";
    } else if (name == "texture3.dat") {
        // The reflected centre: columns 123..199, rows 63..139.
        std::set<uint8_t> centre;
        double light = 0;
        // A 77 x 77 window, so it holds 5929 pixels.
        for (int y = 63; y <= 139; ++y) {
            for (int x = 123; x <= 199; ++x) {
                const uint8_t value = pixel(x, y);
                centre.insert(value);
                light += Palette[value * 3u] + Palette[value * 3u + 1] + Palette[value * 3u + 2];
            }
        }
        // Divides by pixels times three components, which leaves the mean level of one component.
        light /= 77.0 * 77.0 * 3.0;
        verdict.facts +=
            Format(", centre %zu colours, mean level %.1f of 63", centre.size(), light);
        // The centre passes only with at least 48 distinct indices and a mean level of at least
        // 10.
        if (centre.size() < 48 || light < 10) {
            verdict.problems.push_back("the reflected centre is dark or plain");
        }
    }
    return verdict;
}

std::vector<Verdict> CheckDataFolder(const std::string& folder) {
    std::vector<Verdict> verdicts;
    // On a missing file, the lambda records the failing verdict itself and returns false, so
    // callers only handle success. The bytes vector is reused for every file through assign.
    const auto read = [&](const char* name, std::vector<uint8_t>& bytes) {
        std::ifstream file(folder + "/" + name, std::ios::binary);
        if (!file) {
            verdicts.push_back({name, {}, {"missing"}});
            return false;
        }
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        return true;
    };
    std::vector<uint8_t> bytes;
    // The song bytes only prove that the file exists; CheckSong reopens the file by its path.
    if (read("vurider.s3m", bytes)) {
        verdicts.push_back(CheckSong(folder + "/vurider.s3m"));
    }
    for (const char* name :
         {"texture1.dat", "texture2.dat", "texture3.dat", "texture4.dat", "texture5.dat"}) {
        if (read(name, bytes)) {
            verdicts.push_back(CheckPicture(name, bytes));
        }
    }
    for (const char* name : {"obj1.dat", "obj2.dat"}) {
        if (read(name, bytes)) {
            verdicts.push_back(CheckMesh(name, bytes));
        }
    }
    if (read("obj3.dat", bytes)) {
        verdicts.push_back(CheckObject(bytes));
    }
    return verdicts;
}
