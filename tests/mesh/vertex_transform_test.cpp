// The vertex transform: table rotation with its rounding, the perspective division and
// the move to the screen position.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "intro/startup_tables.h"
#include "mesh/vertex_transform.h"

namespace {

class VertexTransformTest : public ::testing::Test {
  protected:
    void SetUp() override { BuildSinCosTables(); }
    void TearDown() override { ReleaseSinCosTables(); }

    static std::vector<MeshVertex> RandomVertices(int count) {
        std::mt19937 random(6);
        std::uniform_int_distribution<int32_t> coordinate(-32768, 32767);
        std::vector<MeshVertex> vertices(static_cast<size_t>(count));
        for (MeshVertex& v : vertices) {
            v = {coordinate(random), coordinate(random), coordinate(random)};
        }
        return vertices;
    }
    static std::vector<MeshVertex> Rotated(const std::vector<MeshVertex>& source, int16_t ax,
                                           int16_t ay, int16_t az) {
        std::vector<MeshVertex> out(source.size(), MeshVertex{-1, -1, -1});
        RotateMesh(source.data(), out.data(), static_cast<int16_t>(source.size()), ax, ay, az);
        return out;
    }
};

TEST_F(VertexTransformTest, ZeroAnglesCopyTheVertices) {
    const auto vertices = RandomVertices(200);
    EXPECT_EQ(Rotated(vertices, 0, 0, 0), vertices);
}

TEST_F(VertexTransformTest, QuarterTurnAboutXMapsYToZAndZToMinusY) {
    const std::vector<MeshVertex> vertices{{5, 7, -11}, {-32768, 32767, -32768}};
    const auto out = Rotated(vertices, 256, 0, 0);
    EXPECT_EQ(out[0], (MeshVertex{5, -11, -7}));
    EXPECT_EQ(out[1], (MeshVertex{-32768, -32768, -32767}));
}

TEST_F(VertexTransformTest, OnlyTheLowTenBitsOfAnAngleCount) {
    const auto vertices = RandomVertices(50);
    struct Case {
        int16_t angle;
        int16_t same;
    };
    for (const Case c : {Case{1024, 0}, Case{1023, -1}, Case{1300, 276}, Case{-1024, 0}}) {
        EXPECT_EQ(Rotated(vertices, c.angle, 0, 0), Rotated(vertices, c.same, 0, 0)) << c.angle;
        EXPECT_EQ(Rotated(vertices, 0, c.angle, 0), Rotated(vertices, 0, c.same, 0)) << c.angle;
        EXPECT_EQ(Rotated(vertices, 0, 0, c.angle), Rotated(vertices, 0, 0, c.same)) << c.angle;
    }
}

TEST_F(VertexTransformTest, EachStepRoundsDownOnItsOwn) {
    // With sine and cosine 181 (an eighth of a turn) about X and Y: y1 = 3620 >> 8 = 14,
    // z1 = -14480 >> 8 = -57 (floor, not -56), x1 = 7783 >> 8 = 30 and
    // z = -28417 >> 8 = -112; the exact z1 of -56.56 would have given -111.
    const auto out = Rotated({{100, 50, -30}}, 128, 128, 0);
    EXPECT_EQ(out[0], (MeshVertex{30, 14, -112}));
    // Rounding toward minus infinity: y1 = -181 >> 8 is -1, not 0.
    EXPECT_EQ(Rotated({{0, -1, 0}}, 128, 0, 0)[0], (MeshVertex{0, -1, 0}));
}

TEST_F(VertexTransformTest, RotationAboutZTurnsScreenXIntoY) {
    const auto out = Rotated({{10, 3, 4}}, 0, 0, 256);
    EXPECT_EQ(out[0], (MeshVertex{3, -10, 4}));
}

TEST(ProjectMesh, DividesByDepthTruncatingAndKeepsZ) {
    struct Case {
        const char* name;
        MeshVertex in;
        MeshVertex out;
    };
    const Case cases[] = {
        {"in front", {10, -20, 100}, {2, -5, 100}},                  // 2560/1000, -5120/1000
        {"at the viewer's depth", {37, -41, -900}, {37, -41, -900}}, // no division
        {"behind the viewer: mirrored", {10, 20, -1000}, {-25, -51, -1000}},
        {"far behind", {-300, 300, -1900}, {76, -76, -1900}},
    };
    for (const Case& c : cases) {
        MeshVertex v = c.in;
        ProjectMesh(&v, 1, 8, 900);
        EXPECT_EQ(v, c.out) << c.name;
    }
}

TEST(TranslateMesh, AddsTheOffsetsWrappingAt32Bits) {
    MeshVertex v[2] = {{1, 2, 3}, {INT32_MAX, INT32_MIN, 0}};
    TranslateMesh(v, 2, 160, -1, 0);
    EXPECT_EQ(v[0], (MeshVertex{161, 1, 3}));
    EXPECT_EQ(v[1], (MeshVertex{INT32_MIN + 159, INT32_MAX, 0}));
}

TEST(VertexRoutines, CountBelowOneTouchesNothing) {
    MeshVertex v{1, 2, 3};
    ProjectMesh(&v, 0, 8, 5);
    TranslateMesh(&v, -1, 5, 5, 5);
    EXPECT_EQ(v, (MeshVertex{1, 2, 3}));
}

} // namespace
