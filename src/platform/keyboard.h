// The keyboard as the intro sees it: the last byte the keyboard sent, as a PC keyboard
// sends it (Esc down 01h, Esc up 81h).
#pragma once

#include <cstdint>

inline constexpr uint8_t kEscMakeCode = 0x01;
inline constexpr uint8_t kEscBreakCode = 0x81;

uint8_t KeyboardByte();
// Forgets the last byte: no key pressed (done when the platform starts).
void ResetKeyboard();
