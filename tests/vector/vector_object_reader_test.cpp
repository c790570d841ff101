// The text object reader: what a valid file stores, how numbers and lines are read,
// which files are refused, and how the program ends on each failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/program_end.h"
#include "support/mesh_file.h"
#include "vector/vector_blocks.h"
#include "vector/vector_object_reader.h"
#include "vector/vector_pipeline.h"

namespace {

// The lines joined with CR LF, each line ended.
std::vector<uint8_t> Lines(const std::vector<std::string>& lines) {
    // Every line, the last one too, gets CR LF, so the reader always sees a whole last line; CR LF
    // is used because a lone LF ends no line for the reader (see
    // LinesThatAreNotHeadersAreSkipped).
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return {text.begin(), text.end()};
}

// Raw text with no line ends added, for cases that need a lone LF, no final line end, or a NUL
// byte.
std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// The example square: four points and one face on them.
std::vector<std::string> SquareLines() {
    // Each point is a header followed by its x, y and z lines; the face is the header, its vertex
    // count, the point indexes and then the texture header and number. Coordinates are whole
    // units, stored by the reader as 512 steps each, so -1 becomes -512.
    return {"[POINT]", "-1", "-1", "0", "[POINT]", "1",  "-1",        "0",
            "[POINT]", "1",  "1",  "0", "[POINT]", "-1", "1",         "0",
            "[FACE]",  "4",  "0",  "1", "2",       "3",  "[TEXTURE]", "0"};
}

// A face block on the given points with the given texture.
std::vector<std::string> FaceLines(const std::vector<std::string>& vertices,
                                   const std::string& texture = "0") {
    // The count line is taken from the vertices given, so it always matches them; refused cases
    // vary the vertices or the texture, not this count.
    std::vector<std::string> lines{"[FACE]", std::to_string(vertices.size())};
    lines.insert(lines.end(), vertices.begin(), vertices.end());
    lines.push_back("[TEXTURE]");
    lines.push_back(texture);
    return lines;
}

// Point i lies at (i, 0, 0), so after loading point i has x equal to i * 512, which is what
// IntegersKeepTheirLow16Bits checks for point 2.
std::vector<std::string> PointLines(int count) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        lines.insert(lines.end(), {"[POINT]", std::to_string(i), "0", "0"});
    }
    return lines;
}

// The first list is taken by value so it can be appended to and returned without changing the
// caller's list.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Runs the loader on a file and returns the exit code it ended the program with (-1:
// it returned) and what it printed.
struct Ending {
    // Stays -1 when no ProgramEnd reaches the catch below.
    int exitCode = -1;
    std::string output;
};

Ending LoadFile(const std::string& path) {
    Ending ending;
    // Output is captured before the call so that a message printed just before the program ends is
    // kept; GetCapturedStdout runs on both the return and the ProgramEnd path.
    testing::internal::CaptureStdout();
    try {
        LoadVectorObjectFrom(path.c_str());
    } catch (const ProgramEnd& end) {
        // Ending the program shows up here as a thrown ProgramEnd that carries the exit code.
        ending.exitCode = end.exitCode;
    }
    ending.output = testing::internal::GetCapturedStdout();
    return ending;
}

