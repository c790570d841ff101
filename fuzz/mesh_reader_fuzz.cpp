// Fuzz target for the mesh reader: any bytes either load within the buffers, stop at the
// file's end or are refused; after a load, every face names a stored vertex.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "mesh/mesh_buffers.h"
#include "mesh/mesh_reader.h"
#include "platform/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool allocated = [] {
        AllocateMeshBuffers();
        return true;
    }();
    (void)allocated;
    const uint16_t error = ReadMesh({data, size});
    if (error != 0 && error != RunTime::kReadPastEnd && error != RunTime::kRangeCheck) {
        std::abort();
    }
    if (error == 0) {
        if (VertexCount < 1 || VertexCount > kMeshCapacity || FaceCount < 0 ||
            FaceCount > kMeshCapacity) {
            std::abort();
        }
        for (int k = 0; k < FaceCount; ++k) {
            for (int32_t number : {MeshFaces[k].a, MeshFaces[k].b, MeshFaces[k].c}) {
                if (number < 1 || number > VertexCount) {
                    std::abort();
                }
            }
        }
    }
    return 0;
}
