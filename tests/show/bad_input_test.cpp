// Bad data files, one table for all nine: each run of the headless show with a broken
// file ends with that loader's message and exit code, in text mode, with no sanitizer
// finding; a file that is broken but still readable plays on to the closing line.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "intro/closing_line.h"
#include "support/gif_builder.h"
#include "support/mesh_file.h"
#include "support/shipped_show.h"

namespace {

using fixture::ShippedFolder;

// How a run must end.
struct Outcome {
    // The exit code the run must end with; 0 goes with the closing line.
    int exitCode;
    std::string line; // the one line printed; empty: the show plays on to its closing line
    // When true, the printed line only has to begin with `line`.
    bool prefix = false;
};

// The run must exit with 0 and print the closing line.
const Outcome kPlaysOn{0, ""};
const Outcome kGraphicsFileError{1, "Fatal error caused by graphics file"};
const Outcome kSongError{1, "MIDAS Error: ", true};
const Outcome kBadVectorData{1, "[ERROR]: Bad vector data..."};
// Builds the expected outcome for a code, for example 201 gives exit code 201 and the line
// "Runtime error 201".
Outcome RunTimeFailure(int code) {
    return {code, "Runtime error " + std::to_string(code)};
}

// The generator is seeded, so the same size and seed give the same bytes on every run; each byte
// is the low 8 bits of one draw.
std::string Garbage(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(random() & 0xFF);
    }
    return bytes;
}

// If size is larger than the shipped file, substr returns the whole file.
std::string Prefix(const std::string& name, size_t size) {
    return ShippedFolder::Shipped(name).substr(0, size);
}

std::string FromBytes(const std::vector<uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// A GIF whose picture is taller than the screen: 64,001 pixels and more.
std::string TallPicture() {
    // 320 by 205 gives 65,600 pixels. Pixel i takes i * 7 / 320, cut to a byte, so for example
    // pixel 320 gets 7.
    std::vector<uint8_t> pixels(320 * 205);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<uint8_t>(i * 7 / 320);
    }
    return FromBytes(gif::EncodeWithGiflib(pixels, 320, 205, gif::RampTable()));
}

// Codes that keep defining entries past 4096 without a clear code.
std::string DictionaryOverflow() {
    // Code 256 goes first in 9 bits. It is followed by 6000 codes of 12 bits, each below 250, and
    // there is never another 256.
    gif::CodePacker packer;
    packer.Put(256, 9);
    for (int i = 0; i < 6000; ++i) {
        packer.Put(static_cast<uint16_t>(i % 250), 12);
    }
    gif::GifParts parts;
    parts.globalTable = gif::RampTable();
    parts.lzwData = packer.Bytes();
    return FromBytes(gif::BuildGif(parts));
}

// Codes that each extend the one before: strings as long as the dictionary allows.
std::string DeepStrings() {
    // After one clear and the literal 7, each code sent is the code about to be defined. Each
    // string is therefore the one before it plus one more character, until the next code reaches
    // 4095.
    gif::CodeStream stream;
    stream.Clear();
    stream.Code(7);
    while (stream.NextCode() < 4095) {
        stream.Code(stream.NextCode());
    }
    stream.End();
    gif::GifParts parts;
    parts.globalTable = gif::RampTable();
    parts.lzwData = stream.Bytes();
    return FromBytes(gif::BuildGif(parts));
}

// Vertices lie on a grid (x = i % 100, y = i / 100, z = 10), and every face is {1, faceVertex, 1}.
// When a count is negative, the file is rebuilt by hand. For Mesh(3, -1) it holds a vertex count
// of 1, one triple (0, 0, 0), and then the face count -1.
std::string Mesh(int vertexCount, int faceCount, int faceVertex = 1) {
    std::vector<std::array<int32_t, 3>> vertices(static_cast<size_t>(std::max(vertexCount, 0)));
    for (size_t i = 0; i < vertices.size(); ++i) {
        vertices[i] = {static_cast<int32_t>(i % 100), static_cast<int32_t>(i / 100), 10};
    }
    std::vector<std::array<int32_t, 3>> faces(static_cast<size_t>(std::max(faceCount, 0)),
                                              {1, faceVertex, 1});
    MeshFileBuilder file = MeshFileBuilder::Mesh(vertices, faces);
    if (vertexCount < 0 || faceCount < 0) {
        file = MeshFileBuilder{};
        file.Number(vertexCount < 0 ? vertexCount : 1).Triple(0, 0, 0);
        file.Number(faceCount);
    }
    return FromBytes(file.bytes);
}

