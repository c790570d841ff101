// Parametric construction of the two meshes.
#include "meshes.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Construction works in doubles; AddVertex rounds to the file's 16-bit integers.
struct Vec {
    double x, y, z;
};
Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec operator+(Vec a, Vec b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec operator*(Vec a, double k) {
    return {a.x * k, a.y * k, a.z * k};
}
Vec Cross(Vec a, Vec b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// The vector must be non-zero, or the division gives no direction.
Vec Normalised(Vec a) {
    const double length = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return a * (1.0 / length);
}

// Rounds each coordinate to the nearest integer and returns the new vertex's 0-based number.
uint16_t AddVertex(TriangleMesh& mesh, Vec p) {
    mesh.vertices.push_back({static_cast<int16_t>(std::lround(p.x)),
                             static_cast<int16_t>(std::lround(p.y)),
                             static_cast<int16_t>(std::lround(p.z))});
    return static_cast<uint16_t>(mesh.vertices.size() - 1);
}

void AddFace(TriangleMesh& mesh, uint16_t a, uint16_t b, uint16_t c) {
    mesh.faces.push_back({a, b, c});
}

// Turns every face around when the surface came out wound inward.
void WindOutward(TriangleMesh& mesh) {
    // Swapping the last two corners reverses every triangle, which flips the sign of the volume.
    if (SignedVolume6(mesh) < 0) {
        for (auto& face : mesh.faces) {
            std::swap(face[1], face[2]);
        }
    }
}

// The knot's centre line in the x-z plane, with its height in y.
Vec KnotPoint(double t, double scale) {
    // The radius from the y axis, (2 + cos 3t) times scale, runs from 62 to 186 for scale 62 while
    // the point goes twice around that axis.
    const double ring = 2.0 + std::cos(3 * t);
    return {ring * std::cos(2 * t) * scale, -std::sin(3 * t) * scale,
            ring * std::sin(2 * t) * scale};
}

} // namespace

// Sums the triple product a·(b×c) of each face, six times the signed volume enclosed by a closed
// mesh; WindOutward takes a negative sum as inward winding. 64-bit sums of 16-bit coordinates
// cannot overflow for these meshes.
int64_t SignedVolume6(const TriangleMesh& mesh) {
    int64_t sum = 0;
    for (const auto& face : mesh.faces) {
        const auto& a = mesh.vertices[face[0]];
        const auto& b = mesh.vertices[face[1]];
        const auto& c = mesh.vertices[face[2]];
        const int64_t ax = a[0], ay = a[1], az = a[2];
        const int64_t bx = b[0], by = b[1], bz = b[2];
        const int64_t cx = c[0], cy = c[1], cz = c[2];
        sum += ax * (by * cz - bz * cy) - ay * (bx * cz - bz * cx) + az * (bx * cy - by * cx);
    }
    return sum;
}

TriangleMesh MakeKnotMesh() {
    // 84 rings of 8 give 672 vertices and 1,344 triangles.
    constexpr int kRings = 84;
    constexpr int kSides = 8;
    constexpr double kScale = 62;
    constexpr double kTube = 30;
    TriangleMesh mesh;
    for (int i = 0; i < kRings; ++i) {
        const double t = 2 * kPi * i / kRings;
        // Frenet frame from the analytic curve: periodic, so the tube closes on itself.
        const double h = 1e-4;
        const Vec p = KnotPoint(t, kScale);
        const Vec ahead = KnotPoint(t + h, kScale);
        const Vec behind = KnotPoint(t - h, kScale);
        const Vec tangent = Normalised(ahead - behind);
        const Vec bend = (ahead + behind) - p * 2;
        const Vec binormal = Normalised(Cross(tangent, bend));
        // Crossing binormal with tangent completes a right-handed orthonormal frame for the tube's
        // cross-section.
        const Vec normal = Cross(binormal, tangent);
        for (int j = 0; j < kSides; ++j) {
            // Odd rings are turned by half a side: a = 2π(j + 0.5) / 8.
            const double a = 2 * kPi * (j + 0.5 * (i % 2)) / kSides;
            AddVertex(mesh, p + normal * (std::cos(a) * kTube) + binormal * (std::sin(a) * kTube));
        }
    }
    // Rings are staggered by half a side, so each band is a strip of triangles.
    for (int i = 0; i < kRings; ++i) {
        // Ring 83 wraps to ring 0; with an even ring count, odd ring 83 meets even ring 0, so the
        // stagger stays consistent.
        const int next = (i + 1) % kRings;
        for (int j = 0; j < kSides; ++j) {
            const int j1 = (j + 1) % kSides;
            const auto v = [](int ring, int side) {
                return static_cast<uint16_t>(ring * kSides + side);
            };
            // After an even ring, vertex j of the next ring sits between j and j1 of this one;
            // after an odd ring, the next ring's j1 sits between them, so the two pairs of
            // triangles differ.
            if (i % 2 == 0) {
                AddFace(mesh, v(i, j), v(i, j1), v(next, j));
                AddFace(mesh, v(next, j), v(i, j1), v(next, j1));
            } else {
                AddFace(mesh, v(i, j), v(i, j1), v(next, j1));
                AddFace(mesh, v(i, j), v(next, j1), v(next, j));
            }
        }
    }
    // The winding is fixed only after all faces exist, because the sign comes from the whole
    // surface.
    WindOutward(mesh);
    return mesh;
}

TriangleMesh MakeGemMesh() {
    // Six rings of 24 plus the table centre and culet give 146 vertices and 288 triangles.
    constexpr int kSides = 24;
    constexpr double kGirdle = 700;
    struct Ring {
        double radius, y;
        bool half; // turned by half a side
    };
    // From the table down to the culet; y grows downward, so the table is at negative y.
    const Ring rings[] = {
        {392, -224, false},                                            // table edge
        {560, -120, true},                                             // crown
        {kGirdle, -15, false}, {kGirdle, 15, false}, {470, 200, true}, // pavilion
        {235, 400, false},
    };
    constexpr int kRingCount = 6;
    TriangleMesh mesh;
    // The table centre shares the table edge's y of -224, so the table is flat.
    const uint16_t table = AddVertex(mesh, {0, -224, 0});
    for (const Ring& ring : rings) {
        for (int i = 0; i < kSides; ++i) {
            const double a = 2 * kPi * (i + (ring.half ? 0.5 : 0.0)) / kSides;
            AddVertex(mesh, {ring.radius * std::cos(a), ring.y, ring.radius * std::sin(a)});
        }
    }
    const uint16_t culet = AddVertex(mesh, {0, 615, 0});
    const auto v = [](int ring, int side) {
        // Numbers skip the table vertex at 0, and side % kSides wraps side 24 to 0.
        return static_cast<uint16_t>(1 + ring * kSides + (side % kSides));
    };
    for (int i = 0; i < kSides; ++i) {
        AddFace(mesh, table, v(0, i + 1), v(0, i));
        AddFace(mesh, culet, v(kRingCount - 1, i), v(kRingCount - 1, i + 1));
    }
    for (int r = 0; r + 1 < kRingCount; ++r) {
        for (int i = 0; i < kSides; ++i) {
            // The case follows the two rings' turns: ring pairs 0-1 and 3-4 take the first, 1-2
            // and 4-5 the second, and the unturned girdle pair 2-3 splits each square into two
            // triangles.
            if (!rings[r].half && rings[r + 1].half) {
                AddFace(mesh, v(r, i), v(r, i + 1), v(r + 1, i));
                AddFace(mesh, v(r + 1, i), v(r, i + 1), v(r + 1, i + 1));
            } else if (rings[r].half && !rings[r + 1].half) {
                AddFace(mesh, v(r, i), v(r + 1, i + 1), v(r + 1, i));
                AddFace(mesh, v(r, i), v(r, i + 1), v(r + 1, i + 1));
            } else {
                AddFace(mesh, v(r, i), v(r, i + 1), v(r + 1, i + 1));
                AddFace(mesh, v(r, i), v(r + 1, i + 1), v(r + 1, i));
            }
        }
    }
    WindOutward(mesh);
    return mesh;
}

// Writes little-endian 16-bit words: vertex count, x y z per vertex, face count, three vertex
// numbers per face. Three vertices start with 03 00, and -1 becomes FF FF.
std::vector<uint8_t> EncodeMesh(const TriangleMesh& mesh) {
    std::vector<uint8_t> bytes;
    const auto put = [&bytes](int value) {
        const auto word = static_cast<uint16_t>(value);
        bytes.push_back(static_cast<uint8_t>(word & 0xFF));
        bytes.push_back(static_cast<uint8_t>(word >> 8));
    };
    put(static_cast<int>(mesh.vertices.size()));
    for (const auto& vertex : mesh.vertices) {
        put(vertex[0]);
        put(vertex[1]);
        put(vertex[2]);
    }
    put(static_cast<int>(mesh.faces.size()));
    for (const auto& face : mesh.faces) {
        // The file numbers vertices from 1, matching the loader's 1-to-count range.
        put(face[0] + 1);
        put(face[1] + 1);
        put(face[2] + 1);
    }
    return bytes;
}
