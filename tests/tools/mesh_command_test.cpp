// introtool mesh: counts, extents, the limits a file breaks and what the loader would do;
// mesh and object on a file that cannot be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "support/fixture_songs.h"
#include "support/mesh_file.h"
#include "support/run_program.h"

namespace {

using fixture::Lines;
using fixture::RunProgram;

// Writes the bytes to mesh.dat in the folder, replacing any earlier content, and runs introtool
// mesh on it with the folder as its working folder.
fixture::ProgramRun Inspect(const fixture::TempDir& dir, const std::vector<uint8_t>& bytes) {
    const std::string path = dir.File("mesh.dat");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return RunProgram(INTROTOOL_EXE, {"mesh", path}, dir.Path());
}

// Only whole-line matches count, not substrings.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(MeshCommand, DescribesAMeshWithinTheLimits) {
    fixture::TempDir dir;
    // Three vertices and one face. Face vertex numbers run from 1, as the limit messages below
    // show.
    auto file = MeshFileBuilder::Mesh({{-5, 2, 3}, {4, -7, 30}, {0, 9, -1}}, {{1, 2, 3}});
    // The extra number after the faces is reported as 2 ignored bytes. The 28 used bytes are
    // consistent with 2-byte numbers: 2 (vertex count) + 3 x 6 (vertices) + 2 (face count) + 1 x 6
    // (face).
    file.Number(7);
    const fixture::ProgramRun run = Inspect(dir, file.bytes);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto lines = Lines(run.out);
    EXPECT_TRUE(Has(lines, "vertices: 3 (3 complete entries)")) << run.out;
    // Each axis reports the smallest and largest of its three values, for example x from -5, 4 and
    // 0 gives -5..4.
    EXPECT_TRUE(Has(lines, "extents: x -5..4, y -7..9, z -1..30")) << run.out;
    EXPECT_TRUE(Has(lines, "faces: 1 (1 complete entries)")) << run.out;
    EXPECT_TRUE(Has(lines, "bytes used: 28, ignored after the faces: 2")) << run.out;
    EXPECT_TRUE(Has(lines, "limits: all kept")) << run.out;
    EXPECT_TRUE(Has(lines, "the intro: loads")) << run.out;
}

TEST(MeshCommand, NamesEveryBrokenLimit) {
    fixture::TempDir dir;
    // 1401 vertices is one more than the 1400 limit.
    auto file = MeshFileBuilder{}.Number(1401);
    for (int k = 0; k < 1401; ++k) {
        file.Triple(k, 0, 0);
    }
    // Two faces are promised. Face 1 is (1, 2, 1402), and 1402 is past the vertex count. Face 2
    // gets only the number 0 before the file ends, and 0 is also out of range, which gives two bad
    // numbers and a short file.
    file.Number(2).Triple(1, 2, 1402).Number(0);
    const fixture::ProgramRun run = Inspect(dir, file.bytes);
    // Broken limits give exit code 1, while a file that cannot be read gives 2.
    EXPECT_EQ(run.exitCode, 1);
    const auto lines = Lines(run.out);
    EXPECT_TRUE(Has(lines, "limit broken: vertex count 1401 outside 1 to 1400")) << run.out;
    EXPECT_TRUE(Has(lines, "limit broken: 2 vertex numbers outside 1 to the vertex count, the "
                           "first in face 1"))
        << run.out;
    EXPECT_TRUE(Has(lines, "limit broken: the file ends before everything its counts promise"))
        << run.out;
    EXPECT_TRUE(Has(lines, "the intro: refused: run-time error 201")) << run.out;
}

} // namespace

TEST(InspectCommands, AFileThatCannotBeReadIsOneLineAndExitCode2) {
    // mesh and object read their file whole: a file that is not there, a folder and a
    // special file whose reads fail part of the way.
    fixture::TempDir dir;
    // Each case pairs a path with the system error text expected for it: a missing file, a folder,
    // and a special file.
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {dir.File("missing.dat"), "No such file or directory"},
        {dir.Path(), "Is a directory"},
        {"/proc/self/mem", "Input/output error"},
    };
    for (const char* command : {"mesh", "object"}) {
        for (const auto& c : cases) {
            // Both subcommands get the same three paths and must fail in the same way.
            const fixture::ProgramRun run =
                RunProgram(INTROTOOL_EXE, {command, c.path}, dir.Path());
            EXPECT_EQ(run.exitCode, 2) << command << " " << c.path;
            // The whole of standard error is checked: the tool name, the path, then the reason, on
            // one line, with nothing on standard output.
            EXPECT_EQ(run.err, "introtool: cannot read " + c.path + ": " + c.reason + "\n")
                << command;
            EXPECT_EQ(run.out, "") << command << " " << c.path;
        }
    }
}
