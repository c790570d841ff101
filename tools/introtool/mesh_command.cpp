// introtool mesh FILE: what a mesh file holds (counts, extents of the vertices), which
// limits of the mesh buffers it breaks, and what the intro's loader would do with it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "commands.h"
#include "mesh/mesh_reader.h"

namespace {

// The bump picture coordinate of a vertex: the whole square root of a sum of squares of
// its distances from the minima (which never lie above 0).
int64_t BumpReach(int64_t p, int64_t q) {
    return static_cast<int64_t>(std::floor(std::sqrt(static_cast<double>(p * p + q * q))));
}

} // namespace

int MeshCommand(Arguments args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: introtool mesh FILE\n");
        return 2;
    }
    const std::string path(args[0]);
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "introtool: cannot open %s\n", path.c_str());
        return 2;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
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
        // The bump coordinates measure from the minima, each taken from 0 downward.
        const int64_t dx = facts.maximum.x - std::min(facts.minimum.x, 0);
        const int64_t dy = facts.maximum.y - std::min(facts.minimum.y, 0);
        const int64_t dz = facts.maximum.z - std::min(facts.minimum.z, 0);
        std::printf(
            "bump coordinates: column at most %lld, row at most %lld (the picture is 320 x 200)\n",
            static_cast<long long>(BumpReach(dx, dz)), static_cast<long long>(BumpReach(dz, dy)));
    }
    if (facts.hasFaceCount) {
        std::printf("faces: %d (%d complete entries)\n", facts.faceCount, facts.facesPresent);
    } else if (facts.hasVertexCount) {
        std::printf("faces: no count (the file ends before it)\n");
    }
    if (facts.complete) {
        std::printf("bytes used: %zu, ignored after the faces: %zu\n", facts.bytesUsed,
                    bytes.size() - facts.bytesUsed);
    }

    std::vector<std::string> broken;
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
    if (!facts.complete) {
        broken.push_back("the file ends before everything its counts promise");
    }
    if (broken.empty()) {
        std::printf("limits: all kept\n");
    }
    for (const std::string& line : broken) {
        std::printf("limit broken: %s\n", line.c_str());
    }
    if (facts.complete && facts.faceCount < 120) {
        std::printf("note: fewer than 120 faces, the bump-mapped scene draws none of them\n");
    }

    const char* verdict = "loads";
    if (MeshBreaksLimits(facts)) {
        verdict = "refused: run-time error 201";
    } else if (!facts.complete) {
        verdict = facts.hasVertexCount
                      ? "stores what comes before the break, then run-time error 100"
                      : "run-time error 100";
    }
    std::printf("the intro: %s\n", verdict);
    return broken.empty() ? 0 : 1;
}
