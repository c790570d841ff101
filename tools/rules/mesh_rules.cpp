// Triangle meshes: limits through the intro's own reader, the closed and outward-wound
// surface, and sampled views through the intro's vertex transform to see that facing
// faces run anticlockwise and that no face normal overflows the 16-bit arithmetic of the
// reflection coordinates.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include "content_rules.h"
#include "maths/startup_tables.h"
#include "mesh/face_order.h"
#include "mesh/mesh_reader.h"
#include "mesh/vertex_transform.h"

namespace {

// Formats into a 256-byte buffer, and snprintf cuts anything longer, so every message built here
// is at most 255 characters.
std::string Format(const char* format, auto... values) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
}

// One face, given as three indices into MeshData::vertices.
struct Triangle {
    int a, b, c; // counting from 0
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<Triangle> faces;
};

// Reads the mesh as little-endian signed 16-bit words: a vertex count, then x, y and z for each
// vertex, then a face count, then three 1-based vertex indices for each face. Each index is
// lowered by one so that faces index the vertex vector directly.
MeshData ParseMesh(std::span<const uint8_t> bytes) {
    MeshData mesh;
    size_t at = 0;
    // Once the bytes run out, next yields 0, so a short file reads as trailing zeros instead of
    // stopping. A count that reads as 0 or negative adds no entries.
    const auto next = [&]() -> int32_t {
        if (at + 2 > bytes.size()) {
            return 0;
        }
        // Low byte first, and the int16_t cast sign-extends, so the bytes 0xFF 0xFF read as -1.
        const auto value = static_cast<int16_t>(bytes[at] | bytes[at + 1] << 8);
        at += 2;
        return value;
    };
    const int32_t vertexCount = next();
    for (int32_t i = 0; i < vertexCount; ++i) {
        const int32_t x = next();
        const int32_t y = next();
        const int32_t z = next();
        mesh.vertices.push_back({x, y, z});
    }
    const int32_t faceCount = next();
    for (int32_t i = 0; i < faceCount; ++i) {
        const int32_t a = next();
        const int32_t b = next();
        const int32_t c = next();
        mesh.faces.push_back({a - 1, b - 1, c - 1});
    }
    return mesh;
}

// True when the value is representable in signed 16 bits, from -32768 to 32767.
bool Fits16(int64_t value) {
    return value >= -32768 && value <= 32767;
}

} // namespace