TEST(VectorObjectReader, ExampleSquareLoads) {
    const VectorReadResult result = ReadVectorObject(Lines(SquareLines()));
    ASSERT_EQ(result.status, VectorReadStatus::kLoaded) << result.problem;
    ASSERT_EQ(VectorPointCount, 4);
    ASSERT_EQ(VectorFaceCount, 1);
    // 1 unit is 512 fixed steps, so the corners (-1,-1), (1,-1), (1,1) and (-1,1) become plus or
    // minus 512.
    const Vector3 expected[4] = {{-512, -512, 0}, {512, -512, 0}, {512, 512, 0}, {-512, 512, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(VectorPoints[i].x, expected[i].x) << i;
        EXPECT_EQ(VectorPoints[i].y, expected[i].y) << i;
        EXPECT_EQ(VectorPoints[i].z, expected[i].z) << i;
    }
    const VectorFace& face = *VectorFaces[0];
    EXPECT_EQ(face.count, 4);
    EXPECT_EQ(face.texture, 0);
    EXPECT_EQ(face.vertex, (std::array<int16_t, 4>{0, 1, 2, 3}));
    // Loading also fills the first entry of the face order with the loaded face.
    EXPECT_EQ(VectorFaceOrder[0].face, VectorFaces[0]);
}

TEST(VectorObjectReader, CoordinateLines) {
    struct Case {
        const char* name;
        std::string text; // the x line (and what follows it) of a point
        // The expected fixed value: the number times 512, rounded. For example, 1.5e1 is 15 and
        // gives 7680, and 0.0009765625 is half of 1/512 and rounds away from zero to 1.
        Fixed x;
    };
    const std::vector<Case> cases = {
        {"whole number", "1\r\n", 512},
        {"quarter rounds exactly", "-0.25\r\n", -128},
        {"rest of the line is ignored", "1.5 word\r\n", 768},
        {"tab and spaces before", " \t 1.5\r\n", 768},
        {"a tab ends the number", "1.5\tword\r\n", 768},
        {"empty lines before the number", "\r\n\r\n2\r\n", 1024},
        {"lone LF and form feed before the number are skipped", "\n\f2\r\n", 1024},
        {"plus sign", "+2\r\n", 1024},
        {"exponent", "1.5e1\r\n", 7680},
        {"negative exponent", "25E-2\r\n", 128},
        {"half of 1/512 rounds away from zero", "0.0009765625\r\n", 1},
        {"minus half of 1/512 rounds away from zero", "-0.0009765625\r\n", -1},
        {"just below half rounds to zero", "0.0009765\r\n", 0},
        {"underflow is zero", "1e-400\r\n", 0},
    };
    for (const Case& c : cases) {
        // The case text is the x line of a single point, followed by y 7 and z 8. Checking y and z
        // shows that whatever the x line holds (trailing words, empty lines before it) does not
        // use up the lines after it.
        const std::string text = "[POINT]\r\n" + c.text + "7\r\n8\r\n";
        const VectorReadResult result = ReadVectorObject(Bytes(text));
        ASSERT_EQ(result.status, VectorReadStatus::kLoaded) << c.name << ": " << result.problem;
        ASSERT_EQ(VectorPointCount, 1) << c.name;
        EXPECT_EQ(VectorPoints[0].x, c.x) << c.name;
        EXPECT_EQ(VectorPoints[0].y, 7 * 512) << c.name;
        EXPECT_EQ(VectorPoints[0].z, 8 * 512) << c.name;
    }
}

// A header counts only when the whole line matches exactly, with no spaces and in the same case.
// Lines that are not headers, including the numbers after an unrecognised header, are passed over,
// and the file still loads.
TEST(VectorObjectReader, LinesThatAreNotHeadersAreSkipped) {
    struct Case {
        const char* name;
        std::string text;
        int16_t points;
        int16_t faces;
    };
    const std::vector<Case> cases = {
        {"leading space", " [POINT]\r\n1\r\n2\r\n3\r\n", 0, 0},
        {"trailing space", "[POINT] \r\n1\r\n2\r\n3\r\n", 0, 0},
        {"lower case", "[point]\r\n1\r\n2\r\n3\r\n", 0, 0},
        {"face in mixed case", "[POINT]\r\n1\r\n2\r\n3\r\n[Face]\r\n3\r\n0\r\n0\r\n0\r\n", 1, 0},
        {"LF alone ends no line", "[POINT]\n1\n2\n3\n", 0, 0},
        {"texture header outside a face", "[TEXTURE]\r\n5\r\n", 0, 0},
        {"comments and empty lines", "; the object\r\n\r\n[POINT]\r\n1\r\n2\r\n3\r\n", 1, 0},
        {"character 26 ends the file", "[POINT]\r\n1\r\n\x1a\r\n[POINT]\r\n1\r\n2\r\n3\r\n", 1, 0},
        {"no line end at the very end", "[POINT]\r\n1\r\n2\r\n3", 1, 0},
        {"nothing at all", "", 0, 0},
    };
    for (const Case& c : cases) {
        // In the mixed-case case, the point is read but "[Face]" and the numbers after it are
        // skipped, which gives 1 point and 0 faces.
        const VectorReadResult result = ReadVectorObject(Bytes(c.text));
        EXPECT_EQ(result.status, VectorReadStatus::kLoaded) << c.name << ": " << result.problem;
        EXPECT_EQ(VectorPointCount, c.points) << c.name;
        EXPECT_EQ(VectorFaceCount, c.faces) << c.name;
    }
}

TEST(VectorObjectReader, IntegersKeepTheirLow16BitsAndFacesMayNameLaterPoints) {
    // 65539 is 3 vertices and 65536 texture 0; the face names points that follow it.
    const auto lines =
        Join({"[FACE]", "65539", "2", "1", "0", "[TEXTURE]", "65536"}, PointLines(3));
    // The face comes before any point, yet it loads. The vertex indexes are therefore checked
    // against the point count of the whole file, not the count read so far.
    const VectorReadResult result = ReadVectorObject(Lines(lines));
    ASSERT_EQ(result.status, VectorReadStatus::kLoaded) << result.problem;
    EXPECT_EQ(VectorFaces[0]->count, 3);
    EXPECT_EQ(VectorFaces[0]->texture, 0);
    EXPECT_EQ(VectorFaces[0]->vertex[0], 2);
    // Point 2 of PointLines lies at x = 2, which is 2 * 512 = 1024.
    EXPECT_EQ(VectorPoints[2].x, 1024);
}

TEST(VectorObjectReader, RefusedFiles) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        VectorReadStatus status;
    };
    // kBadVectorData is for well-formed numbers that break a rule of the object; kInvalidNumber is
    // for text that is not a number of the kind expected.
    const auto bad = VectorReadStatus::kBadVectorData;
    const auto number = VectorReadStatus::kInvalidNumber;
    const auto ok = VectorReadStatus::kLoaded;
    std::vector<std::string> emptyBeforeTexture = SquareLines();
    // An empty line is inserted just before "[TEXTURE]". It is refused there, although empty lines
    // are skipped before coordinates and between blocks.
    emptyBeforeTexture.insert(emptyBeforeTexture.end() - 2, "");
    std::vector<std::string> noTexture = SquareLines();
    // Drops "[TEXTURE]" and its number, so the face ends at the end of the file.
    noTexture.resize(noTexture.size() - 2);
    std::vector<std::string> manyFaces = PointLines(3);
    // 501 faces on three points. 501 is the largest count accepted for faces, and also for points.
    for (int i = 0; i < 501; ++i) {
        manyFaces = Join(manyFaces, FaceLines({"0", "1", "2"}));
    }
    const std::vector<Case> cases = {
        {"empty line before the texture header", Lines(emptyBeforeTexture), bad},
        {"no texture header", Lines(noTexture), bad},
        {"501 points", Lines(PointLines(501)), ok},
        {"502 points", Lines(PointLines(502)), bad},
        {"501 faces", Lines(manyFaces), ok},
        {"502 faces", Lines(Join(manyFaces, FaceLines({"0", "1", "2"}))), bad},
        {"vertex beyond the points", Lines(Join(PointLines(3), FaceLines({"0", "1", "3"}))), bad},
        {"negative vertex", Lines(Join(PointLines(3), FaceLines({"0", "-1", "2"}))), bad},
        {"face without points", Lines(FaceLines({"0", "0", "0"})), bad},
        {"texture 2", Lines(Join(PointLines(3), FaceLines({"0", "1", "2"}, "2"))), bad},
        {"texture -1", Lines(Join(PointLines(3), FaceLines({"0", "1", "2"}, "-1"))), bad},
        {"face of two points", Lines(Join(PointLines(3), FaceLines({"0", "1"}))), bad},
        {"face of five points", Lines(Join(PointLines(5), FaceLines({"0", "1", "2", "3", "4"}))),
         bad},
        {"face of no points", Lines({"[FACE]", "0", "[TEXTURE]", "0"}), bad},
        {"face count 65536 is 0", Lines({"[FACE]", "65536", "[TEXTURE]", "0"}), bad},
        {"coordinate beyond the range", Lines({"[POINT]", "1e30", "0", "0"}), bad},
        {"coordinate far beyond the range", Lines({"[POINT]", "1e999", "0", "0"}), bad},
        {"decimal comma", Lines({"[POINT]", "1,5", "0", "0"}), number},
        {"word", Lines({"[POINT]", "one", "0", "0"}), number},
        {"two points", Lines({"[POINT]", "1.5.5", "0", "0"}), number},
        {"dot without digits", Lines({"[POINT]", "1.", "0", "0"}), number},
        {"bare sign", Lines({"[POINT]", "-", "0", "0"}), number},
        {"infinity", Lines({"[POINT]", "inf", "0", "0"}), number},
        {"fraction in a vertex count", Lines({"[FACE]", "4.0"}), number},
        {"hex vertex", Lines(Join(PointLines(3), FaceLines({"0", "0x1", "2"}))), number},
        // Only a space, a tab or CR ends a number.
        {"a lone LF after the number", Lines({"[POINT]", "3\njunk", "0", "0"}), number},
        {"a form feed after the number", Lines({"[POINT]", "1\f", "0", "0"}), number},
        {"NUL after a vertex count", Bytes(std::string("[FACE]\r\n3\0\r\n", 12)), number},
    };
    for (const Case& c : cases) {
        const VectorReadResult result = ReadVectorObject(c.bytes);
        EXPECT_EQ(result.status, c.status) << c.name << ": " << result.problem;
        // Every refusal gives a non-empty problem and leaves no points or faces behind, even when
        // some blocks before the bad one were read.
        if (c.status != ok) {
            EXPECT_FALSE(result.problem.empty()) << c.name;
            EXPECT_EQ(VectorPointCount, 0) << c.name;
            EXPECT_EQ(VectorFaceCount, 0) << c.name;
        }
    }
}

