// introtool object FILE: what a text object file holds (points, faces, textures, the
// extent of the points), which limits of the vector blocks it breaks, and what the
// intro's loader would do with it.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "file_bytes.h"
#include "vector/vector_blocks.h"
#include "vector/vector_object_reader.h"

namespace {

// A Fixed value holds 1/512 units, so 256 prints as 0.500 and -1024 as -2.000.
double Units(Fixed value) {
    return value / 512.0;
}

// Reads the vector blocks that ReadVectorObject filled, so it is called only after a kLoaded
// result.
void PrintObject() {
    if (VectorPointCount > 0) {
        // The extent is seeded from the first point and skipped when there are no points.
        Vector3 low = VectorPoints[0];
        Vector3 high = VectorPoints[0];
        for (int16_t i = 1; i < VectorPointCount; ++i) {
            const Vector3& p = VectorPoints[i];
            low = Vector3{std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
            high = Vector3{std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
        }
        std::printf("extent: x %.3f..%.3f, y %.3f..%.3f, z %.3f..%.3f (units)\n", Units(low.x),
                    Units(high.x), Units(low.y), Units(high.y), Units(low.z), Units(high.z));
    }
    // The arrays are indexed directly by a face's point count and texture, so they hold only for
    // faces of at most four points with texture 0 or 1.
    int byCount[5] = {};
    int byTexture[2] = {};
    for (int16_t i = 0; i < VectorFaceCount; ++i) {
        ++byCount[VectorFaces[i]->count];
        ++byTexture[VectorFaces[i]->texture];
    }
    std::printf("faces by points: %d of three, %d of four\n", byCount[3], byCount[4]);
    std::printf("faces by texture: %d with texture 0, %d with texture 1\n", byTexture[0],
                byTexture[1]);
}

} // namespace

int ObjectCommand(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (std::string why; !ReadFileBytes(path, bytes, why)) {
        std::fprintf(stderr, "introtool: cannot read %s: %s\n", path.c_str(), why.c_str());
        return 2;
    }
    // The point and face counts are printed whatever the status, even for a file that was refused.
    const VectorReadResult result = ReadVectorObject(bytes);

    std::printf("file: %s (%zu bytes)\n", path.c_str(), bytes.size());
    std::printf("points: %d (at most %d)\n", result.points, kVectorCapacity);
    std::printf("faces: %d (at most %d)\n", result.faces, kVectorCapacity);
    switch (result.status) {
    case VectorReadStatus::kLoaded:
        PrintObject();
        // An object that loads but has no faces still exits with 1.
        if (result.faces == 0) {
            std::printf("limit broken: no faces, the flight would show no object\n");
            std::printf("the intro: loads, draws nothing\n");
            return 1;
        }
        std::printf("limits: all kept\n");
        std::printf("the intro: loads\n");
        return 0;
    case VectorReadStatus::kBadVectorData:
        std::printf("limit broken: %s\n", result.problem.c_str());
        // The message is printed by its length, as its data need not end in a null.
        std::printf("the intro: refused with \"%.*s\", exit code 1\n",
                    static_cast<int>(kBadVectorDataMessage.size()), kBadVectorDataMessage.data());
        return 1;
    case VectorReadStatus::kInvalidNumber:
        std::printf("malformed number: %s\n", result.problem.c_str());
        std::printf("the intro: run-time error 106\n");
        return 1;
    }
    // Reached only for a status outside the three handled cases.
    return 1;
}
