// The text console: in text mode it is the terminal. Lines go to standard output.
#pragma once

#include <string_view>

void ConsoleLine(std::string_view line);
