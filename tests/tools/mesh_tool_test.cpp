// The mesh tool and the rules its files must keep: the shipped meshes and the hall are
// exactly what the tool builds, they pass their checks, and the checks catch a mesh
// turned inside out, a mesh with a hole, and a hall with a missing wall.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "content_rules.h"
#include "flight_object.h"
#include "meshes.h"

namespace {

// An asset that cannot be opened reads as an empty vector, which never equals an encoded mesh.
std::vector<uint8_t> ReadAsset(const char* name) {
    std::ifstream file(std::string(INTRO_SOURCE_DIR) + "/assets/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Joins the problems with "; " for the failure message.
std::string Problems(const Verdict& verdict) {
    std::string all;
    for (const std::string& problem : verdict.problems) {
        all += problem + "; ";
    }
    return all;
}

TEST(MeshTool, ShippedFilesAreExactlyWhatTheToolBuilds) {
    // Exact byte equality, so any change to a mesh generator also needs the shipped asset rebuilt,
    // or this test fails.
    EXPECT_TRUE(ReadAsset("obj1.dat") == EncodeMesh(MakeKnotMesh()));
    EXPECT_TRUE(ReadAsset("obj2.dat") == EncodeMesh(MakeGemMesh()));
    const std::string hall = EncodeFlightObject(MakeFlightObject());
    const std::vector<uint8_t> shipped = ReadAsset("obj3.dat");
    // Compared as strings, so a mismatch prints both texts.
    EXPECT_EQ(std::string(shipped.begin(), shipped.end()), hall);
}

TEST(MeshTool, MeshesKeepTheirLimitsAndPassTheirChecks) {
    const TriangleMesh knot = MakeKnotMesh();
    // The knot must have between 600 and 1400 faces.
    EXPECT_GE(knot.faces.size(), 600u);
    EXPECT_LE(knot.faces.size(), 1400u);
    EXPECT_LE(knot.vertices.size(), 1400u);
    const TriangleMesh gem = MakeGemMesh();
    EXPECT_LE(gem.faces.size(), 1400u);
    // Each mesh is checked under the name it ships as, since CheckMesh is given the file name.
    for (const auto& [name, mesh] : {std::pair{"obj1.dat", knot}, std::pair{"obj2.dat", gem}}) {
        const Verdict verdict = CheckMesh(name, EncodeMesh(mesh));
        EXPECT_TRUE(verdict.Passed()) << name << ": " << Problems(verdict);
    }
}

TEST(MeshTool, ChecksCatchAnInsideOutMeshAndAHole) {
    TriangleMesh inverted = MakeGemMesh();
    for (auto& face : inverted.faces) {
        // Swapping the second and third vertex of every face reverses each face's winding. The
        // surface stays closed, but volume6 turns negative and screen winding errors appear.
        std::swap(face[1], face[2]);
    }
    const MeshShape turned = AnalyseMesh(EncodeMesh(inverted), 3700);
    EXPECT_TRUE(turned.closed);
    EXPECT_LT(turned.volume6, 0);
    EXPECT_GT(turned.screenWindingErrors, 0);
    EXPECT_FALSE(CheckMesh("obj2.dat", EncodeMesh(inverted)).Passed());

    TriangleMesh holed = MakeKnotMesh();
    // Dropping the last face leaves a hole, so the surface is no longer closed.
    holed.faces.pop_back();
    EXPECT_FALSE(AnalyseMesh(EncodeMesh(holed), 900).closed);
    EXPECT_FALSE(CheckMesh("obj1.dat", EncodeMesh(holed)).Passed());
}

TEST(MeshTool, HallCoversEveryFrameOfTheFlight) {
    const std::string text = EncodeFlightObject(MakeFlightObject());
    const ObjectText hall = ReadObjectText(text);
    ASSERT_TRUE(hall.error.empty()) << hall.error;
    // At most 501 points and 501 faces.
    EXPECT_LE(hall.points.size(), 501u);
    EXPECT_LE(hall.faces.size(), 501u);
    const FlightCover cover = MeasureFlightCover(hall);
    // The cover is measured over 503 flight frames. It must show no gaps and no long edges in any
    // of them.
    EXPECT_EQ(cover.frames, 503);
    EXPECT_EQ(cover.framesWithGaps, 0);
    EXPECT_EQ(cover.longEdges, 0);
    const Verdict verdict =
        CheckObject(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    EXPECT_TRUE(verdict.Passed()) << Problems(verdict);
}

TEST(MeshTool, CoverCheckSeesAMissingWall) {
    FlightObject hall = MakeFlightObject();
    // The far wall (z max) is built first: 8 x 5 tiles.
    hall.faces.erase(hall.faces.begin(), hall.faces.begin() + 40);
    const ObjectText open = ReadObjectText(EncodeFlightObject(hall));
    const FlightCover cover = MeasureFlightCover(open);
    EXPECT_GT(cover.framesWithGaps, 0);
}

TEST(MeshTool, ObjectTextReadsLikeTheIntroReadsIt) {
    struct Case {
        const char* name;
        std::string text;
        size_t points;
        size_t faces;
        bool valid;
    };
    // Lines end in CRLF. Each [POINT] is followed by three coordinates. The [FACE] is a count of 4
    // followed by vertex numbers from 0 to 3, and [TEXTURE] is followed by 0.
    const std::string square = "[POINT]\r\n-1\r\n-1\r\n0\r\n[POINT]\r\n1\r\n-1\r\n0\r\n"
                               "[POINT]\r\n1\r\n1\r\n0\r\n[POINT]\r\n-1\r\n1\r\n0\r\n"
                               "[FACE]\r\n4\r\n0\r\n1\r\n2\r\n3\r\n[TEXTURE]\r\n0\r\n";
    // A header with a leading space is not a header, so its numbers are skipped. An empty line
    // before [TEXTURE] and a comma in a number are errors. An empty line after [POINT] is passed
    // over, and the leading number of "1.5 words" is read. Character 26 ends reading, so the point
    // after it is ignored.
    const Case cases[] = {
        {"square", square, 4, 1, true},
        {"header with a space is skipped", " [POINT]\r\n1\r\n2\r\n3\r\n", 0, 0, true},
        {"empty line before the texture header",
         "[FACE]\r\n3\r\n0\r\n1\r\n2\r\n\r\n[TEXTURE]\r\n0\r\n", 0, 0, false},
        {"comma in a number", "[POINT]\r\n1,5\r\n0\r\n0\r\n", 1, 0, false},
        {"number after an empty line", "[POINT]\r\n\r\n1.5 words\r\n2\r\n3\r\n", 1, 0, true},
        {"character 26 ends the file", square + "\x1a[POINT]\r\n1\r\n1\r\n1\r\n", 4, 1, true},
    };
    for (const Case& c : cases) {
        const ObjectText object = ReadObjectText(c.text);
        EXPECT_EQ(object.error.empty(), c.valid) << c.name;
        EXPECT_EQ(object.points.size(), c.points) << c.name;
        EXPECT_EQ(object.faces.size(), c.faces) << c.name;
    }
    // Coordinates are scaled by 512: 1.5 gives 768 and -0.25 gives -128. 1/1024 gives 0.5, which
    // becomes 1 rather than being truncated to 0. The word after 1.5 is ignored.
    const ObjectText halves = ReadObjectText("[POINT]\r\n1.5 x\r\n-0.25\r\n0.0009765625\r\n");
    ASSERT_EQ(halves.points.size(), 1u);
    EXPECT_EQ(halves.points[0].x, 768);
    EXPECT_EQ(halves.points[0].y, -128);
    EXPECT_EQ(halves.points[0].z, 1);
}

} // namespace
