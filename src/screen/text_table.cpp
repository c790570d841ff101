// The words of the show, in the layout the word scenes read.
#include "screen/text_table.h"

namespace {

// Packs a text into its 16-byte entry; a text that is too long or holds anything but
// upper-case letters and spaces does not compile.
consteval TextEntry Entry(std::string_view text) {
    if (text.size() > kTextEntryMaxLength) {
        throw "a text entry holds at most 15 characters";
    }
    TextEntry entry{};
    entry[0] = static_cast<uint8_t>(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != ' ' && (c < 'A' || c > 'Z')) {
            throw "a text entry holds upper-case letters and spaces only";
        }
        entry[i + 1] = static_cast<uint8_t>(c);
    }
    return entry;
}

constexpr TextEntry kSeparator{};

} // namespace

constinit const std::array<TextEntry, kTextEntryCount> TextTable = {
    // The title, from (10, 40), a line every 45 rows.
    Entry("NORTHWIND"), Entry(" PRESENTS"), Entry(" ITS"), Entry(" NEW"), // 1 to 4
    kSeparator,                                                           // 5
    Entry("THE"), Entry(" VURIDER"), Entry(" INTRO"),                     // 6 to 8
    kSeparator,                                                           // 9
    Entry("FOR"), Entry(" NATIVE PORT"), Entry(" PARTY"),                 // 10 to 12
    // The picture comes back; the heading starts at (12, 1).
    Entry(" "), Entry("GREETINGS TO"), // 13, 14
    // What the intro stands on, from x 10, a line every 35 rows.
    kSeparator,                                                                  // 15
    Entry("SDL"), Entry(" LIBXMP"), Entry(" VGA"),                               // 16 to 18
    kSeparator,                                                                  // 19
    Entry("GIF"), Entry(" LZW"), Entry(" PNG"), Entry(" ZLIB"), Entry(" CMAKE"), // 20 to 24
    kSeparator,                                                                  // 25
    Entry("LINUX"), Entry(" DEBIAN"), Entry(" CLANG"), Entry(" NINJA"),          // 26 to 29
    kSeparator,                                                                  // 30
    Entry("GOOGLETEST"), Entry(" FREETYPE"), Entry(" DEJAVU"),                   // 31 to 33
    kSeparator, kSeparator, kSeparator,                                          // 34 to 36
    // One word at a time at random places, each at most 120 pixels wide.
    Entry("PERSONAL"), Entry("GREETINGS"), Entry("GO OUT"), Entry("TO"),      // 37 to 40
    Entry("THE CRT"), Entry("THE MIXER"), Entry("RETRACE"), Entry("PALETTE"), // 41 to 44
    Entry("TRACKERS"), Entry("LIBPNG"), Entry("FFMPEG"),                      // 45 to 47
    Entry(" "),                                                               // 48: an empty screen
    // The closing page, lines from x 0 at y 1, 41, 81, 121 and 161.
    kSeparator, // 49
    Entry("HELLO"), Entry(" TO"), Entry(" THE"), Entry(" LINUX"), Entry(" PORT"),
    Entry(" SCENE"),                                                          // 50 to 55
    kSeparator,                                                               // 56
    Entry("CODE"), Entry(" BY"), Entry(" NORTHWIND"),                         // 57 to 59
    kSeparator,                                                               // 60
    Entry("MUSIC"), Entry(" BY"), Entry(" NORTHWIND"),                        // 61 to 63
    kSeparator,                                                               // 64
    Entry("DESIGN"), Entry(" AND"), Entry(" PIXELS"), Entry(" BY NORTHWIND"), // 65 to 68
    kSeparator,                                                               // 69
    Entry("MEET"), Entry(" US"), Entry(" AT THE"), Entry(" PARTY HALL"),      // 70 to 73
    kSeparator, kSeparator, kSeparator, kSeparator, kSeparator, kSeparator,   // 74 to 79
};

std::string_view TextEntryText(uint16_t k) {
    if (k < 1 || k > kTextEntryCount) {
        return {};
    }
    const TextEntry& entry = TextTable[size_t{k} - 1];
    return {reinterpret_cast<const char*>(entry.data() + 1), entry[0]};
}
