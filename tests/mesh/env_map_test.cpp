// Environment-map coordinates: the normal, its Newton length, the table look-ups and the
// face order in which shared vertices are overwritten.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>

#include "maths/startup_tables.h"
#include "maths/wrap.h"
#include "mesh/env_map.h"
#include "mesh/mesh_buffers.h"

namespace {

// A face's position worked out the plain way, every step of the normal cut to 16 bits.
TexCoord ReferenceFaceCoord(const MeshFace& face, int16_t radius) {
    struct Point {
        int16_t x, y, z;
    };
    const auto point = [](int32_t number) {
        const MeshVertex& v = ViewVertices[number - 1];
        return Point{Wrap16(v.x), Wrap16(v.y), Wrap16(v.z)};
    };
    const Point a = point(face.a);
    const Point b = point(face.b);
    const Point c = point(face.c);
    const int16_t abx = Sub16(b.x, a.x), aby = Sub16(b.y, a.y), abz = Sub16(b.z, a.z);
    const int16_t acx = Sub16(c.x, a.x), acy = Sub16(c.y, a.y), acz = Sub16(c.z, a.z);
    const int16_t nx = Sub16(Mul16(aby, acz), Mul16(acy, abz));
    const int16_t ny = Sub16(Mul16(abx, acz), Mul16(acx, abz));
    const int16_t nz = Sub16(Mul16(aby, acx), Mul16(acy, abx));
    const auto square = [](int16_t n) { return static_cast<uint32_t>(int32_t{n} * int32_t{n}); };
    const uint32_t length = NormalLength(square(nx) + square(ny) + square(nz));
    const int16_t divisor = Add16(Wrap16(length), 1);
    int16_t ou = 0;
    int16_t ov = 0;
    if (divisor != 0) {
        ou = Wrap16((int32_t{nx} * radius) / divisor);
        ov = Wrap16((int32_t{ny} * radius) / divisor);
    }
    const auto index = [](int16_t offset) {
        return static_cast<size_t>(std::clamp(offset + 128, 0, 256));
    };
    return {AsinTableX[index(ou)], AsinTableY[index(ov)]};
}

// The whole map the plain way: every face in face order overwrites its three corners.
std::array<TexCoord, 1401> ReferenceMap(int16_t radius, TexCoord untouched) {
    std::array<TexCoord, 1401> coords;
    coords.fill(untouched);
    for (int32_t k = 0; k < FaceCount; ++k) {
        const TexCoord coord = ReferenceFaceCoord(MeshFaces[k], radius);
        for (const int32_t corner : {MeshFaces[k].a, MeshFaces[k].b, MeshFaces[k].c}) {
            coords[corner] = coord;
        }
    }
    return coords;
}

// A mesh of random faces over random view positions: coordinates over the whole 32-bit
// range (every 16-bit wrap), within a few hundred (the scenes' meshes), or a few apart
// (short normals), and faces that share vertices often or seldom.
void RandomMesh(std::mt19937& random, int round) {
    VertexCount = static_cast<int16_t>(std::uniform_int_distribution<int>(3, 1400)(random));
    FaceCount = static_cast<int16_t>(std::uniform_int_distribution<int>(1, 1400)(random));
    const int32_t spread = std::array<int32_t, 3>{INT32_MAX, 400, 3}[round % 3];
    std::uniform_int_distribution<int32_t> coordinate(-spread, spread);
    for (int32_t k = 0; k < VertexCount; ++k) {
        ViewVertices[k] = {coordinate(random), coordinate(random), coordinate(random)};
    }
    const int32_t used = round % 2 == 0 ? VertexCount : std::min<int32_t>(VertexCount, 40);
    std::uniform_int_distribution<int32_t> vertex(1, used);
    for (int32_t k = 0; k < FaceCount; ++k) {
        MeshFaces[k] = {vertex(random), vertex(random), vertex(random)};
    }
}

TEST(NormalLength, StopsWhenTheEstimateFallsByAtMostOne) {
    struct Case {
        uint32_t s;
        uint32_t length;
    };
    // 8 ends one above the floor; 0 is 0 without iterating.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{3, 1}, Case{8, 3}, Case{9, 3},
                         Case{10, 3}, Case{15, 3}, Case{20000, 141}}) {
        EXPECT_EQ(NormalLength(c.s), c.length) << c.s;
    }
}

