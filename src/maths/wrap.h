// Integer helpers that make every wrap-around visible at its use.
// The original arithmetic is 16- and 32-bit with wrap-around; C++ signed overflow is
// undefined, so each wrap goes through unsigned arithmetic here.
#pragma once

#include <cstdint>

// The low 16 bits of x, read as a signed 16-bit number.
constexpr int16_t Wrap16(int64_t x) { return static_cast<int16_t>(static_cast<uint16_t>(x)); }
// The low 16 bits of x, unsigned.
constexpr uint16_t WrapU16(int64_t x) { return static_cast<uint16_t>(x); }
// The low 32 bits of x, read as a signed 32-bit number.
constexpr int32_t Wrap32(int64_t x) { return static_cast<int32_t>(static_cast<uint32_t>(x)); }

// 16-bit sums, differences and products that wrap like the 16-bit registers they came from.
constexpr int16_t Add16(int16_t a, int16_t b) { return Wrap16(int32_t{a} + int32_t{b}); }
constexpr int16_t Sub16(int16_t a, int16_t b) { return Wrap16(int32_t{a} - int32_t{b}); }
constexpr int16_t Mul16(int16_t a, int16_t b) { return Wrap16(int32_t{a} * int32_t{b}); }

// 32-bit sums, differences and products that wrap.
constexpr int32_t Add32(int32_t a, int32_t b) { return Wrap32(int64_t{a} + int64_t{b}); }
constexpr int32_t Sub32(int32_t a, int32_t b) { return Wrap32(int64_t{a} - int64_t{b}); }
constexpr int32_t Mul32(int32_t a, int32_t b) { return Wrap32(int64_t{a} * int64_t{b}); }

// Arithmetic shift right of a signed value (floor division by 2^n), as SAR does.
constexpr int64_t Sar(int64_t x, int n) { return x >> n; }

// Offsets into a 64 KiB page or the video window wrap at 65,536.
constexpr uint16_t PageOffset(int64_t x) { return static_cast<uint16_t>(x); }
