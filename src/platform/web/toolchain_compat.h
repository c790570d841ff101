// Included ahead of every source of the browser build, for its toolchain (emscripten
// 3.1.6). Its C++ library (libc++ 13) does not have std::bit_cast nor from_chars for
// doubles yet: the first comes from the compiler's builtin, the second from strtod, which
// rounds correctly as from_chars does. And emscripten.h is included here in C++ linkage,
// since libxmp's header includes it inside its extern "C" block, where its C++ templates
// cannot stand.
#pragma once

#include <bit>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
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