TEST(NormalLength, OneBelowASquareEndsWhereTheIterationsPathTakesIt) {
    struct Case {
        uint32_t s;
        uint32_t length;
    };
    // Only one below a square can the iteration stop one high, and whether it does depends
    // on its path from s: these values hold both outcomes, small and large, on either side
    // of 2^31 (where the first estimate reads as negative), and the squares next to them.
    const Case cases[] = {
        {0, 0},
        {3, 1},
        {8, 3},
        {15, 3},
        {48, 7},
        {63, 8},
        {64, 8},
        {80, 8},
        {1088, 33},
        {1368, 36},
        {2147488280, 46341}, // 46341^2 - 1: one high, the first such above 2^31
        {2147488281, 46341},
        {2360890920, 48589}, // 48589^2 - 1: one high, the last such in reach
        {2360988099, 48589}, // 48590^2 - 1: the floor
        {3221130024, 56754}, // 56755^2 - 1: the floor
        {3221130025, 56755},
    };
    for (const Case c : cases) {
        EXPECT_EQ(NormalLength(c.s), c.length) << c.s;
    }
}

TEST(NormalLength, EndsAtTheFloorOrOneAboveOverTheWholeRange) {
    // The squared length of a 16-bit normal reaches 3 x 2^30; from 2^31 on the first
    // estimate reads as negative.
    std::mt19937 random(54);
    std::uniform_int_distribution<uint32_t> large(0, 3U << 30);
    for (uint32_t i = 0; i < 300000; ++i) {
        const uint32_t s = i < 100000 ? i : large(random);
        const auto floorRoot = static_cast<uint32_t>(std::sqrt(static_cast<double>(s)));
        const uint32_t length = NormalLength(s);
        ASSERT_TRUE(length == floorRoot || length == floorRoot + 1) << s << " gave " << length;
    }
    const uint32_t largest = NormalLength(3U << 30);
    EXPECT_TRUE(largest == 56755 || largest == 56756) << largest;
}

class EnvMapTest : public ::testing::Test {
  protected:
    void SetUp() override {
        BuildAsinTables();
        AllocateMeshBuffers();
        EnvCoords.fill(TexCoord{-7, -7});
    }
    void TearDown() override { ReleaseMeshBuffers(); }

    // One face over vertices 1, 2, 3 at the given view positions.
    static void OneFace(MeshVertex a, MeshVertex b, MeshVertex c) {
        ViewVertices[0] = a;
        ViewVertices[1] = b;
        ViewVertices[2] = c;
        MeshFaces[0] = {1, 2, 3};
        FaceCount = 1;
    }
    // A tilted face over vertices 1, 2, 3 (row 127 at radius 81), then a degenerate one
    // over 1, 4, 5 (the centre, row 100).
    static void TwoFacesSharingVertexOne() {
        ViewVertices[0] = {0, 0, 0};
        ViewVertices[1] = {10, 0, 0};
        ViewVertices[2] = {0, 10, 10};
        ViewVertices[3] = {1, 2, 3};
        ViewVertices[4] = {2, 4, 6};
        MeshFaces[0] = {1, 2, 3};
        MeshFaces[1] = {1, 4, 5};
        FaceCount = 2;
    }
    static void ExpectCoords(int vertex, int16_t u, int16_t v) {
        EXPECT_EQ(EnvCoords[vertex].u, u) << "vertex " << vertex;
        EXPECT_EQ(EnvCoords[vertex].v, v) << "vertex " << vertex;
    }
};

TEST_F(EnvMapTest, DegenerateFacesLookAtTheCentre) {
    OneFace({0, 0, 0}, {1, 2, 3}, {2, 4, 6}); // on one line
    EnvMapCoords(80);
    for (int vertex = 1; vertex <= 3; ++vertex) {
        ExpectCoords(vertex, 160, 100);
    }
    OneFace({5, 5, 5}, {5, 5, 5}, {5, 5, 5}); // one point
    EnvMapCoords(48);
    ExpectCoords(2, 160, 100);
}

TEST_F(EnvMapTest, NormalPicksItsColumnAndRowFromTheTables) {
    // n = (0, 100, -100): length 141, divisor 142, offsets 0 and 8100 / 142 = 57, so the
    // row is read at 57 + 128: 100 + T(58) = 127.
    OneFace({0, 0, 0}, {10, 0, 0}, {0, 10, 10});
    EnvMapCoords(81);
    for (int vertex = 1; vertex <= 3; ++vertex) {
        ExpectCoords(vertex, 160, 127);
    }
    // Only the low 16 bits of each view coordinate take part.
    OneFace({65536, -65536, 131072}, {65546, -65536, 131072}, {65536, -65526, 131082});
    EnvMapCoords(81);
    ExpectCoords(1, 160, 127);
}

