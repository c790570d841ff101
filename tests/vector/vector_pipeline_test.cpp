// The object pipeline: which faces are painted, in which order, and what the page keeps
// where no face lands. The camera stays at the origin looking down z, so view z is the
// object z and screen x is 160 + x / (z div 512).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "screen/pages.h"
#include "vector/polygon_filler.h"
#include "vector/vector_blocks.h"
#include "vector/vector_pipeline.h"

namespace {

constexpr uint8_t kColour0 = 10; // every texel of texture 0
constexpr uint8_t kColour1 = 20; // every texel of texture 1
constexpr uint8_t kBackground = 0x55;

class PipelineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        AllocateVectorBlocks();
        AllocRenderPage();
        std::memset(RenderPage, kBackground, kPageBytes);
        TextureRowWidth = 320;
        textures[0].assign(kPageBytes, kColour0);
        textures[1].assign(kPageBytes, kColour1);
        TextureTable = {TexturePicture{textures[0].data(), 0},
                        TexturePicture{textures[1].data(), 0}, TexturePicture{}};
        CameraPosX = CameraPosY = CameraPosZ = 0;
        CameraAngleX = CameraAngleY = CameraAngleZ = 0;
        VectorPointCount = 0;
        VectorFaceCount = 0;
    }
    void TearDown() override {
        FreeRenderPage();
        TextureRowWidth = 256;
        TextureTable = {};
    }

    int16_t AddPoint(Fixed x, Fixed y, Fixed z) {
        VectorPoints[VectorPointCount] = Vector3{x, y, z};
        return VectorPointCount++;
    }

    // A square face of half-width h around (cx, cy) at depth z; the last corner may
    // lie at another depth.
    void AddSquare(Fixed cx, Fixed cy, Fixed h, Fixed z, int16_t texture, Fixed lastZ = -1,
                   bool reversed = false) {
        VectorFace& face = *VectorFaceRecord(VectorFaceCount);
        face.count = 4;
        face.texture = texture;
        const int16_t a = AddPoint(cx - h, cy + h, z);
        const int16_t b = AddPoint(cx + h, cy + h, z);
        const int16_t c = AddPoint(cx + h, cy - h, z);
        const int16_t d = AddPoint(cx - h, cy - h, lastZ < 0 ? z : lastZ);
        face.vertex =
            reversed ? std::array<int16_t, 4>{d, c, b, a} : std::array<int16_t, 4>{a, b, c, d};
        VectorFaces[VectorFaceCount] = &face;
        ++VectorFaceCount;
        InitVectorFaceOrder();
    }

    static uint8_t Pixel(int x, int y) { return RenderPage[y * 320 + x]; }

    std::vector<uint8_t> textures[2];
};

TEST_F(PipelineTest, ProjectsAtTheNearLimitAndHidesPointsInFrontOfIt) {
    AddPoint(512, 0, 2560);
    AddPoint(512, 0, 2559);
    RenderVectorFrame();
    EXPECT_EQ(VectorScreenPoints[0].visible, 1);
    EXPECT_EQ(VectorScreenPoints[0].x, 262);
    EXPECT_EQ(VectorScreenPoints[0].y, 100);
    EXPECT_EQ(VectorScreenPoints[1].visible, 0);
}

TEST_F(PipelineTest, FaceWithOneVertexInFrontOfTheNearLimitIsLeftOut) {
    struct Case {
        const char* name;
        Fixed lastZ;
        bool reversed;
        uint8_t centre;
    };
    const Case cases[] = {
        {"all at the near limit", 2560, false, kColour0},
        {"all at the near limit, other winding", 2560, true, kColour0},
        {"one vertex at 2559", 2559, false, kBackground},
        {"one vertex at 2559, other winding", 2559, true, kBackground},
    };
    for (const Case& c : cases) {
        SetUp();
        AddSquare(0, 0, 256, 2560, 0, c.lastZ, c.reversed);
        RenderVectorFrame();
        EXPECT_EQ(Pixel(160, 100), c.centre) << c.name;
        TearDown();
    }
}

TEST_F(PipelineTest, NearerOfTwoOverlappingFacesWins) {
    for (const bool nearerFirst : {false, true}) {
        SetUp();
        if (nearerFirst) {
            AddSquare(0, 0, 512, 3072, 1);
            AddSquare(0, 0, 1024, 5120, 0);
        } else {
            AddSquare(0, 0, 1024, 5120, 0);
            AddSquare(0, 0, 512, 3072, 1);
        }
        RenderVectorFrame();
        EXPECT_EQ(Pixel(160, 100), kColour1) << nearerFirst;
        // Where only the far face lies, it shows.
        EXPECT_EQ(Pixel(160 + 90, 100), kColour0) << nearerFirst;
        TearDown();
    }
}