// Works in three passes: the bounding extent on each axis; then edge pairing, zero-area faces and
// signed volume from the faces; then, over a grid of rotations, how each face comes out after the
// intro's rotate, project and translate steps. viewDistance is added to z wherever a point is
// projected.
MeshShape AnalyseMesh(std::span<const uint8_t> bytes, int16_t viewDistance) {
    MeshShape shape;
    const MeshData mesh = ParseMesh(bytes);
    // The transform calls take the vertex count as int16_t.
    const auto n = static_cast<int16_t>(mesh.vertices.size());
    for (int axis = 0; axis < 3; ++axis) {
        int32_t low = 0;
        int32_t high = 0;
        for (size_t i = 0; i < mesh.vertices.size(); ++i) {
            const MeshVertex& v = mesh.vertices[i];
            const int32_t value = axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
            // The first vertex seeds both low and high. With no vertices, both stay 0 and every
            // extent is 0.
            low = i == 0 ? value : std::min(low, value);
            high = i == 0 ? value : std::max(high, value);
        }
        // For example, x running from -300 to 450 gives an extent of 750.
        shape.extent[axis] = high - low;
    }

    // Counts each directed edge. On a closed, consistently wound surface, every edge appears
    // exactly once in each direction: face (0,1,2) gives 0→1, 1→2 and 2→0, so its neighbour across
    // edge 0–2 must give 0→2.
    std::map<std::pair<int, int>, int> edges;
    for (const Triangle& f : mesh.faces) {
        ++edges[{f.a, f.b}];
        ++edges[{f.b, f.c}];
        ++edges[{f.c, f.a}];
        const MeshVertex& a = mesh.vertices[static_cast<size_t>(f.a)];
        const MeshVertex& b = mesh.vertices[static_cast<size_t>(f.b)];
        const MeshVertex& c = mesh.vertices[static_cast<size_t>(f.c)];
        const int64_t ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
        const int64_t vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
        // Cross product of two face edges, in 64 bits. An all-zero result means the three points
        // are collinear or coincide.
        const int64_t nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        shape.degenerateFaces += nx == 0 && ny == 0 && nz == 0;
        // The triple product a·(b×c) is six times the signed volume of the tetrahedron from the
        // origin to this face. Summed over a closed surface, it gives six times the enclosed
        // volume, positive when the right-hand normals point outward.
        shape.volume6 += int64_t{a.x} * (int64_t{b.y} * c.z - int64_t{b.z} * c.y) -
                         int64_t{a.y} * (int64_t{b.x} * c.z - int64_t{b.z} * c.x) +
                         int64_t{a.z} * (int64_t{b.x} * c.y - int64_t{b.y} * c.x);
    }
    // A mesh with no faces is never closed. Every directed edge must occur exactly once and have
    // its reverse exactly once, and a single miss keeps closed false.
    shape.closed = !mesh.faces.empty();
    for (const auto& [edge, count] : edges) {
        const auto reverse = edges.find({edge.second, edge.first});
        shape.closed = shape.closed && count == 1 && reverse != edges.end() && reverse->second == 1;
    }

    // Builds the sine and cosine tables on first use, since RotateMesh reads them.
    if (SinTable == nullptr) {
        BuildSinCosTables();
    }
    // The sign of the volume picks which side of a face counts as outside, so the facing test
    // below does not rely on the winding that it checks.
    const double outward = shape.volume6 >= 0 ? 1.0 : -1.0;
    std::vector<MeshVertex> rotated(mesh.vertices.size());
    std::vector<MeshVertex> screen(mesh.vertices.size());
    // Samples 16 values of angleX (0, 64, … 960) against 16 values of angleY (8, 72, … 968),
    // giving 256 views.
    for (int16_t angleX = 0; angleX < 1024; angleX = static_cast<int16_t>(angleX + 64)) {
        for (int16_t angleY = 8; angleY < 1024; angleY = static_cast<int16_t>(angleY + 64)) {
            RotateMesh(mesh.vertices.data(), rotated.data(), n, angleX, angleY, 0);
            // screen starts as a copy of rotated. rotated keeps view-space coordinates for the 3-D
            // facing test, while screen is projected and shifted to centre (160,100) for
            // FaceWinding.
            screen = rotated;
            ProjectMesh(screen.data(), n, 8, viewDistance);
            TranslateMesh(screen.data(), n, 160, 100, 0);
            for (const Triangle& f : mesh.faces) {
                const MeshVertex& a = rotated[static_cast<size_t>(f.a)];
                const MeshVertex& b = rotated[static_cast<size_t>(f.b)];
                const MeshVertex& c = rotated[static_cast<size_t>(f.c)];
                const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
                const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
                const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
                // e runs from the face's centroid to the eye, which sits at (0, 0, -viewDistance)
                // in rotated coordinates.
                const double ex = -(a.x + b.x + c.x) / 3.0;
                const double ey = -(a.y + b.y + c.y) / 3.0;
                const double ez = -viewDistance - (a.z + b.z + c.z) / 3.0;
                // Facing the viewer by the outward normal (the volume's sign says which
                // side of the face that is), not by the face's own turn.
                const double facing = outward * (nx * ex + ny * ey + nz * ez) /
                                      (std::sqrt(nx * nx + ny * ny + nz * nz) *
                                           std::sqrt(ex * ex + ey * ey + ez * ez) +
                                       1e-9);
                const MeshVertex& sa = screen[static_cast<size_t>(f.a)];
                const MeshVertex& sb = screen[static_cast<size_t>(f.b)];
                const MeshVertex& sc = screen[static_cast<size_t>(f.c)];
                // The intro's own winding test, run on the rounded screen coordinates.
                const int16_t winding =
                    FaceWinding(static_cast<int16_t>(sa.x), static_cast<int16_t>(sa.y),
                                static_cast<int16_t>(sb.x), static_cast<int16_t>(sb.y),
                                static_cast<int16_t>(sc.x), static_cast<int16_t>(sc.y));
                // The turn before rounding to pixels: tiny faces may flip when rounded,
                // which is no fault of the mesh.
                const auto project = [&](const MeshVertex& v, double& x, double& y) {
                    // Same projection in double precision: scale 256 over z plus viewDistance.
                    x = 256.0 * v.x / (v.z + viewDistance);
                    y = 256.0 * v.y / (v.z + viewDistance);
                };
                double x1, y1, x2, y2, x3, y3;
                project(a, x1, y1);
                project(b, x2, y2);
                project(c, x3, y3);
                // Signed 2-D cross product of the projected edges; its sign is the face's turn on
                // screen.
                const double turn = (y3 - y1) * (x2 - x1) - (y2 - y1) * (x3 - x1);
                // Only faces clearly toward the eye (facing above 0.1) or away from it (below
                // -0.1) are judged: a front face must have turn below 0 and a back face turn of 0
                // or more. Faces near edge-on are skipped.
                const bool wrongTurn = (facing > 0.1 && turn >= 0) || (facing < -0.1 && turn < 0);
                // Where the exact turn is at least 64 in size, FaceWinding's sign must agree with
                // it. Smaller turns may flip when rounded.
                const bool wrongSign = std::abs(turn) >= 64 && ((turn < 0) != (winding < 0));
                shape.screenWindingErrors += wrongTurn || wrongSign;
                // The reflection normal mixes screen x and y with view z, in 16 bits.
                const int64_t dxb = sb.x - sa.x, dyb = sb.y - sa.y, dzb = sb.z - sa.z;
                const int64_t dxc = sc.x - sa.x, dyc = sc.y - sa.y, dzc = sc.z - sa.z;
                const int64_t terms[6] = {dyb * dzc, dyc * dzb, dxb * dzc,
                                          dxc * dzb, dyb * dxc, dyc * dxb};
                bool fits = Fits16(terms[0] - terms[1]) && Fits16(terms[2] - terms[3]) &&
                            Fits16(terms[4] - terms[5]);
                for (int64_t term : terms) {
                    fits = fits && Fits16(term);
                }
                // Counted once per face per view, so one face can add up to 256.
                shape.normalWraps += !fits;
            }
        }
    }
    return shape;
}

