// Mesh file builder for tests.
#include "support/mesh_file.h"

#include <cstdio>
#include <gtest/gtest.h>

// Keeps the low 16 bits, low byte first: -2 becomes FE FF and 70000 becomes 4464.
MeshFileBuilder& MeshFileBuilder::Number(int32_t value) {
    const auto word = static_cast<uint16_t>(value);
    bytes.push_back(static_cast<uint8_t>(word & 0xFF));
    bytes.push_back(static_cast<uint8_t>(word >> 8));
    return *this;
}

MeshFileBuilder& MeshFileBuilder::Triple(int32_t first, int32_t second, int32_t third) {
    return Number(first).Number(second).Number(third);
}

// Nothing is checked: the counts are the vector sizes, and face entries are written unchanged.
MeshFileBuilder MeshFileBuilder::Mesh(const std::vector<std::array<int32_t, 3>>& vertices,
                                      const std::vector<std::array<int32_t, 3>>& faces) {
    MeshFileBuilder builder;
    builder.Number(static_cast<int32_t>(vertices.size()));
    for (const auto& v : vertices) {
        builder.Triple(v[0], v[1], v[2]);
    }
    builder.Number(static_cast<int32_t>(faces.size()));
    for (const auto& f : faces) {
        builder.Triple(f[0], f[1], f[2]);
    }
    return builder;
}

std::string WriteTempFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    // TempDir ends with a separator, so the name is appended directly.
    const std::string path = ::testing::TempDir() + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // A failed open marks the test failed, yet the path is still returned and nothing is written.
    EXPECT_NE(file, nullptr) << path;
    if (file != nullptr) {
        if (!bytes.empty()) { // an empty vector may hold no buffer at all
            std::fwrite(bytes.data(), 1, bytes.size(), file);
        }
        std::fclose(file);
    }
    return path;
}
