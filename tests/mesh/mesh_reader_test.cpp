// The mesh reader: counts and entries as stored, short files, refused meshes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "mesh/mesh_buffers.h"
#include "mesh/mesh_reader.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/program_end.h"
#include "platform/video.h"
#include "support/mesh_file.h"

namespace {

// The loaded mesh: both counts and the whole of both file buffers.
struct MeshState {
    int16_t vertexCount;
    int16_t faceCount;
    std::vector<MeshVertex> vertices;
    std::vector<MeshFace> faces;
};

// Snapshots both counts and all 1400 entries of each buffer, not just the counted ones. A failed
// load can then be checked for writes anywhere in the buffers. 1400 is the largest count the
// loader accepts; 1401 is refused below.
MeshState CurrentMesh() {
    return {VertexCount, FaceCount, std::vector<MeshVertex>(MeshVertices, MeshVertices + 1400),
            std::vector<MeshFace>(MeshFaces, MeshFaces + 1400)};
}

// Compares raw bytes with memcmp, so any changed entry, even past the counts, makes the meshes
// differ.
bool SameMesh(const MeshState& a, const MeshState& b) {
    return a.vertexCount == b.vertexCount && a.faceCount == b.faceCount &&
           std::memcmp(a.vertices.data(), b.vertices.data(), 1400 * sizeof(MeshVertex)) == 0 &&
           std::memcmp(a.faces.data(), b.faces.data(), 1400 * sizeof(MeshFace)) == 0;
}

// Runs LoadMesh and returns the exit code it ended the program with (-1: it returned).
int LoadMeshExitCode(const std::string& path) {
    // LoadMesh ends the program by throwing ProgramEnd. The catch turns that into its exit code,
    // and -1 marks a normal return.
    try {
        LoadMesh(path.c_str());
    } catch (const ProgramEnd& end) {
        return end.exitCode;
    }
    return -1;
}

class MeshReaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        AllocateMeshBuffers();
        // A recognisable earlier mesh in every element.
        for (int k = 0; k < 1400; ++k) {
            // Each value encodes its index, so leftovers can be predicted. For example, vertex
            // 1399 keeps z = 9000 + 1399 = 10399.
            MeshVertices[k] = {7000 + k, 8000 + k, 9000 + k};
            // Face k holds k+11, k+12, k+13. So face 2 keeps b = 14, face 3 keeps a = 14, and face
            // 1399 keeps c = 1412.
            MeshFaces[k] = {k + 11, k + 12, k + 13};
        }
        // Counts of 1400 show whether a failed load ever stored a new count.
        VertexCount = 1400;
        FaceCount = 1400;
    }
    void TearDown() override { ReleaseMeshBuffers(); }
};

TEST_F(MeshReaderTest, StoresCountsAndSignExtendedEntries) {
    MeshFileBuilder file = MeshFileBuilder::Mesh({{-1, 2, -32768}, {32767, 0, 5}, {10, -20, 30}},
                                                 {{1, 2, 3}, {3, 2, 1}});
    file.Number(99).Number(-5); // trailing bytes are ignored
    const std::string path = WriteTempFile("stored.dat", file.bytes);
    ASSERT_EQ(LoadMeshExitCode(path), -1);

    EXPECT_EQ(VertexCount, 3);
    EXPECT_EQ(FaceCount, 2);
    EXPECT_EQ(MeshVertices[0].x, -1); // FF FF
    EXPECT_EQ(MeshVertices[0].y, 2);
    // -32768 is the smallest 16-bit value, so the entry must be sign-extended, not read as 32768.
    EXPECT_EQ(MeshVertices[0].z, -32768);
    EXPECT_EQ(MeshVertices[1].x, 32767);
    EXPECT_EQ(MeshVertices[2].y, -20);
    EXPECT_EQ(MeshFaces[0].a, 1);
    EXPECT_EQ(MeshFaces[1].a, 3);
    EXPECT_EQ(MeshFaces[1].c, 1);
    // The earlier mesh stays beyond the new counts.
    EXPECT_EQ(MeshVertices[3].x, 7003);
    EXPECT_EQ(MeshVertices[1399].z, 10399);
    EXPECT_EQ(MeshFaces[2].a, 13);
    EXPECT_EQ(MeshFaces[1399].c, 1412);
}

