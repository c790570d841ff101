// The text object file: "[POINT]" blocks of three coordinate lines and "[FACE]" blocks
// of a vertex count, that many point numbers, a "[TEXTURE]" line and a texture number.
// Lines end at CR (one LF after it is dropped), character 26 ends the file, and any
// other line is skipped. Coordinates are stored times 512, rounded half away from zero.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

inline constexpr std::string_view kBadVectorDataMessage = "[ERROR]: Bad vector data...";
inline constexpr const char* kVectorObjectFile = "obj3.dat";

enum class VectorReadStatus : uint8_t {
    kLoaded,
    kBadVectorData, // a face without its "[TEXTURE]" line, or a limit broken
    kInvalidNumber, // a word on a number line that is not a number
};

struct VectorReadResult {
    VectorReadStatus status = VectorReadStatus::kLoaded;
    std::string problem; // what is wrong, in words (empty when loaded)
    int16_t points = 0;  // points and faces read before the reader stopped
    int16_t faces = 0;
};

// Reads an object from the bytes into the vector blocks and puts its faces into the
// drawing order. Never ends the program: a file that fails leaves the counts at zero
// and says why. The data may not break the blocks' limits: at most 501 points and 501
// faces, 3 or 4 vertices a face, vertex numbers below the number of points, texture
// numbers 0 or 1, coordinates that fit a Fixed.
VectorReadResult ReadVectorObject(std::span<const uint8_t> bytes);

// Loads the named object file. A file that cannot be opened ends the program with its
// run-time error number (2: not found), a read that fails with 100, a malformed number
// with 106, and bad data with "[ERROR]: Bad vector data..." and exit code 1.
void LoadVectorObjectFrom(const char* name);
// Loads "obj3.dat" from the current folder.
void LoadVectorObject();
