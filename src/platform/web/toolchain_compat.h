// Included ahead of every source of the browser build, for its toolchain (emscripten
// 3.1.6). Its C++ library (libc++ 13) does not have std::bit_cast nor from_chars for
// doubles yet: the first comes from the compiler's builtin, the second from strtod, which
// rounds correctly as from_chars does. emscripten.h is included here in C++ linkage,
// since libxmp's header includes it inside its extern "C" block, where its C++ templates
// cannot stand. And the SSE2 of the fast paths, which emscripten translates to wasm SIMD,
// gets one conversion in two instructions where the translation calls lrint per lane.
#pragma once

#include <bit>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <emmintrin.h>
#include <emscripten.h>
#include <string>
#include <system_error>
#include <type_traits>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
namespace std {
template <class To, class From> constexpr To bit_cast(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From), "bit_cast between types of one size");
    return __builtin_bit_cast(To, from);
}

// Decimal text as the callers give it (no leading space, no plus sign, no hex).
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format /*format*/ = chars_format::general) {
    const string text(first, last);
    char* end = nullptr;
    errno = 0;
    const double parsed = strtod(text.c_str(), &end);
    const auto used = static_cast<ptrdiff_t>(end - text.c_str());
    if (used == 0 || isspace(static_cast<unsigned char>(text[0])) != 0) {
        return {first, errc::invalid_argument};
    }
    if (errno == ERANGE) {
        return {first + used, errc::result_out_of_range};
    }
    value = parsed;
    return {first + used, errc{}};
}
} // namespace std
#endif

#ifdef __wasm_simd128__
// The two doubles truncated toward zero into the low two 32-bit lanes, the high two zero;
// a lane out of the 32-bit range (or not a number) becomes 80000000h, as on x86.
static inline __m128i TruncateTwoDoubles(__m128d doubles) {
    const v128_t truncated = wasm_i32x4_trunc_sat_f64x2_zero((v128_t)doubles);
    const v128_t inRange =
        wasm_f64x2_lt(wasm_f64x2_abs((v128_t)doubles), wasm_f64x2_splat(2147483648.0));
    const v128_t keep = wasm_i32x4_shuffle(inRange, wasm_i32x4_splat(-1), 0, 2, 4, 5);
    return (__m128i)wasm_v128_bitselect(truncated, wasm_i32x4_splat(INT32_MIN), keep);
}
#define _mm_cvttpd_epi32 TruncateTwoDoubles
#endif