TEST_F(MeshReaderTest, FullSizedMeshAndMeshWithoutFacesLoad) {
    std::vector<std::array<int32_t, 3>> vertices(1400, {1, 2, 3});
    std::vector<std::array<int32_t, 3>> faces(1400, {1, 700, 1400});
    // 1400 vertices and 1400 faces both fit; 1401 of either is refused in a later test.
    ASSERT_EQ(ReadMesh(MeshFileBuilder::Mesh(vertices, faces).bytes), 0);
    EXPECT_EQ(VertexCount, 1400);
    EXPECT_EQ(FaceCount, 1400);
    EXPECT_EQ(MeshFaces[1399].b, 700);

    ASSERT_EQ(ReadMesh(MeshFileBuilder::Mesh({{4, 5, 6}}, {}).bytes), 0);
    EXPECT_EQ(VertexCount, 1);
    EXPECT_EQ(FaceCount, 0);
    EXPECT_EQ(MeshVertices[0].z, 6);
}

TEST_F(MeshReaderTest, FileEndingInsideTheFaceListStoresWhatCameBefore) {
    MeshFileBuilder file = MeshFileBuilder::Mesh({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {});
    file.bytes.resize(file.bytes.size() - 2);                 // drop the face count
    // The face count says 4, but only two triples and one number follow. Reading therefore breaks
    // at the second number of face 3.
    file.Number(4).Triple(1, 2, 3).Triple(3, 1, 2).Number(2); // two faces and one number
    const std::string path = WriteTempFile("short.dat", file.bytes);
    ASSERT_EQ(LoadMeshExitCode(path), RunTime::kReadPastEnd);

    EXPECT_EQ(VertexCount, 3);
    // The face count of 4 is already stored even though only two and a half faces arrived.
    EXPECT_EQ(FaceCount, 4);
    EXPECT_EQ(MeshVertices[2].z, 9);
    EXPECT_EQ(MeshFaces[1].a, 3);
    EXPECT_EQ(MeshFaces[1].c, 2);
    EXPECT_EQ(MeshFaces[2].a, 2);  // the number read before the break
    EXPECT_EQ(MeshFaces[2].b, 14); // never read: the earlier mesh's value
    EXPECT_EQ(MeshFaces[3].a, 14);
}

TEST_F(MeshReaderTest, ShortFilesEndWithReadPastEnd) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int16_t vertexCount; // the count stored before the break
    };
    const Case cases[] = {
        {"empty file", {}, 1400},
        {"one byte of the vertex count", {0x02}, 1400},
        {"inside the vertex list", MeshFileBuilder{}.Number(2).Triple(1, 2, 3).Number(4).bytes, 2},
        {"no face count", MeshFileBuilder{}.Number(1).Triple(1, 2, 3).bytes, 1},
    };
    for (const Case& c : cases) {
        // Restores the recognisable mesh for each case, because the previous case may have stored
        // a vertex count.
        SetUp();
        EXPECT_EQ(LoadMeshExitCode(WriteTempFile("short2.dat", c.bytes)), 100) << c.name;
        EXPECT_EQ(VertexCount, c.vertexCount) << c.name;
        EXPECT_EQ(FaceCount, 1400) << c.name;
        TearDown();
    }
}

TEST_F(MeshReaderTest, MissingFileEndsWithFileNotFound) {
    const MeshState before = CurrentMesh();
    // A missing file exits with 2 and leaves counts and buffers unchanged.
    EXPECT_EQ(LoadMeshExitCode(::testing::TempDir() + "no-such-mesh.dat"), 2);
    EXPECT_TRUE(SameMesh(before, CurrentMesh()));
}

