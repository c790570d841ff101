// The vector object's blocks. The face records come from one fixed pool instead of one
// heap block each: a face never has more than four vertices, and nothing is released.
#include "vector/vector_blocks.h"

#include <memory>

int16_t VectorPointCount = 0;
Vector3* VectorPoints = nullptr;
Vector3* VectorViewPoints = nullptr;
ScreenVertex* VectorScreenPoints = nullptr;
int16_t VectorFaceCount = 0;
VectorFace** VectorFaces = nullptr;
VectorOrderEntry* VectorFaceOrder = nullptr;

namespace {

// The storage behind the blocks, kept until the process ends.
std::unique_ptr<Vector3[]> pointBlock;
std::unique_ptr<Vector3[]> viewPointBlock;
std::unique_ptr<ScreenVertex[]> screenPointBlock;
std::unique_ptr<VectorFace*[]> faceBlock;
std::unique_ptr<VectorOrderEntry[]> faceOrderBlock;
std::unique_ptr<VectorFace[]> faceRecordPool;

} // namespace

void AllocateVectorBlocks() {
    if (pointBlock) {
        return;
    }
    constexpr auto n = static_cast<size_t>(kVectorCapacity);
    pointBlock = std::make_unique<Vector3[]>(n);
    viewPointBlock = std::make_unique<Vector3[]>(n);
    screenPointBlock = std::make_unique<ScreenVertex[]>(n);
    faceBlock = std::make_unique<VectorFace*[]>(n);
    faceOrderBlock = std::make_unique<VectorOrderEntry[]>(n);
    faceRecordPool = std::make_unique<VectorFace[]>(n);
    VectorPoints = pointBlock.get();
    VectorViewPoints = viewPointBlock.get();
    VectorScreenPoints = screenPointBlock.get();
    VectorFaces = faceBlock.get();
    VectorFaceOrder = faceOrderBlock.get();
}

VectorFace* VectorFaceRecord(int16_t i) {
    return &faceRecordPool[static_cast<size_t>(i)];
}