TEST_F(EnvMapTest, LastFaceOfASharedVertexWinsAndUnusedVerticesKeepTheirs) {
    TwoFacesSharingVertexOne();
    EnvMapCoords(81);
    ExpectCoords(1, 160, 100);
    ExpectCoords(2, 160, 127);
    ExpectCoords(3, 160, 127);
    ExpectCoords(5, 160, 100);
    ExpectCoords(6, -7, -7); // no face uses it
    ExpectCoords(0, -7, -7);

    FaceCount = 0;
    EnvCoords.fill(TexCoord{-7, -7});
    EnvMapCoords(81);
    ExpectCoords(1, -7, -7);
}

TEST_F(EnvMapTest, LongNormalIsHeldInsideTheTables) {
    // n = (32767, 32767, -32768): length about 56755, whose divisor wraps to about -8780,
    // so the offsets are near -298, far below the tables; the index stops at 0.
    OneFace({0, 0, 0}, {1, 1, 0}, {0, -32768, 32767});
    EnvMapCoords(80);
    ExpectCoords(1, AsinTableX[0], AsinTableY[0]);
    EXPECT_EQ(EnvCoords[1].u, 78);
    // n = (-32768, -32768, -32768): offsets near +298; the index stops at 256.
    OneFace({0, 0, 0}, {1, 1, 0}, {0, -32768, -32768});
    EnvMapCoords(80);
    ExpectCoords(3, AsinTableX[256], AsinTableY[256]);
}

TEST_F(EnvMapTest, WholeMapMatchesEveryFaceInTurnWithSixteenBitSteps) {
    std::mt19937 random(48);
    for (int round = 0; round < 60; ++round) {
        RandomMesh(random, round);
        const auto radius =
            static_cast<int16_t>(std::uniform_int_distribution<int>(1, 127)(random));
        EnvCoords.fill(TexCoord{-7, -7});
        EnvMapCoords(radius);
        const auto reference = ReferenceMap(radius, TexCoord{-7, -7});
        for (int vertex = 0; vertex <= 1400; ++vertex) {
            ASSERT_EQ(EnvCoords[vertex].u, reference[vertex].u)
                << "round " << round << ", vertex " << vertex;
            ASSERT_EQ(EnvCoords[vertex].v, reference[vertex].v)
                << "round " << round << ", vertex " << vertex;
        }
    }
}

TEST_F(EnvMapTest, VerticesAskedForInAnyOrderGetTheWholeMapsPositions) {
    std::mt19937 random(80);
    for (int round = 0; round < 60; ++round) {
        RandomMesh(random, round);
        const auto reference = ReferenceMap(80, TexCoord{-7, -7});
        // Corners of a few faces in a shuffled order, some asked twice, as a face loop
        // that draws only some faces asks for them.
        std::vector<uint16_t> asked;
        for (int32_t k = 0; k < FaceCount; k += 3) {
            for (const int32_t corner : {MeshFaces[k].a, MeshFaces[k].b, MeshFaces[k].c}) {
                asked.push_back(static_cast<uint16_t>(corner));
            }
        }
        std::shuffle(asked.begin(), asked.end(), random);
        BeginEnvMap(80);
        for (const uint16_t vertex : asked) {
            const TexCoord& coord = EnvCoordOf(vertex);
            ASSERT_EQ(coord.u, reference[vertex].u) << "round " << round << ", vertex " << vertex;
            ASSERT_EQ(coord.v, reference[vertex].v) << "round " << round << ", vertex " << vertex;
        }
    }
}

TEST_F(EnvMapTest, NextFrameWorksPositionsOutAfreshAndFollowsChangedFaces) {
    TwoFacesSharingVertexOne();
    BeginEnvMap(81);
    EXPECT_EQ(EnvCoordOf(1).v, 100);
    EXPECT_EQ(EnvCoordOf(2).v, 127);

    // The same faces, turned: the next frame does not keep the last frame's positions.
    ViewVertices[2] = {0, 10, -10};
    BeginEnvMap(81);
    EXPECT_EQ(EnvCoordOf(2).v, ReferenceFaceCoord(MeshFaces[0], 81).v);
    EXPECT_NE(EnvCoordOf(2).v, 127);

    // As many faces as before, but vertex 1 is last used by the tilted face now.
    MeshFaces[0] = {4, 5, 1};
    MeshFaces[1] = {1, 2, 3};
    ViewVertices[2] = {0, 10, 10};
    BeginEnvMap(81);
    EXPECT_EQ(EnvCoordOf(1).v, 127);
    EXPECT_EQ(EnvCoordOf(4).v, 100);
}

} // namespace
