// The screen as the intro sees it: a 64 KiB video window whose first 64,000 bytes are
// the visible 320 x 200 picture, a 256-colour table of 6-bit components, the video
// mode, and the vertical retrace at 70 per second of music time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr size_t kVideoWindowBytes = 65536;
inline constexpr size_t kScreenBytes = 64000;
inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr uint16_t kGraphicsMode = 0x13;
inline constexpr uint16_t kTextMode = 0x03;

using ColourTableBytes = std::array<uint8_t, 768>;

// The 65,536-byte video window; offsets into it wrap at 65,536.
uint8_t* VideoMemory();

// Writes the 768 bytes of a palette into the colour table from index 0 on; the table
// keeps the low 6 bits of each byte. The palette lies outside the table.
void WriteColourTable(const uint8_t* palette);
const ColourTableBytes& ColourTable();

// 13h opens the picture (cleared to colour 0), 3 closes it and returns to text mode.
void SetVideoMode(uint16_t mode);
uint16_t VideoMode();

// Returns at the start of the next vertical retrace: presents the picture, reads the
// keyboard and waits for the next 1/70 s of music time.
void WaitRetrace();

// Retraces since the music started (retrace n happens at music time n / 70 s).
uint32_t RetraceCount();
