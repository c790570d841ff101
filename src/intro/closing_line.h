// The line the intro leaves on the terminal: five spaces, the intro's title with the
// occasion, a separator and its makers.
#pragma once

#include <string_view>

inline constexpr std::string_view kClosingLine =
    "     VURIDER: greetings intro for Native Port party 2026 - by NORTHWIND";
static_assert(kClosingLine.size() == 71, "the closing line is 71 characters");