// The header scan runs first. A short file or one past the limits reports only that problem, and
// its shape is never analysed.
Verdict CheckMesh(std::string_view name, std::span<const uint8_t> bytes) {
    Verdict verdict{std::string(name), {}, {}};
    const MeshFileFacts facts = ScanMesh(bytes);
    if (!facts.complete || MeshBreaksLimits(facts)) {
        verdict.problems.push_back(Format("counts %d vertices, %d faces: %s", facts.vertexCount,
                                          facts.faceCount,
                                          facts.complete ? "beyond the limits" : "file too short"));
        return verdict;
    }
    // obj1.dat is viewed from 900 and must have at least 600 faces. Every other mesh is viewed
    // from 3700 and held to a size range instead.
    const bool bumpObject = name == "obj1.dat";
    const MeshShape shape = AnalyseMesh(bytes, bumpObject ? 900 : 3700);
    verdict.facts = Format("%d vertices, %d faces, %d x %d x %d units", facts.vertexCount,
                           facts.faceCount, shape.extent[0], shape.extent[1], shape.extent[2]);
    if (!shape.closed) {
        verdict.problems.push_back("not closed or not consistently wound");
    }
    if (shape.volume6 <= 0) {
        verdict.problems.push_back("wound inward: facing faces run clockwise");
    }
    if (shape.degenerateFaces > 0) {
        verdict.problems.push_back(Format("%d faces of zero area", shape.degenerateFaces));
    }
    if (shape.screenWindingErrors > 0) {
        verdict.problems.push_back(
            Format("%d sampled faces with the wrong turn on screen", shape.screenWindingErrors));
    }
    if (shape.normalWraps > 0) {
        verdict.problems.push_back(
            Format("%d sampled faces overflow the 16-bit reflection normal", shape.normalWraps));
    }
    // The largest of the three extents, as used by the size rule.
    const int32_t across = std::max({shape.extent[0], shape.extent[1], shape.extent[2]});
    if (bumpObject && facts.faceCount < 600) {
        verdict.problems.push_back(Format("%d faces, fewer than 600", facts.faceCount));
    }
    if (!bumpObject && (across < 1000 || across > 1500)) {
        verdict.problems.push_back(Format("%d units across, not 1000 to 1500", across));
    }
    return verdict;
}
