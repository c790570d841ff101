// The face loops fill every facing face from the first drawn position to the nearest, as
// the fillers do. The rectangle they may write in: MeshArea spans the vertices' rows and
// columns as the fillers take them, and every pixel the loops fill lies within it, with
// corners above, below, beside and across the screen, and faces whose corners lie so far
// apart that the fillers' edges leave them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "maths/startup_tables.h"
#include "mesh/env_map.h"
#include "mesh/face_order.h"
#include "mesh/mesh_buffers.h"
#include "mesh/mesh_drawing.h"
#include "mesh/triangle_fillers.h"
#include "mesh/vertex_transform.h"
#include "screen/pages.h"
#include "support/random_mesh.h"

namespace {

class MeshAreaTest : public ::testing::Test {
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

TEST_F(MeshAreaTest, SpansTheVerticesKeptToTheScreen) {
    struct Point {
        int32_t x; // the screen column and row of a vertex
        int32_t y;
    };
    struct Case {
        const char* name;
        std::vector<Point> points;
        PageArea area; // expected (empty when nothing may be written)
    };
    const Case cases[] = {
        {"one vertex gives its pixel", {{12, 57}}, {57, 57, 12, 12}},
        {"the highest to the lowest, the leftmost to the rightmost",
         {{30, 90}, {250, 40}, {100, 61}},
         {40, 90, 30, 250}},
        {"vertices across the screen give all of it", {{-1, -30}, {320, 260}}, kWholePicture},
        {"vertices above the screen give nothing", {{5, -91}, {9, -1}}, {}},
        {"a vertex on the top row", {{5, -90}, {9, 0}}, {0, 0, 5, 9}},
        {"vertices below the screen give nothing", {{5, 200}, {9, 400}}, {}},
        {"a vertex on the bottom row", {{5, 199}, {9, 300}}, {199, 199, 5, 9}},
        {"vertices left of the screen give nothing", {{-91, 5}, {-1, 9}}, {}},
        {"a vertex on the left column", {{-90, 5}, {0, 9}}, {5, 9, 0, 0}},
        {"vertices right of the screen give nothing", {{320, 5}, {900, 9}}, {}},
        {"a vertex on the right column", {{319, 5}, {900, 9}}, {5, 9, 319, 319}},
        {"the extremes of 16 bits", {{-32768, -32768}, {32767, 32767}}, kWholePicture},
        {"the extremes among many vertices, past the first eight",
         {{60, 90},
          {60, 90},
          {60, 90},
          {60, 90},
          {60, 90},
          {60, 90},
          {60, 90},
          {60, 90},
          {70, 90},
          {60, 150},
          {60, 90},
          {60, 90},
          {3, 90},
          {60, 90},
          {60, 90},
          {60, 90},
          {60, 20}},
         {20, 150, 3, 70}},
        {"no vertices", {}, {}},
        // A face's corners 32,768 or more columns apart wrap the fillers' 16.16 edge
        // differences, and its spans swing across the screen.
        {"corners 32,850 columns apart may fill right of the rightmost",
         {{-32700, 50}, {100, 60}, {150, 120}},
         {50, 120, 0, 319}},
        {"corners 32,768 columns apart may fill right of the rightmost",
         {{-32768, 0}, {0, 0}, {0, 100}},
         {0, 100, 0, 319}},
        {"corners 32,767 columns apart keep to them",
         {{-32767, 0}, {0, 0}, {0, 100}},
         {0, 100, 0, 0}},
        // A face more than 32,768 rows high carries over half a column of rounding from
        // the first part of its short edge into the second.
        {"a face 32,927 rows high may fill a column left of the leftmost",
         {{195, 136}, {46, 183}, {48, -32744}},
         {0, 183, 45, 196}},
    };
    const auto source = std::make_unique<uint8_t[]>(kPageBytes);
    std::fill_n(source.get(), kPageBytes, uint8_t{1});
    const auto page = std::make_unique<uint8_t[]>(kPageBytes);
    for (const Case& c : cases) {
        // A vertex's screen point as TransformMesh leaves it: its view x and y cut to 16 bits.
        VertexCount = static_cast<int16_t>(c.points.size());
        for (size_t k = 0; k < c.points.size(); ++k) {
            ScreenX[k + 1] = static_cast<int16_t>(c.points[k].x);
            ScreenY[k + 1] = static_cast<int16_t>(c.points[k].y);
        }
        const PageArea area = MeshArea();
        if (c.area.Empty()) {
            EXPECT_TRUE(area.Empty()) << c.name;
        } else {
            EXPECT_EQ(area.top, c.area.top) << c.name;
            EXPECT_EQ(area.bottom, c.area.bottom) << c.name;
            EXPECT_EQ(area.left, c.area.left) << c.name;
            EXPECT_EQ(area.right, c.area.right) << c.name;
        }
        if (c.points.size() != 3) {
            continue;
        }
        // The face itself, in the corners' order: every pixel filled lies in the area.
        std::fill_n(page.get(), kPageBytes, uint8_t{0});
        MapTriangle(ScreenX[1], ScreenY[1], ScreenX[2], ScreenY[2], ScreenX[3], ScreenY[3], 0, 0, 0,
                    0, 0, 0, source.get(), page.get());
        int32_t outside = 0;
        while (outside < 64000 && (page[static_cast<size_t>(outside)] == 0 ||
                                   (outside / 320 >= area.top && outside / 320 <= area.bottom &&
                                    outside % 320 >= area.left && outside % 320 <= area.right))) {
            ++outside;
        }
        EXPECT_EQ(outside, 64000) << c.name << ": pixel " << outside % 320 << "," << outside / 320
                                  << " filled";
    }
}

// Random meshes turned and placed anywhere around the screen: whatever rows the face
// loops fill, from any first position, lie within MeshArea.
TEST_F(MeshAreaTest, HoldsEveryPixelTheFaceLoopsFill) {
    std::mt19937 random(20261213);
    const auto bumpPicture = std::make_unique<uint8_t[]>(kPageBytes); // no shift
    auto environment = std::make_unique<uint8_t[]>(kPageBytes);
    std::fill_n(environment.get(), kPageBytes, uint8_t{1});
    auto page = std::make_unique<uint8_t[]>(kPageBytes);
    int roundsThatDrew = 0;
    for (int round = 0; round < 300; ++round) {
        const auto vertices =
            static_cast<int16_t>(std::uniform_int_distribution<int>(3, 60)(random));
        const auto faces = static_cast<int16_t>(std::uniform_int_distribution<int>(1, 80)(random));
        fixture::FillRandomMesh(random, vertices, faces, round % 2 == 0 ? 150 : 2000);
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
        const PageArea area = MeshArea();
        bool drew = false;
        for (int32_t at = 0; at < 64000; ++at) {
            if (page[static_cast<size_t>(at)] == 0) {
                continue;
            }
            drew = true;
            const int32_t row = at / 320;
            const int32_t column = at % 320;
            ASSERT_TRUE(row >= area.top && row <= area.bottom && column >= area.left &&
                        column <= area.right)
                << "round " << round << ": pixel " << column << "," << row << " filled outside "
                << area.left << ".." << area.right << " x " << area.top << ".." << area.bottom;
        }
        roundsThatDrew += drew ? 1 : 0;
    }
    // The meshes must fill something for the check to mean anything.
    EXPECT_GT(roundsThatDrew, 100);
}

class FaceLoops : public MeshAreaTest {};

// Random meshes turned in front of the screen: each loop fills the same pixels as its
// fillers called on every face of FaceOrder from the first drawn position to the last
// (the nearest), far to near, whose winding is negative; MapTriangle from the environment,
// or MapTriangle from the bump picture followed by DisplaceTriangle from the environment.
TEST_F(FaceLoops, FillEveryFacingFaceFromTheFirstPositionToTheNearest) {
    std::mt19937 random(20260416);
    std::uniform_int_distribution<int> byte(0, 255);
    auto bumpPicture = std::make_unique<uint8_t[]>(kPageBytes);
    auto environment = std::make_unique<uint8_t[]>(kPageBytes);
    for (size_t i = 0; i < kPageBytes; ++i) {
        bumpPicture[i] = static_cast<uint8_t>(byte(random));
        environment[i] = static_cast<uint8_t>(byte(random));
    }
    auto drawn = std::make_unique<uint8_t[]>(kPageBytes);
    auto expected = std::make_unique<uint8_t[]>(kPageBytes);
    for (int round = 0; round < 200; ++round) {
        const auto vertices =
            static_cast<int16_t>(std::uniform_int_distribution<int>(3, 60)(random));
        const auto faces = static_cast<int16_t>(std::uniform_int_distribution<int>(1, 80)(random));
        fixture::FillRandomMesh(random, vertices, faces, 150);
        std::uniform_int_distribution<int> angle(0, 1023);
        AngleX = static_cast<int16_t>(angle(random));
        AngleY = static_cast<int16_t>(angle(random));
        AngleZ = static_cast<int16_t>(angle(random));
        CentreX = static_cast<int16_t>(std::uniform_int_distribution<int>(60, 260)(random));
        CentreY = static_cast<int16_t>(std::uniform_int_distribution<int>(40, 160)(random));
        ViewDistance = 900;
        const bool bumped = round % 2 == 0;
        if (bumped) {
            BuildBumpCoords();
        }
        TransformMesh(80);
        const int32_t firstPosition = std::uniform_int_distribution<int32_t>(1, faces)(random);

        for (size_t i = 0; i < kPageBytes; ++i) {
            drawn[i] = expected[i] = static_cast<uint8_t>(i % 7);
        }
        if (bumped) {
            DrawBumpedMesh(firstPosition, bumpPicture.get(), environment.get(), drawn.get());
        } else {
            DrawMirroredMesh(firstPosition, environment.get(), drawn.get());
        }
        for (int32_t position = firstPosition; position <= FaceCount; ++position) {
            const SortedFace face = FaceAtPosition(position);
            if (FaceWinding(face.x[0], face.y[0], face.x[1], face.y[1], face.x[2], face.y[2]) >=
                0) {
                continue;
            }
            const auto [a, b, c] = face.vertex;
            const TexCoord ea = EnvCoordOf(a);
            const TexCoord eb = EnvCoordOf(b);
            const TexCoord ec = EnvCoordOf(c);
            if (bumped) {
                MapTriangle(face.x[0], face.y[0], face.x[1], face.y[1], face.x[2], face.y[2],
                            BumpCoords[a].u, BumpCoords[a].v, BumpCoords[b].u, BumpCoords[b].v,
                            BumpCoords[c].u, BumpCoords[c].v, bumpPicture.get(), expected.get());
                DisplaceTriangle(face.x[0], face.y[0], face.x[1], face.y[1], face.x[2], face.y[2],
                                 ea.u, ea.v, eb.u, eb.v, ec.u, ec.v, environment.get(),
                                 expected.get());
            } else {
                MapTriangle(face.x[0], face.y[0], face.x[1], face.y[1], face.x[2], face.y[2], ea.u,
                            ea.v, eb.u, eb.v, ec.u, ec.v, environment.get(), expected.get());
            }
        }
        ASSERT_TRUE(std::equal(drawn.get(), drawn.get() + kPageBytes, expected.get()))
            << "round " << round << (bumped ? ", bumped" : ", mirrored") << ", from position "
            << firstPosition << " of " << FaceCount;
    }
}

} // namespace