TEST(VectorObjectReader, EachFailureEndsTheProgramWithItsCode) {
    // A valid file makes the loader return without ending the program, and its face is kept.
    const Ending loaded = LoadFile(WriteTempFile("square.dat", Lines(SquareLines())));
    EXPECT_EQ(loaded.exitCode, -1);
    EXPECT_EQ(VectorFaceCount, 1);

    // A file that cannot be opened ends the program with code 2.
    const Ending missing = LoadFile(::testing::TempDir() + "no-such-object.dat");
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.output, "Runtime error 2\n");

    // Invalid number text ends the program with 106, the same runtime-error form as the other read
    // failures.
    const Ending comma = LoadFile(WriteTempFile("comma.dat", Lines({"[POINT]", "1,5", "0", "0"})));
    EXPECT_EQ(comma.exitCode, 106);
    EXPECT_EQ(comma.output, "Runtime error 106\n");

    // A file that opens but whose read fails (its first page is never mapped) is not an
    // empty object.
    const Ending unreadable = LoadFile("/proc/self/mem");
    EXPECT_EQ(unreadable.exitCode, 100);
    EXPECT_EQ(unreadable.output, "Runtime error 100\n");

    std::vector<std::string> noTexture = SquareLines();
    // Without its texture header the face is bad data. That gives exit code 1 with the reader's
    // own message, not a runtime error.
    noTexture[noTexture.size() - 2] = "[TEXTURE"; // the header misspelt
    const Ending bad = LoadFile(WriteTempFile("bad.dat", Lines(noTexture)));
    // The same code 1 is used for every kBadVectorData refusal.
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.output, "[ERROR]: Bad vector data...\n");
}

} // namespace
