/*
 * Fills the shared mesh buffers from the caller's generator, drawing all vertices before all
 * faces. Face entries are 1-based vertex numbers from 1 to VertexCount.
 */
#include "support/random_mesh.h"

#include "mesh/mesh_buffers.h"

namespace fixture {

void FillRandomMesh(std::mt19937& random, int16_t vertexCount, int16_t faceCount, int32_t spread) {
    VertexCount = vertexCount;
    FaceCount = faceCount;
    std::uniform_int_distribution<int32_t> coordinate(-spread, spread);
    for (int32_t k = 0; k < VertexCount; ++k) {
        MeshVertices[k] = {coordinate(random), coordinate(random), coordinate(random)};
    }
    std::uniform_int_distribution<int32_t> vertex(1, VertexCount);
    for (int32_t k = 0; k < FaceCount; ++k) {
        MeshFaces[k] = {vertex(random), vertex(random), vertex(random)};
    }
}

} // namespace fixture
