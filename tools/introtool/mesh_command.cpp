// introtool mesh FILE: what a mesh file holds (counts, extents of the vertices), which
// limits of the mesh buffers it breaks, and what the intro's loader would do with it.
#include <algorithm>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "commands.h"
#include "file_bytes.h"
#include "mesh/mesh_buffers.h"
#include "mesh/mesh_drawing.h"
#include "mesh/mesh_reader.h"

namespace {

// The farthest column and row of the bump picture that the bump-mapped scene would read
// for this mesh, from the intro's own bump coordinates.
void PrintBumpReach(std::span<const uint8_t> bytes) {
    // The bump coordinates are built only when ReadMesh returns 0; the mesh buffers are released
    // on both paths.
    AllocateMeshBuffers();
    if (ReadMesh(bytes) == 0) {
        BuildBumpCoords();
        int32_t column = 0;
        int32_t row = 0;
        // Vertices are numbered from 1 through VertexCount inclusive, matching the face numbering
        // the limit check below expects.
        for (int32_t k = 1; k <= VertexCount; ++k) {
            column = std::max<int32_t>(column, BumpCoords[k].u);
            row = std::max<int32_t>(row, BumpCoords[k].v);
        }
        // Any column above 319 or row above 199 lies outside the 320 x 200 bump picture and is
        // flagged.
        std::printf("bump coordinates (obj1.dat's scene): columns up to %d, rows up to %d%s\n",
                    column, row,
                    column > 319 || row > 199 ? " (beyond the 320 x 200 picture)" : "");
    }
    ReleaseMeshBuffers();
}

} // namespace

int MeshCommand(const std::string& path) {
    std::vector<uint8_t> bytes;
    // An unreadable file exits with 2, kept apart from 1, which means the data broke a limit.
    if (std::string why; !ReadFileBytes(path, bytes, why)) {
        std::fprintf(stderr, "introtool: cannot read %s: %s\n", path.c_str(), why.c_str());
        return 2;
    }
    // ScanMesh gathers the counts and extents without the loader's buffers, so a broken or short
    // file can still be described.
    const MeshFileFacts facts = ScanMesh(bytes);

    std::printf("file: %s (%zu bytes)\n", path.c_str(), bytes.size());
    if (!facts.hasVertexCount) {
        std::printf("vertices: no count (the file is shorter than two bytes)\n");
    } else {
        std::printf("vertices: %d (%d complete entries)\n", facts.vertexCount,
                    facts.verticesPresent);
    }
    if (facts.verticesPresent > 0) {
        std::printf("extents: x %d..%d, y %d..%d, z %d..%d\n", facts.minimum.x, facts.maximum.x,
                    facts.minimum.y, facts.maximum.y, facts.minimum.z, facts.maximum.z);
    }
    if (facts.hasFaceCount) {
        std::printf("faces: %d (%d complete entries)\n", facts.faceCount, facts.facesPresent);
    } else if (facts.hasVertexCount) {
        std::printf("faces: no count (the file ends before it)\n");
    }
    // The loader is run only on a complete file within the limits, so it never meets data it would
    // refuse.
    if (facts.complete && !MeshBreaksLimits(facts)) {
        PrintBumpReach(bytes);
    }
    if (facts.complete) {
        // Trailing bytes after the faces are reported, not counted as a broken limit.
        std::printf("bytes used: %zu, ignored after the faces: %zu\n", facts.bytesUsed,
                    bytes.size() - facts.bytesUsed);
    }

    std::vector<std::string> broken;
    // A mesh needs at least one vertex, while a face count of 0 is allowed.
    if (facts.hasVertexCount && (facts.vertexCount < 1 || facts.vertexCount > kMeshCapacity)) {
        broken.push_back("vertex count " + std::to_string(facts.vertexCount) +
                         " outside 1 to 1400");
    }
    if (facts.hasFaceCount && (facts.faceCount < 0 || facts.faceCount > kMeshCapacity)) {
        broken.push_back("face count " + std::to_string(facts.faceCount) + " outside 0 to 1400");
    }
    if (facts.badVertexNumbers > 0) {
        broken.push_back(std::to_string(facts.badVertexNumbers) +
                         " vertex numbers outside 1 to the vertex count, the first in face " +
                         std::to_string(facts.firstBadFace));
    }
    // A short file is listed as a broken limit as well, so it also exits with 1.
    if (!facts.complete) {
        broken.push_back("the file ends before everything its counts promise");
    }
    if (broken.empty()) {
        std::printf("limits: all kept\n");
    }
    for (const std::string& line : broken) {
        std::printf("limit broken: %s\n", line.c_str());
    }
    // This is only a note: it leaves the exit code alone.
    if (facts.complete && facts.faceCount < 120) {
        std::printf("note: fewer than 120 faces, the bump-mapped scene draws none of them\n");
    }

    // A broken limit outranks a short file, so a truncated file whose counts are too large reads
    // "refused: run-time error 201".
    const char* verdict = "loads";
    if (MeshBreaksLimits(facts)) {
        verdict = "refused: run-time error 201";
    } else if (!facts.complete) {
        verdict = facts.hasVertexCount
                      ? "stores what comes before the break, then run-time error 100"
                      : "run-time error 100";
    }
    std::printf("the intro: %s\n", verdict);
    // The exit code is 0 exactly when no limit line was printed.
    return broken.empty() ? 0 : 1;
}
