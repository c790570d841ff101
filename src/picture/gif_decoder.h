// The GIF picture decoder: loads a picture file into a page and its colours into Palette.
// The reader is narrow: 256-colour, 320-pixel-wide pictures with a full colour table,
// pixels written one after another from the page's start. Whatever a file holds, it
// writes only inside the page's picture and its own tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// How a decode ended.
enum class PictureStop : uint8_t {
    kEndCode,       // the end code: a complete picture
    kEndOfData,     // the file or the block chain ran out before the end code
    kUndefinedCode, // a code beyond the next free code: the rest of the data is noise
    kStringTooLong, // a string longer than the pixel stack holds
};

// What one decode did, for the tools and the tests; the intro itself looks at none of it.
struct PictureResult {
    bool opened = false;      // the file could be opened
    bool localTable = false;  // a local colour table replaced the global one
    bool endCodeSeen = false; // the stream ended with its end code
    PictureStop stop = PictureStop::kEndOfData;
    uint32_t pixelsDecoded = 0; // pixels the stream produced, those past 64,000 included
    uint32_t pixelsWritten = 0; // pixels stored in the page (at most 64,000)
};

// Decodes the named picture (".gif" is appended to a name without a dot) into the page
// and its colour table into Palette. A null page variable gets a new page that lives until
// the program ends. Bytes of the page beyond the last pixel keep their contents. A file
// that cannot be opened ends the program with "Fatal error caused by graphics file" and
// exit code 1, after the sound has stopped and the screen has returned to text mode.
void LoadPicture(const char* name, uint8_t*& page, uint32_t offset = 0);

// LoadPicture without the fatal path: a file that cannot be opened gives opened = false
// and changes nothing.
PictureResult ReadPicture(const char* name, uint8_t*& page, uint32_t offset = 0);

// Decodes a picture file held in memory into the page (at least 64,000 bytes) and Palette.
PictureResult DecodePicture(std::span<const uint8_t> file, uint8_t* page);
