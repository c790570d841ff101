// Reading a whole data file for the commands that inspect one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The file's bytes; false with the reason in plain words when it cannot be opened or a
// read fails part-way (a device error, a directory, a special file).
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& why);