TEST_F(MeshReaderTest, MeshBeyondTheBuffersIsRefusedBeforeAnythingIsStored) {
    const std::vector<std::array<int32_t, 3>> twoVertices{{1, 2, 3}, {4, 5, 6}};
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // One more entry than the buffers hold.
    std::vector<std::array<int32_t, 3>> tooManyVertices(1401, {1, 1, 1});
    std::vector<std::array<int32_t, 3>> tooManyFaces(1401, {1, 2, 1});
    const Case cases[] = {
        {"no vertices", MeshFileBuilder::Mesh({}, {}).bytes},
        {"negative vertex count", MeshFileBuilder{}.Number(-1).Number(0).bytes},
        {"vertex count 1401", MeshFileBuilder::Mesh(tooManyVertices, {}).bytes},
        {"vertex count 1401, file cut short", MeshFileBuilder{}.Number(1401).bytes},
        {"negative face count", MeshFileBuilder{}.Number(1).Triple(1, 2, 3).Number(-1).bytes},
        {"face count 1401", MeshFileBuilder::Mesh(twoVertices, tooManyFaces).bytes},
        {"vertex number 0", MeshFileBuilder::Mesh(twoVertices, {{1, 2, 1}, {1, 0, 2}}).bytes},
        {"vertex number above the count", MeshFileBuilder::Mesh(twoVertices, {{1, 2, 3}}).bytes},
        {"vertex number FF FF", MeshFileBuilder::Mesh(twoVertices, {{-1, 1, 2}}).bytes},
        {"bad number in a face cut short", MeshFileBuilder{}
                                               .Number(2)
                                               .Triple(1, 2, 3)
                                               .Triple(4, 5, 6)
                                               .Number(3)
                                               .Triple(1, 2, 1)
                                               .Number(1)
                                               .Number(9)
                                               .bytes},
    };
    for (const Case& c : cases) {
        // Nothing is stored on refusal, so the fixture's mesh carries over from case to case
        // without a new SetUp.
        const MeshState before = CurrentMesh();
        // Code 201 wins even where the file is also cut short. With "vertex count 1401", only the
        // count is present. With the last case, the face (1, 9, ...) breaks off but 9 already
        // exceeds the two vertices. So the limits are checked before a short read is reported.
        EXPECT_EQ(LoadMeshExitCode(WriteTempFile("refused.dat", c.bytes)), 201) << c.name;
        EXPECT_TRUE(SameMesh(before, CurrentMesh())) << c.name;
    }
}

TEST_F(MeshReaderTest, FailureReportsTheErrorInTextMode) {
    PlatformOptions options;
    options.headless = true;
    // A headless platform put in graphics mode, to see the failure return to text mode before
    // printing.
    StartPlatform(options);
    SetVideoMode(kGraphicsMode);
    // A vertex count of 0 is refused like the "no vertices" case.
    const std::string path = WriteTempFile("refused2.dat", MeshFileBuilder{}.Number(0).bytes);
    ::testing::internal::CaptureStdout();
    const int exitCode = LoadMeshExitCode(path);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    // Read before StopPlatform, while the mode still reflects what the failure left.
    const uint16_t mode = VideoMode();
    StopPlatform();
    EXPECT_EQ(exitCode, 201);
    EXPECT_EQ(printed, "Runtime error 201\n");
    EXPECT_EQ(mode, kTextMode);
}

TEST(MeshScan, ReportsExtentsAndBrokenLimits) {
    const auto bytes =
        MeshFileBuilder::Mesh({{-5, 2, 3}, {4, -7, 30}, {0, 9, -1}}, {{1, 2, 3}, {4, 1, 0}}).bytes;
    const MeshFileFacts facts = ScanMesh(bytes);
    EXPECT_TRUE(facts.complete);
    EXPECT_EQ(facts.bytesUsed, bytes.size());
    EXPECT_EQ(facts.minimum.x, -5);
    EXPECT_EQ(facts.minimum.y, -7);
    EXPECT_EQ(facts.minimum.z, -1);
    EXPECT_EQ(facts.maximum.x, 4);
    EXPECT_EQ(facts.maximum.y, 9);
    EXPECT_EQ(facts.maximum.z, 30);
    // The numbers 4 and 0 both fall outside 1..3, which gives two bad numbers. Both are in face 2,
    // so faces are numbered from 1.
    EXPECT_EQ(facts.badVertexNumbers, 2);
    EXPECT_EQ(facts.firstBadFace, 2);
    EXPECT_TRUE(MeshBreaksLimits(facts));
}

} // namespace