// The shipped object with one line replaced.
std::string ObjectWithLine(size_t lineIndex, const std::string& text) {
    // Lines end in CR LF and lineIndex counts from 0, so the loop skips that many line ends. Only
    // the text between them is replaced, and the CR LF stays.
    std::string object = ShippedFolder::Shipped("obj3.dat");
    size_t start = 0;
    for (size_t i = 0; i < lineIndex; ++i) {
        start = object.find("\r\n", start) + 2;
    }
    // If the line has no CR LF after it, end is npos, and replace then runs to the end of the
    // file.
    const size_t end = object.find("\r\n", start);
    return object.replace(start, end - start, text);
}

// The index of the first line that is exactly the text.
size_t FirstLine(const std::string& text) {
    // Returns the index of the first line equal to the text, counted from 0 with CR LF as the line
    // end.
    const std::string object = ShippedFolder::Shipped("obj3.dat");
    size_t index = 0;
    for (size_t start = 0; start < object.size(); ++index) {
        const size_t end = object.find("\r\n", start);
        if (object.compare(start, end - start, text) == 0) {
            return index;
        }
        start = end + 2;
    }
    return index;
}

// Each point block is [POINT] followed by three number lines (i % 40, 1, 2). One three-point face
// on points 0 to 2 and texture 0 follow.
std::string ManyPoints(int points) {
    std::string object;
    for (int i = 0; i < points; ++i) {
        object += "[POINT]\r\n" + std::to_string(i % 40) + "\r\n1\r\n2\r\n";
    }
    return object + "[FACE]\r\n3\r\n0\r\n1\r\n2\r\n[TEXTURE]\r\n0\r\n";
}

// Bytes writes the case's bytes over the file, Missing removes it, and Folder puts a directory
// under its name.
enum class Kind { Bytes, Missing, Folder };

