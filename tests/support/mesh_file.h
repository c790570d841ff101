// Builds mesh files for tests: counts and entries as signed 16-bit little-endian numbers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct MeshFileBuilder {
    std::vector<uint8_t> bytes;

    MeshFileBuilder& Number(int32_t value);
    MeshFileBuilder& Triple(int32_t first, int32_t second, int32_t third);
    // A whole mesh: the vertex count, the vertices, the face count, the faces.
    static MeshFileBuilder Mesh(const std::vector<std::array<int32_t, 3>>& vertices,
                                const std::vector<std::array<int32_t, 3>>& faces);
};

// Writes the bytes to a fresh file in the test's temporary folder; returns its path.
std::string WriteTempFile(const std::string& name, const std::vector<uint8_t>& bytes);
