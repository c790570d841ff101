// Fuzz target for the text object reader and the pipeline behind it: any bytes either
// load an object within the blocks' limits or are refused; a loaded object is then drawn
// once, so that wild screen coordinates go through the polygon filler.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "screen/pages.h"
#include "vector/polygon_filler.h"
#include "vector/vector_blocks.h"
#include "vector/vector_object_reader.h"
#include "vector/vector_pipeline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<uint8_t> picture(kPageBytes, 7);
    static const bool ready = [] {
        AllocateVectorBlocks();
        AllocRenderPage();
        TextureRowWidth = 320;
        TextureTable[0] = TexturePicture{picture.data(), 0};
        TextureTable[1] = TexturePicture{picture.data(), 0};
        return true;
    }();
    (void)ready;

    const VectorReadResult result = ReadVectorObject({data, size});
    if (result.status != VectorReadStatus::kLoaded) {
        if (result.problem.empty() || VectorPointCount != 0 || VectorFaceCount != 0) {
            std::abort();
        }
        return 0;
    }
    if (VectorPointCount < 0 || VectorPointCount > kVectorCapacity || VectorFaceCount < 0 ||
        VectorFaceCount > kVectorCapacity) {
        std::abort();
    }
    for (int16_t i = 0; i < VectorFaceCount; ++i) {
        const VectorFace& face = *VectorFaces[i];
        if (face.count < kMinFaceVertices || face.count > kMaxFaceVertices ||
            (face.texture != 0 && face.texture != 1) || VectorFaceOrder[i].face != &face) {
            std::abort();
        }
        for (int16_t k = 0; k < face.count; ++k) {
            const int16_t vertex = face.vertex[static_cast<size_t>(k)];
            if (vertex < 0 || vertex >= VectorPointCount) {
                std::abort();
            }
        }
    }
    CameraPosX = CameraPosY = CameraPosZ = 0;
    CameraAngleX = CameraAngleY = CameraAngleZ = 0;
    RenderVectorFrame();
    return 0;
}