struct Case {
    std::string file;
    std::string what;
    Kind kind;
    // Set only for Kind::Bytes. It is nullptr for Missing and Folder and is not called for them.
    std::function<std::string()> bytes;
    Outcome outcome;
};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    // Every case added through this lambda is a Bytes case.
    const auto add = [&](const std::string& file, const std::string& what,
                         std::function<std::string()> bytes, const Outcome& outcome) {
        cases.push_back({file, what, Kind::Bytes, std::move(bytes), outcome});
    };
    const char* pictures[] = {"texture1.dat", "texture2.dat", "texture3.dat", "texture4.dat",
                              "texture5.dat"};
    const char* meshes[] = {"obj1.dat", "obj2.dat"};
    const char* everyFile[] = {"vurider.s3m",  "texture1.dat", "texture2.dat",
                               "texture3.dat", "texture4.dat", "texture5.dat",
                               "obj1.dat",     "obj2.dat",     "obj3.dat"};

    // Missing files and folders in their place: every loader refuses them.
    for (const char* file : everyFile) {
        const std::string name(file);
        // rfind with position 0 is a starts-with test.
        const bool picture = name.rfind("texture", 0) == 0;
        // The song and the pictures give the same message whether the file is missing or a folder.
        // The mesh and text objects differ: 2 when missing and 5 when a folder.
        const Outcome missing = name == "vurider.s3m" ? kSongError
                                : picture             ? kGraphicsFileError
                                                      : RunTimeFailure(2);
        const Outcome folder = name == "vurider.s3m" ? kSongError
                               : picture             ? kGraphicsFileError
                                                     : RunTimeFailure(5);
        cases.push_back({name, "missing", Kind::Missing, nullptr, missing});
        cases.push_back({name, "a folder in its place", Kind::Folder, nullptr, folder});
    }

    // The song: whatever is not an S3M module is refused by the sound kit.
    add(
        "vurider.s3m", "empty", [] { return std::string(); }, kSongError);
    add(
        "vurider.s3m", "random bytes", [] { return Garbage(5000, 1); }, kSongError);
    add(
        "vurider.s3m", "cut inside the header", [] { return Prefix("vurider.s3m", 40); },
        kSongError);

    // Pictures are decoded as far as they go; a broken one shows what it holds.
    for (const char* file : pictures) {
        const std::string name(file);
        // A picture that is empty, garbage or cut short still lets the show reach its closing
        // line.
        add(
            name, "empty", [] { return std::string(); }, kPlaysOn);
        add(
            name, "random bytes", [] { return Garbage(20000, 2); }, kPlaysOn);
        for (const size_t size : {6U, 13U, 781U, 5000U}) {
            add(
                name, "cut after " + std::to_string(size) + " bytes",
                [name, size] { return Prefix(name, size); }, kPlaysOn);
        }
    }
    // Each of these hand-built pictures replaces a single texture slot.
    add("texture5.dat", "64,001 pixels and more", TallPicture, kPlaysOn);
    add("texture4.dat", "codes past 4096 without a clear code", DictionaryOverflow, kPlaysOn);
    add("texture3.dat", "strings as deep as the dictionary", DeepStrings, kPlaysOn);

    // Meshes: short files and counts past the limits end with run-time errors.
    for (const char* file : meshes) {
        const std::string name(file);
        // An empty file or one cut inside the vertices ends with 100.
        add(
            name, "empty", [] { return std::string(); }, RunTimeFailure(100));
        add(
            name, "cut inside the vertices", [name] { return Prefix(name, 25); },
            RunTimeFailure(100));
        // 4000 copies of the byte 0x5a.
        add(
            name, "random bytes", [] { return std::string(4000, '\x5a'); }, RunTimeFailure(201));
        // 1400 vertices and 1400 faces still play, while 1401 of either ends with 201, so 1400 is
        // the largest count accepted.
        add(
            name, "1400 vertices and faces", [] { return Mesh(1400, 1400); }, kPlaysOn);
        add(
            name, "1401 vertices", [] { return Mesh(1401, 10); }, RunTimeFailure(201));
        add(
            name, "1401 faces", [] { return Mesh(10, 1401); }, RunTimeFailure(201));
        add(
            name, "no vertices", [] { return Mesh(0, 0); }, RunTimeFailure(201));
        add(
            name, "a negative face count", [] { return Mesh(3, -1); }, RunTimeFailure(201));
        // A face index of 0 and an index of 4 with 3 vertices both end with 201, so indices run
        // from 1 to the vertex count.
        add(
            name, "a face naming vertex 0", [] { return Mesh(3, 1, 0); }, RunTimeFailure(201));
        add(
            name, "a face past the last vertex", [] { return Mesh(3, 1, 4); }, RunTimeFailure(201));
    }

    // The text object.
    const size_t firstVertexLine = FirstLine("[FACE]") + 2;
    // Lines that are not headers are skipped: an empty or unreadable object has no faces
    // and the flight shows only what the page held.
    add(
        "obj3.dat", "empty", [] { return std::string(); }, kPlaysOn);
    add(
        "obj3.dat", "random bytes", [] { return Garbage(3000, 3); }, kPlaysOn);
    // The file keeps everything before the first [TEXTURE]; if there is none, substr keeps the
    // whole file.
    add(
        "obj3.dat", "cut inside a face",
        [] {
            const std::string object = ShippedFolder::Shipped("obj3.dat");
            return object.substr(0, object.find("[TEXTURE]"));
        },
        kBadVectorData);
    add(
        "obj3.dat", "a number with a comma", [] { return ObjectWithLine(1, "1,5"); },
        RunTimeFailure(106));
    add(
        "obj3.dat", "a number with an exponent", [] { return ObjectWithLine(1, "-5e1"); },
        kPlaysOn);
    add(
        "obj3.dat", "a coordinate of 1e30", [] { return ObjectWithLine(1, "1e30"); },
        kBadVectorData);
    // The number -50 padded with spaces to 300 characters still reads.
    add(
        "obj3.dat", "a number line of 300 characters",
        [] { return ObjectWithLine(1, "-50" + std::string(297, ' ')); }, kPlaysOn);
    add(
        "obj3.dat", "a comment line of 300 characters",
        [] { return "; " + std::string(298, 'x') + "\r\n" + ShippedFolder::Shipped("obj3.dat"); },
        kPlaysOn);
    // firstVertexLine is two lines after the first [FACE] header. That header's next line is the
    // point count, which the five-point case replaces, and the line after that names the first
    // point.
    add(
        "obj3.dat", "a face naming point 500",
        [firstVertexLine] { return ObjectWithLine(firstVertexLine, "500"); }, kBadVectorData);
    add(
        "obj3.dat", "a face of 5 points",
        [firstVertexLine] { return ObjectWithLine(firstVertexLine - 1, "5"); }, kBadVectorData);
    // The number line after [TEXTURE] set to 2 gives the vector data message.
    add(
        "obj3.dat", "texture number 2",
        [] { return ObjectWithLine(FirstLine("[TEXTURE]") + 1, "2"); }, kBadVectorData);
    // 501 points still play, while 502 give the vector data message.
    add(
        "obj3.dat", "501 points", [] { return ManyPoints(501); }, kPlaysOn);
    add(
        "obj3.dat", "502 points", [] { return ManyPoints(502); }, kBadVectorData);
    return cases;
}

