// The words of the show: 79 entries of 16 bytes, a length byte and up to 15 upper-case
// letters and spaces, the rest zero. Entries count from 1; an empty entry is a line
// separator for the scenes that read the table. Leading spaces of an entry are the gap
// before its word, since each word is drawn where the previous one ended.
//   1 to 12   the title: presenting line, the intro's name, the occasion (separators 5, 9)
//   13, 14    a single space, then the greetings heading
//   15 to 36  four lines of greetings (separators 15, 19, 25, 30), then separators 34 to 36
//   37 to 48  the personal-greetings heading and seven names, one word each, then a space
//   49 to 79  the closing page: a greeting, code, music, design and contact lines,
//             each after a separator (49, 56, 60, 64, 69), then separators to the end
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr size_t kTextEntryBytes = 16;
inline constexpr size_t kTextEntryCount = 79;
inline constexpr size_t kTextEntryMaxLength = 15;

// A length byte followed by the characters, the remaining bytes zero.
using TextEntry = std::array<uint8_t, kTextEntryBytes>;

extern const std::array<TextEntry, kTextEntryCount> TextTable;

// The characters of entry k (1 to 79). A number outside the table reads as an empty
// entry, so a scene that runs on past its last word draws nothing more.
std::string_view TextEntryText(uint16_t k);
