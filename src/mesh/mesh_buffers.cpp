// The mesh buffers: four fixed blocks, allocated in start-up order.
#include "mesh/mesh_buffers.h"

#include <memory>

// Both counts stay 0 until a mesh is read, so loops over the first VertexCount or FaceCount
// elements do nothing before that.
int16_t VertexCount = 0;
int16_t FaceCount = 0;
MeshVertex* MeshVertices = nullptr;
MeshFace* MeshFaces = nullptr;
MeshVertex* ViewVertices = nullptr;
FaceOrderEntry* FaceOrder = nullptr;

namespace {
// The blocks behind the four buffers.
std::unique_ptr<MeshVertex[]> meshVertexBlock;
std::unique_ptr<MeshFace[]> meshFaceBlock;
std::unique_ptr<MeshVertex[]> viewVertexBlock;
std::unique_ptr<FaceOrderEntry[]> faceOrderBlock;
} // namespace

void AllocateMeshBuffers() {
    // make_unique value-initialises the arrays, so every element starts zeroed; calling this again
    // frees the earlier blocks as each is replaced.
    meshVertexBlock = std::make_unique<MeshVertex[]>(kMeshCapacity);
    meshFaceBlock = std::make_unique<MeshFace[]>(kMeshCapacity);
    viewVertexBlock = std::make_unique<MeshVertex[]>(kMeshCapacity);
    faceOrderBlock = std::make_unique<FaceOrderEntry[]>(kMeshCapacity);
    MeshVertices = meshVertexBlock.get();
    MeshFaces = meshFaceBlock.get();
    ViewVertices = viewVertexBlock.get();
    FaceOrder = faceOrderBlock.get();
}

void ReleaseMeshBuffers() {
    // Goes in the reverse order of allocation and clears each pointer once its block is freed; a
    // second call finds empty blocks and only clears pointers again.
    faceOrderBlock.reset();
    FaceOrder = nullptr;
    viewVertexBlock.reset();
    ViewVertices = nullptr;
    meshFaceBlock.reset();
    MeshFaces = nullptr;
    meshVertexBlock.reset();
    MeshVertices = nullptr;
}