TEST(BadInput, EveryLoaderEndsWithItsMessageAndExitCode) {
    const ShippedFolder folder;
    // Each case breaks one file and runs the whole show.
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.file + ", " + c.what);
        switch (c.kind) {
        case Kind::Missing:
            folder.Remove(c.file);
            break;
        case Kind::Folder:
            folder.MakeFolder(c.file);
            break;
        case Kind::Bytes:
            folder.Write(c.file, c.bytes());
            break;
        }
        const fixture::ShowRun run = fixture::RunShippedShow(folder);
        // The file is put back before any ASSERT can return from the test, so a failing case
        // leaves the folder intact for the cases after it.
        folder.Restore(c.file);

        EXPECT_FALSE(fixture::SanitizerSpoke(run.program)) << run.program.err;
        EXPECT_EQ(run.program.exitCode, c.outcome.exitCode) << run.program.out << run.program.err;
        const std::vector<std::string> lines = fixture::Lines(run.program.out);
        // Every run, failing or not, must print exactly one line.
        ASSERT_EQ(lines.size(), 1U) << run.program.out;
        // An empty expected line means the show must have played on to its closing line.
        if (c.outcome.line.empty()) {
            EXPECT_EQ(lines[0], kClosingLine);
        } else if (c.outcome.prefix) {
            EXPECT_EQ(lines[0].rfind(c.outcome.line, 0), 0U) << lines[0];
        } else {
            EXPECT_EQ(lines[0], c.outcome.line);
        }
        // The run's report must exist and must agree with the exit code. Video mode 3 is checked
        // as text mode being restored.
        ASSERT_TRUE(run.report.is_object());
        EXPECT_EQ(run.report["exit_code"], c.outcome.exitCode);
        EXPECT_EQ(run.report["video_mode"], 3) << "the terminal is back in text mode";
    }
}

// Root reads every file whatever its permissions, so only another user can see this one.
TEST(BadInput, AnUnreadableFileIsRefusedLikeAMissingOne) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "running as root: no file is unreadable";
    }
    const ShippedFolder folder;
    const struct {
        const char* file;
        Outcome outcome;
    } cases[] = {{"vurider.s3m", kSongError},
                 {"texture5.dat", kGraphicsFileError},
                 {"obj1.dat", RunTimeFailure(5)},
                 {"obj3.dat", RunTimeFailure(5)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Mode 0 takes away every permission bit, and Restore afterwards brings the file back.
        ASSERT_EQ(::chmod(folder.File(c.file).c_str(), 0), 0);
        const fixture::ShowRun run = fixture::RunShippedShow(folder);
        folder.Restore(c.file);
        EXPECT_EQ(run.program.exitCode, c.outcome.exitCode) << run.program.out;
        const std::vector<std::string> lines = fixture::Lines(run.program.out);
        ASSERT_EQ(lines.size(), 1U) << run.program.out;
        // A prefix match is enough here, and it also passes for the messages that are compared
        // whole elsewhere.
        EXPECT_EQ(lines[0].rfind(c.outcome.line, 0), 0U) << lines[0];
    }
}

} // namespace
