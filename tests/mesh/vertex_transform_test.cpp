// The vertex transform: table rotation with its rounding, the perspective division and
// the move to the screen position.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "maths/startup_tables.h"
#include "mesh/vertex_transform.h"

namespace {

// The TEST_F cases below get the sine and cosine tables built before each test and released after
// it. The plain TEST cases never build them.
class VertexTransformTest : public ::testing::Test {
  protected:
    void SetUp() override { BuildSinCosTables(); }
    void TearDown() override { ReleaseSinCosTables(); }

    // The fixed seed gives the same vertex list on every call and every run, so two calls with one
    // count compare equal. Coordinates cover the whole signed 16-bit range.
    static std::vector<MeshVertex> RandomVertices(int count) {
        std::mt19937 random(6);
        std::uniform_int_distribution<int32_t> coordinate(-32768, 32767);
        std::vector<MeshVertex> vertices(static_cast<size_t>(count));
        for (MeshVertex& v : vertices) {
            v = {coordinate(random), coordinate(random), coordinate(random)};
        }
        return vertices;
    }
    // The output starts as -1 in every field, so a vertex that RotateMesh leaves unwritten shows
    // up as a mismatch. The count is passed to it as int16_t.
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

// A quarter turn is 256 angle units. The second vertex shows that the extremes come through
// exactly: y of 32767 becomes z of -32767, and z of -32768 becomes y of -32768.
TEST_F(VertexTransformTest, QuarterTurnAboutXMapsYToZAndZToMinusY) {
    const std::vector<MeshVertex> vertices{{5, 7, -11}, {-32768, 32767, -32768}};
    const auto out = Rotated(vertices, 256, 0, 0);
    EXPECT_EQ(out[0], (MeshVertex{5, -11, -7}));
    EXPECT_EQ(out[1], (MeshVertex{-32768, -32768, -32767}));
}

// Each pair differs by a multiple of 1024, a full turn: 1023 and -1, 1300 and 276, -1024 and 0.
// Each pair is checked on one axis at a time.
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

// A quarter turn about Z takes {10, 3, 4} to {3, -10, 4}. The new x is the old y, the new y is
// minus the old x, and z is unchanged.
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
    // Depth is z + 900, and x and y are shifted left by 8 before the truncating division. For
    // example, 10 << 8 = 2560, and 2560 / 1000 gives 2. Behind the viewer, 5120 / -100 gives -51.
    // Shifting 2^24 + 3 keeps only the low 32 bits, 768, which over 1000 gives 0. Shifting 2^23
    // wraps to -2^31, and dividing that by -1 leaves INT32_MIN.
    const Case cases[] = {
        {"in front", {10, -20, 100}, {2, -5, 100}},                  // 2560/1000, -5120/1000
        {"at the viewer's depth", {37, -41, -900}, {37, -41, -900}}, // no division
        {"behind the viewer: mirrored", {10, 20, -1000}, {-25, -51, -1000}},
        {"far behind", {-300, 300, -1900}, {76, -76, -1900}},
        {"the shift keeps 32 bits", {(1 << 24) + 3, -(1 << 24) - 3, 100}, {0, 0, 100}}, // 768/1000
        {"-2^31 / -1 wraps", {-(1 << 23), 1 << 23, -901}, {INT32_MIN, INT32_MIN, -901}},
        {"depth -1 negates", {5, -7, -901}, {-1280, 1792, -901}},
    };
    for (const Case& c : cases) {
        MeshVertex v = c.in;
        ProjectMesh(&v, 1, 8, 900);
        EXPECT_EQ(v, c.out) << c.name;
    }
}

// Each sum wraps at 32 bits: INT32_MAX + 160 is INT32_MIN + 159, and INT32_MIN - 1 is INT32_MAX. A
// dz of 0 leaves z alone.
TEST(TranslateMesh, AddsTheOffsetsWrappingAt32Bits) {
    MeshVertex v[2] = {{1, 2, 3}, {INT32_MAX, INT32_MIN, 0}};
    TranslateMesh(v, 2, 160, -1, 0);
    EXPECT_EQ(v[0], (MeshVertex{161, 1, 3}));
    EXPECT_EQ(v[1], (MeshVertex{INT32_MIN + 159, INT32_MAX, 0}));
}

TEST_F(VertexTransformTest, ViewMeshGivesWhatTheThreeStepsGive) {
    // Coordinates near the scenes', astride the edge of the four-at-a-time range (-8192 to
    // 8191) and over the whole 32-bit range; the distance puts one vertex at depth 0 (no
    // division) or -1 (a wrapping negation) now and then. 63 vertices leave a tail of three.
    std::mt19937 random(900);
    for (int round = 0; round < 300; ++round) {
        const int32_t spreads[] = {2000, 8191, 2000, INT32_MAX};
        const int32_t spread = spreads[round % 4];
        std::uniform_int_distribution<int32_t> coordinate(-spread, spread);
        // In the second kind of round one coordinate in ten lies beyond the range.
        std::bernoulli_distribution beyond(round % 4 == 1 ? 0.1 : 0.0);
        std::uniform_int_distribution<int32_t> farCoordinate(-40000, 40000);
        const auto next = [&] {
            return beyond(random) ? farCoordinate(random) : coordinate(random);
        };
        std::vector<MeshVertex> source(63);
        for (MeshVertex& v : source) {
            v = {next(), next(), next()};
        }
        // The range spans two full turns each way, so the angles also exercise the ten-bit wrap.
        std::uniform_int_distribution<int> angle(-2048, 2048);
        const auto ax = static_cast<int16_t>(angle(random));
        const auto ay = static_cast<int16_t>(angle(random));
        const auto az = static_cast<int16_t>(angle(random));
        // The reference result chains the three separate steps (Rotated, ProjectMesh,
        // TranslateMesh with dz 0), and ViewMesh must reproduce it exactly.
        std::vector<MeshVertex> expected = Rotated(source, ax, ay, az);
        int32_t distance = coordinate(random);
        // In two rounds of three, the distance is set so that vertex 5's depth is exactly 0 or -1.
        // The sum is worked out in unsigned arithmetic so that it wraps instead of overflowing; in
        // the third round the distance stays random.
        if (round % 3 != 2) {
            const uint32_t depth = round % 3 == 0 ? 0U : 0xFFFFFFFFU;
            distance = static_cast<int32_t>(depth - static_cast<uint32_t>(expected[5].z));
        }
        // The shift is 8 in every fourth round. Otherwise it is round % 32, a value from 1 to 31
        // that is not a multiple of 4.
        const ViewSettings view{ax,
                                ay,
                                az,
                                round % 4 == 0 ? 8 : round % 32,
                                distance,
                                coordinate(random),
                                coordinate(random)};
        const auto count = static_cast<int16_t>(expected.size());
        ProjectMesh(expected.data(), count, view.shift, view.distance);
        TranslateMesh(expected.data(), count, view.dx, view.dy, 0);

        std::vector<MeshVertex> viewed(source.size(), MeshVertex{-1, -1, -1});
        ViewMesh(source.data(), viewed.data(), count, view);
        ASSERT_EQ(viewed, expected) << "round " << round;

        std::vector<MeshVertex> onScreen(source.size(), MeshVertex{-1, -1, -1});
        std::vector<int16_t> screenX(source.size(), -1);
        std::vector<int16_t> screenY(source.size(), -1);
        std::vector<int32_t> depth(source.size(), -1);
        // The three screen buffers are filled with -1 first, so any entry the call leaves
        // unwritten fails the comparison.
        ViewMeshOnScreen(source.data(), onScreen.data(), count, view,
                         {screenX.data(), screenY.data(), depth.data()});
        ASSERT_EQ(onScreen, expected) << "round " << round;
        // The screen coordinates are the low 16 bits of the 32-bit x and y, and the depth is z
        // unchanged.
        for (size_t k = 0; k < expected.size(); ++k) {
            ASSERT_EQ(screenX[k], static_cast<int16_t>(expected[k].x)) << "round " << round;
            ASSERT_EQ(screenY[k], static_cast<int16_t>(expected[k].y)) << "round " << round;
            ASSERT_EQ(depth[k], expected[k].z) << "round " << round;
        }
    }
}

// Both a zero count and a negative count must leave the vertex exactly as it was.
TEST(VertexRoutines, CountBelowOneTouchesNothing) {
    MeshVertex v{1, 2, 3};
    ProjectMesh(&v, 0, 8, 5);
    TranslateMesh(&v, -1, 5, 5, 5);
    EXPECT_EQ(v, (MeshVertex{1, 2, 3}));
}

} // namespace
