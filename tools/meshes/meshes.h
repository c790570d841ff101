// The two triangle meshes: a bump-mapped torus knot and a reflecting cut gem. Each is a
// closed surface whose faces run anticlockwise on the screen when they face the viewer.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct TriangleMesh {
    std::vector<std::array<int16_t, 3>> vertices; // x, y, z in object units (y grows down)
    std::vector<std::array<uint16_t, 3>> faces;   // vertex numbers counting from 0
};

// A (2, 3) torus knot tube lying in the x-z plane, about 216 units from its centre to
// its outer rim: 84 rings of 8 vertices, 1344 triangles.
TriangleMesh MakeKnotMesh();
// A round brilliant with 24-fold symmetry, 1400 units across the girdle.
TriangleMesh MakeGemMesh();

// Six times the signed volume: positive when every face's normal (b - a) x (c - a)
// points outward, which is the winding that shows a facing triangle anticlockwise.
int64_t SignedVolume6(const TriangleMesh& mesh);

// The file bytes: vertex count, x y z per vertex, face count, a b c per face (numbered
// from 1), all signed 16-bit little-endian.
std::vector<uint8_t> EncodeMesh(const TriangleMesh& mesh);
