// The mesh scenes' face loops and the bump coordinates. The fillers clip at the screen's
// edges; there is no other culling than the facing test.
#include "mesh/mesh_drawing.h"

#include <algorithm>
#include <cmath>

#include "intro/wrap.h"
#include "mesh/env_map.h"
#include "mesh/face_order.h"
#include "mesh/mesh_buffers.h"
#include "mesh/triangle_fillers.h"

std::array<TexCoord, 1401> BumpCoords{};

uint32_t WholeSquareRoot(uint32_t n) {
    auto root = static_cast<uint64_t>(std::sqrt(static_cast<double>(n)));
    while (root * root > n) {
        --root;
    }
    while ((root + 1) * (root + 1) <= n) {
        ++root;
    }
    return static_cast<uint32_t>(root);
}

void BuildBumpCoords() {
    int16_t minX = 0;
    int16_t minY = 0;
    int16_t minZ = 0;
    for (int32_t k = 0; k < VertexCount; ++k) {
        minX = std::min(minX, Wrap16(MeshVertices[k].x));
        minY = std::min(minY, Wrap16(MeshVertices[k].y));
        minZ = std::min(minZ, Wrap16(MeshVertices[k].z));
    }
    const auto square = [](int16_t d) { return static_cast<uint32_t>(int32_t{d} * int32_t{d}); };
    for (int32_t k = 0; k < VertexCount; ++k) {
        const int16_t dx = Sub16(Wrap16(MeshVertices[k].x), minX);
        const int16_t dy = Sub16(Wrap16(MeshVertices[k].y), minY);
        const int16_t dz = Sub16(Wrap16(MeshVertices[k].z), minZ);
        BumpCoords[k + 1] = {Wrap16(WholeSquareRoot(square(dx) + square(dz))),
                             Wrap16(WholeSquareRoot(square(dz) + square(dy)))};
    }
}

void DrawBumpedMesh(int32_t firstPosition, const uint8_t* bumpPicture, const uint8_t* environment,
                    uint8_t* page) {
    for (int32_t position = firstPosition; position <= FaceCount; ++position) {
        const SortedFace face = FaceAtPosition(position);
        if (!face.FacesViewer()) {
            continue;
        }
        const std::array<TexCoord, 3> bump = {
            BumpCoords[face.vertex[0]], BumpCoords[face.vertex[1]], BumpCoords[face.vertex[2]]};
        const std::array<TexCoord, 3> mirror = {
            EnvCoordOf(face.vertex[0]), EnvCoordOf(face.vertex[1]), EnvCoordOf(face.vertex[2])};
        BumpTriangle(face.x[0], face.y[0], face.x[1], face.y[1], face.x[2], face.y[2], bump, mirror,
                     bumpPicture, environment, page);
    }
}

void DrawMirroredMesh(int32_t firstPosition, const uint8_t* environment, uint8_t* page) {
    for (int32_t position = firstPosition; position <= FaceCount; ++position) {
        const SortedFace face = FaceAtPosition(position);
        if (!face.FacesViewer()) {
            continue;
        }
        const TexCoord& e1 = EnvCoordOf(face.vertex[0]);
        const TexCoord& e2 = EnvCoordOf(face.vertex[1]);
        const TexCoord& e3 = EnvCoordOf(face.vertex[2]);
        MapTriangle(face.x[0], face.y[0], face.x[1], face.y[1], face.x[2], face.y[2], e1.u, e1.v,
                    e2.u, e2.v, e3.u, e3.v, environment, page);
    }
}
