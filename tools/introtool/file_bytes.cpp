/*
 * Reads a whole file into a byte vector in 64 KiB chunks, starting from an empty vector, and
 * reports the C library's error text when opening or reading fails.
 */
#include "file_bytes.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& why) {
    bytes.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        why = std::strerror(errno);
        return false;
    }
    std::array<uint8_t, 65536> chunk{};
    size_t count = 0;
    while ((count = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) {
        bytes.insert(bytes.end(), chunk.begin(),
                     chunk.begin() + static_cast<std::ptrdiff_t>(count));
    }
    const bool failed = std::ferror(file) != 0;
    // errno is taken before fclose, which may overwrite it.
    const int error = errno;
    std::fclose(file);
    if (failed) {
        why = std::strerror(error);
        return false;
    }
    return true;
}
