// Random meshes in the mesh buffers for the tests that turn and draw them.
#pragma once

#include <cstdint>
#include <random>

namespace fixture {

// Sets VertexCount and FaceCount and fills the buffers: every vertex coordinate within
// -spread..spread, every face naming any three stored vertices (a vertex may repeat).
void FillRandomMesh(std::mt19937& random, int16_t vertexCount, int16_t faceCount, int32_t spread);

} // namespace fixture
