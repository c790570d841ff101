// Face order: the Hoare sort with its tie order, the facing test with its 16-bit wraps,
// and the per-frame pipeline that builds the keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "maths/startup_tables.h"
#include "mesh/env_map.h"
#include "mesh/face_order.h"
#include "mesh/vertex_transform.h"
#include "support/random_mesh.h"

namespace {

// The sorting scheme written the plain recursive way, to hold the stack version to it.
void ReferenceSort(std::vector<FaceOrderEntry>& e, int lo, int hi) {
    if (lo == hi) {
        return;
    }
    const int32_t pivot = e[lo].key;
    int i = lo;
    int j = hi;
    do {
        while (i <= hi && e[i].key > pivot) {
            ++i;
        }
        while (j >= lo && e[j].key < pivot) {
            --j;
        }
        if (i <= j) {
            std::swap(e[i], e[j]);
            ++i;
            --j;
        }
    } while (i <= j);
    if (i < hi) {
        ReferenceSort(e, i, hi);
    }
    if (j > lo) {
        ReferenceSort(e, lo, j);
    }
}

std::vector<FaceOrderEntry> Entries(const std::vector<int32_t>& keys) {
    std::vector<FaceOrderEntry> entries;
    for (size_t k = 0; k < keys.size(); ++k) {
        entries.push_back({static_cast<uint16_t>(k + 1), keys[k]});
    }
    return entries;
}

std::vector<uint16_t> FaceNumbers(const std::vector<FaceOrderEntry>& entries) {
    std::vector<uint16_t> faces;
    for (const FaceOrderEntry& e : entries) {
        faces.push_back(e.face);
    }
    return faces;
}

std::vector<FaceOrderEntry> Sorted(std::vector<FaceOrderEntry> entries) {
    SortFaces(entries.data(), 0, static_cast<int16_t>(entries.size() - 1));
    return entries;
}

TEST(SortFaces, EmptyAndSingleRangesChangeNothing) {
    std::vector<FaceOrderEntry> entries = Entries({3, 9});
    SortFaces(entries.data(), 0, -1);
    SortFaces(entries.data(), 1, 1);
    EXPECT_EQ(FaceNumbers(entries), (std::vector<uint16_t>{1, 2}));
}

TEST(SortFaces, EqualKeysEndInTheSchemesPermutation) {
    // Two equal keys are exchanged; five are exchanged pairwise from both ends and then
    // each half again.
    EXPECT_EQ(FaceNumbers(Sorted(Entries({5, 5}))), (std::vector<uint16_t>{2, 1}));
    EXPECT_EQ(FaceNumbers(Sorted(Entries({7, 7, 7, 7, 7}))),
              (std::vector<uint16_t>{4, 5, 3, 1, 2}));
    EXPECT_EQ(FaceNumbers(Sorted(Entries({1, 8, 8, 3}))), (std::vector<uint16_t>{2, 3, 4, 1}));
}

TEST(SortFaces, FullBufferOfSortedKeysDoesNotOverflow) {
    std::vector<int32_t> descending(1400);
    std::vector<int32_t> ascending(1400);
    for (int k = 0; k < 1400; ++k) {
        descending[k] = 5000 - k;
        ascending[k] = k - 700;
    }
    const auto fromDescending = Sorted(Entries(descending));
    EXPECT_EQ(fromDescending, Entries(descending)); // each level splits off one entry
    const auto fromAscending = Sorted(Entries(ascending));
    EXPECT_EQ(fromAscending.front().face, 1400);
    EXPECT_EQ(fromAscending.back().face, 1);
    std::vector<int32_t> equal(1400, -3);
    auto reference = Entries(equal);
    ReferenceSort(reference, 0, 1399);
    EXPECT_EQ(Sorted(Entries(equal)), reference);
}

TEST(SortFaces, MatchesTheRecursiveSchemeOnEveryShortPatternOfTies) {
    // Every run of 2 to 7 keys drawn from three values, sorted as a whole and as the tail
    // of a longer buffer: each way two or three entries can tie, and every place where
    // the scans can meet or cross, with the range starting at 0 and further in.
    for (int count = 2; count <= 7; ++count) {
        int patterns = 1;
        for (int k = 0; k < count; ++k) {
            patterns *= 3;
        }
        for (int pattern = 0; pattern < patterns; ++pattern) {
            std::vector<int32_t> keys;
            for (int k = 0, rest = pattern; k < count; ++k, rest /= 3) {
                keys.push_back(rest % 3 - 1);
            }
            auto reference = Entries(keys);
            ReferenceSort(reference, 0, count - 1);
            ASSERT_EQ(Sorted(Entries(keys)), reference) << count << " keys, pattern " << pattern;

            std::vector<int32_t> padded(3, 9);
            padded.insert(padded.end(), keys.begin(), keys.end());
            auto tailReference = Entries(padded);
            ReferenceSort(tailReference, 3, count + 2);
            auto tail = Entries(padded);
            SortFaces(tail.data(), 3, static_cast<int16_t>(count + 2));
            ASSERT_EQ(tail, tailReference) << count << " keys from 3, pattern " << pattern;
        }
    }
}

TEST(SortFaces, MatchesTheRecursiveSchemeOnRandomKeys) {
    std::mt19937 random(1400);
    for (int round = 0; round < 300; ++round) {
        const int count = std::uniform_int_distribution<int>(1, 1400)(random);
        // Narrow key ranges make many ties; wide ones reach the 32-bit ends.
        const int32_t spread = round % 3 == 0 ? 4 : round % 3 == 1 ? 1000 : INT32_MAX;
        std::uniform_int_distribution<int32_t> key(-spread, spread);
        std::vector<int32_t> keys(static_cast<size_t>(count));
        std::generate(keys.begin(), keys.end(), [&] { return key(random); });
        auto reference = Entries(keys);
        ReferenceSort(reference, 0, count - 1);
        const auto sorted = Sorted(Entries(keys));
        ASSERT_EQ(sorted, reference) << "round " << round << ", " << count << " faces";
        ASSERT_TRUE(std::is_sorted(sorted.begin(), sorted.end(),
                                   [](const auto& a, const auto& b) { return a.key > b.key; }));
    }
}

TEST(FaceWinding, SignOfTheScreenCrossProductIn16Bits) {
    struct Case {
        const char* name;
        int16_t x1, y1, x2, y2, x3, y3;
        int16_t winding;
    };
    const Case cases[] = {
        {"anticlockwise on the screen: drawn", 0, 0, 0, 10, 10, 0, -100},
        {"clockwise: skipped", 0, 0, 10, 0, 0, 10, 100},
        {"edge-on", 0, 0, 5, 5, 10, 10, 0},
        {"one point", 3, 3, 3, 3, 3, 3, 0},
        {"product wraps: a large drawn face turns positive", 0, 0, 0, 200, 200, 0, 25536},
        {"final difference wraps", 0, 0, 200, -100, 200, 100, -25536},
        {"differences wrap", -32768, 0, 32767, 1, -32768, 1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FaceWinding(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3), c.winding) << c.name;
    }
}

class TransformMeshTest : public ::testing::Test {
  protected:
    void SetUp() override {
        BuildAsinTables();
        BuildSinCosTables();
        AllocateMeshBuffers();
        AngleX = AngleY = AngleZ = 0;
        CentreX = 160;
        CentreY = 100;
        ViewDistance = 900;
    }
    void TearDown() override {
        ReleaseMeshBuffers();
        ReleaseSinCosTables();
    }
};

TEST_F(TransformMeshTest, SortsFacesFarToNearBySummedViewDepth) {
    const MeshVertex vertices[] = {{0, 0, 10},  {100, 0, 10},  {0, 100, 10},
                                   {0, 0, -50}, {100, 0, -50}, {0, 100, 300}};
    std::copy(std::begin(vertices), std::end(vertices), MeshVertices);
    VertexCount = 6;
    MeshFaces[0] = {1, 2, 3}; // key 30
    MeshFaces[1] = {4, 5, 1}; // key -90
    MeshFaces[2] = {6, 1, 2}; // key 320
    FaceCount = 3;
    TransformMesh(80);
    EXPECT_EQ(FaceOrder[0], (FaceOrderEntry{3, 320}));
    EXPECT_EQ(FaceOrder[1], (FaceOrderEntry{1, 30}));
    EXPECT_EQ(FaceOrder[2], (FaceOrderEntry{2, -90}));
    // Screen position: 256 x 100 / 910 = 28 right of the centre.
    EXPECT_EQ(ViewVertices[1], (MeshVertex{188, 100, 10}));

    const SortedFace nearest = FaceAtPosition(3);
    EXPECT_EQ(nearest.vertex[0], 4);
    EXPECT_EQ(nearest.x[1], 160 + 256 * 100 / 850);
    EXPECT_EQ(nearest.y[2], 100);
    // Corners (160,100), (188,100), (160,128) run clockwise on the screen.
    EXPECT_FALSE(FaceAtPosition(2).FacesViewer());
}

TEST_F(TransformMeshTest, FacingOfEveryFaceIsTheWindingOfItsCorners) {
    // Random meshes turned every way, some far enough off the screen for the 16-bit
    // differences to wrap: the facing worked out with the keys is the facing test's.
    std::mt19937 random(1404);
    for (int round = 0; round < 40; ++round) {
        fixture::FillRandomMesh(random, 200, 300, round % 2 == 0 ? 300 : 8000);
        std::uniform_int_distribution<int> angle(0, 1023);
        AngleX = static_cast<int16_t>(angle(random));
        AngleY = static_cast<int16_t>(angle(random));
        TransformMesh(80);
        int facing = 0;
        for (int32_t position = 1; position <= FaceCount; ++position) {
            const bool expected = FaceAtPosition(position).FacesViewer();
            ASSERT_EQ(FaceTurnedToViewer[FaceOrder[position - 1].face], expected)
                << "round " << round << ", position " << position;
            facing += expected ? 1 : 0;
        }
        EXPECT_GT(facing, 0);
        EXPECT_LT(facing, FaceCount);
    }
}

TEST_F(TransformMeshTest, WithoutFacesTheOrderIsLeftAlone) {
    MeshVertices[0] = {1, 2, 3};
    VertexCount = 1;
    FaceCount = 0;
    FaceOrder[0] = {77, 5};
    TransformMesh(48);
    EXPECT_EQ(FaceOrder[0], (FaceOrderEntry{77, 5}));
}

} // namespace
