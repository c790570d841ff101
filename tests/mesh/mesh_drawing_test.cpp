// The rows the face loops may write on: MeshRows spans the vertices' rows as the fillers
// take them, and every pixel the loops fill lies within it, with corners above, below
// and across the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "intro/startup_tables.h"
#include "mesh/face_order.h"
#include "mesh/mesh_buffers.h"
#include "mesh/mesh_drawing.h"
#include "mesh/vertex_transform.h"
#include "screen/pages.h"

namespace {

class MeshRowsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        BuildAsinTables();
        BuildSinCosTables();
        AllocateMeshBuffers();
    }
    void TearDown() override {
        ReleaseMeshBuffers();
        ReleaseSinCosTables();
    }
};

TEST_F(MeshRowsTest, SpansTheVerticesKeptToTheScreen) {
    struct Case {
        const char* name;
        std::vector<int32_t> ys; // the screen y of each vertex
        int32_t first;           // the band expected (empty when first > last)
        int32_t last;
    };
    const Case cases[] = {
        {"one vertex gives its row", {57}, 57, 57},
        {"the highest to the lowest vertex", {90, 40, 61}, 40, 90},
        {"vertices across the screen give all of it", {-30, 260}, 0, 199},
        {"vertices above the screen give nothing", {-91, -1}, 0, -1},
        {"a vertex on the top row", {-90, 0}, 0, 0},
        {"vertices below the screen give nothing", {200, 400}, 0, -1},
        {"a vertex on the bottom row", {199, 300}, 199, 199},
        {"the extremes of 16 bits", {-32768, 32767}, 0, 199},
        {"the highest and lowest among many vertices, past the first eight",
         {90, 90, 90, 90, 90, 90, 90, 90, 90, 150, 90, 90, 90, 90, 90, 90, 20},
         20,
         150},
        {"no vertices", {}, 0, -1},
    };
    for (const Case& c : cases) {
        // A vertex's screen row as TransformMesh leaves it: its view y cut to 16 bits.
        VertexCount = static_cast<int16_t>(c.ys.size());
        for (size_t k = 0; k < c.ys.size(); ++k) {
            ScreenY[k + 1] = static_cast<int16_t>(c.ys[k]);
        }
        const PageRows rows = MeshRows();
        if (c.first > c.last) {
            EXPECT_TRUE(rows.Empty()) << c.name;
        } else {
            EXPECT_EQ(rows.first, c.first) << c.name;
            EXPECT_EQ(rows.last, c.last) << c.name;
        }
    }
}

// Random meshes turned and placed anywhere around the screen: whatever rows the face
// loops fill, from any first position, lie within MeshRows.
TEST_F(MeshRowsTest, HoldsEveryRowTheFaceLoopsFill) {
    std::mt19937 random(20261213);
    const auto bumpPicture = std::make_unique<uint8_t[]>(kPageBytes); // no shift
    auto environment = std::make_unique<uint8_t[]>(kPageBytes);
    std::fill_n(environment.get(), kPageBytes, uint8_t{1});
    auto page = std::make_unique<uint8_t[]>(kPageBytes);
    int roundsThatDrew = 0;
    for (int round = 0; round < 300; ++round) {
        VertexCount = static_cast<int16_t>(std::uniform_int_distribution<int>(3, 60)(random));
        FaceCount = static_cast<int16_t>(std::uniform_int_distribution<int>(1, 80)(random));
        const int32_t spread = round % 2 == 0 ? 150 : 2000;
        std::uniform_int_distribution<int32_t> coordinate(-spread, spread);
        for (int32_t k = 0; k < VertexCount; ++k) {
            MeshVertices[k] = {coordinate(random), coordinate(random), coordinate(random)};
        }
        std::uniform_int_distribution<int32_t> vertex(1, VertexCount);
        for (int32_t k = 0; k < FaceCount; ++k) {
            MeshFaces[k] = {vertex(random), vertex(random), vertex(random)};
        }
        std::uniform_int_distribution<int> angle(0, 1023);
        AngleX = static_cast<int16_t>(angle(random));
        AngleY = static_cast<int16_t>(angle(random));
        AngleZ = static_cast<int16_t>(angle(random));
        CentreX = static_cast<int16_t>(std::uniform_int_distribution<int>(-100, 420)(random));
        CentreY = static_cast<int16_t>(std::uniform_int_distribution<int>(-150, 350)(random));
        ViewDistance = 900;
        const bool bumped = round % 3 == 0;
        if (bumped) {
            BuildBumpCoords();
        }
        TransformMesh(80);
        const int32_t firstPosition = std::uniform_int_distribution<int32_t>(1, 4)(random);

        std::fill_n(page.get(), kPageBytes, uint8_t{0});
        if (bumped) {
            DrawBumpedMesh(firstPosition, bumpPicture.get(), environment.get(), page.get());
        } else {
            DrawMirroredMesh(firstPosition, environment.get(), page.get());
        }
        const PageRows rows = MeshRows();
        bool drew = false;
        for (int32_t row = 0; row < 200; ++row) {
            const uint8_t* line = page.get() + row * 320;
            if (std::any_of(line, line + 320, [](uint8_t pixel) { return pixel != 0; })) {
                drew = true;
                ASSERT_TRUE(row >= rows.first && row <= rows.last)
                    << "round " << round << ": row " << row << " filled outside " << rows.first
                    << ".." << rows.last;
            }
        }
        roundsThatDrew += drew ? 1 : 0;
    }
    // The meshes must fill something for the check to mean anything.
    EXPECT_GT(roundsThatDrew, 100);
}

} // namespace