TEST_F(PipelineTest, UncoveredPixelsKeepThePreviousFrame) {
    AddSquare(0, 0, 256, 2560, 0); // 51 pixels each side of the centre
    RenderVectorFrame();
    EXPECT_EQ(Pixel(0, 0), kBackground);
    EXPECT_EQ(Pixel(150, 100), kColour0);

    // The camera moves right: the face moves left, its old right part stays painted.
    textures[0].assign(kPageBytes, 30);
    CameraPosX = 512;
    RenderVectorFrame();
    // Columns 109 to 211 before, 7 to 109 now.
    EXPECT_EQ(Pixel(80, 100), 30);
    EXPECT_EQ(Pixel(150, 100), kColour0); // covered in the first frame only
    EXPECT_EQ(Pixel(0, 0), kBackground);
}

TEST_F(PipelineTest, FacesAreSortedByAverageDepthEveryFrame) {
    std::mt19937 random(5);
    std::uniform_int_distribution<int32_t> depth(2560, 400000);
    for (int i = 0; i < 125; ++i) {
        AddSquare(0, 0, 64, depth(random), 0);
    }
    for (int frame = 0; frame < 2; ++frame) {
        RenderVectorFrame();
        std::set<const VectorFace*> faces;
        for (int16_t i = 0; i < VectorFaceCount; ++i) {
            faces.insert(VectorFaceOrder[i].face);
            EXPECT_EQ(VectorFaceOrder[i].depth,
                      VectorPoints[VectorFaceOrder[i].face->vertex[0]].z - CameraPosZ);
            if (i > 0) {
                EXPECT_LE(VectorFaceOrder[i - 1].depth, VectorFaceOrder[i].depth) << i;
            }
        }
        EXPECT_EQ(faces.size(), 125U);
        CameraPosZ = -1000; // every depth grows alike
    }
}

// The order of faces of equal depth is what a quicksort with the middle entry as pivot
// (Hoare's partition) leaves, starting from the previous frame's order; a stable sort or
// another pivot would paint coinciding faces in another order.
TEST_F(PipelineTest, FacesOfEqualDepthLeaveTheQuicksortOrderFrameAfterFrame) {
    struct Entry {
        int32_t depth;
        const VectorFace* face;
    };
    struct Quicksort {
        static void Sort(std::vector<Entry>& order, int lo, int hi) {
            int i = lo;
            int j = hi;
            const int32_t pivot = order[static_cast<size_t>((lo + hi) / 2)].depth;
            do {
                while (order[static_cast<size_t>(i)].depth < pivot) {
                    ++i;
                }
                while (order[static_cast<size_t>(j)].depth > pivot) {
                    --j;
                }
                if (i <= j) {
                    std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(j)]);
                    ++i;
                    --j;
                }
            } while (i <= j);
            if (lo < j) {
                Sort(order, lo, j);
            }
            if (i < hi) {
                Sort(order, i, hi);
            }
        }
    };
    std::mt19937 random(11);
    std::uniform_int_distribution<int32_t> depth(0, 5);
    for (int i = 0; i < 125; ++i) { // four points each: 500 points
        AddSquare(0, 0, 64, 3000 + 1000 * depth(random), 0);
    }
    std::vector<Entry> expected;
    for (int16_t i = 0; i < VectorFaceCount; ++i) {
        expected.push_back(Entry{0, VectorFaceOrder[i].face});
    }
    for (int frame = 0; frame < 3; ++frame) {
        RenderVectorFrame();
        for (Entry& entry : expected) {
            entry.depth = VectorPoints[entry.face->vertex[0]].z - CameraPosZ;
        }
        Quicksort::Sort(expected, 0, static_cast<int>(expected.size()) - 1);
        for (int16_t i = 0; i < VectorFaceCount; ++i) {
            ASSERT_EQ(VectorFaceOrder[i].face, expected[static_cast<size_t>(i)].face)
                << "frame " << frame << ", place " << i;
        }
        // Another distance for the next frame: the same ties, new depths.
        CameraPosZ -= 700;
    }
}

TEST_F(PipelineTest, AverageDepthTruncatesTowardZero) {
    // Depths 2560, 2560, 2560 and 2561: the sum 10241 over 4 is 2560.
    AddSquare(0, 0, 64, 2560, 0, 2561);
    RenderVectorFrame();
    EXPECT_EQ(VectorFaceOrder[0].depth, 2560);
}

TEST_F(PipelineTest, ObjectWithoutFacesDrawsNothing) {
    AddPoint(0, 0, 5000);
    RenderVectorFrame();
    EXPECT_EQ(Pixel(160, 100), kBackground);
    EXPECT_EQ(VectorScreenPoints[0].visible, 1);
}

} // namespace
