// The two mesh scenes on fixture songs: the fade-in without polls, the rise, the jump
// and fly-out at position 10, the end at position 11; the drop-in, the angle wrap, the
// fade during position 13; meshes that draw nothing but the background; and the frames
// of the area copies against those of whole-page copies, for a mesh through the eye plane.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "intro/music.h"
#include "maths/startup_tables.h"
#include "mesh/face_order.h"
#include "mesh/mesh_buffers.h"
#include "mesh/mesh_drawing.h"
#include "mesh/vertex_transform.h"
#include "platform/frame_sink.h"
#include "scenes/scenes.h"
#include "screen/pages.h"
#include "support/fixture_songs.h"
#include "support/gif_builder.h"
#include "support/mesh_file.h"
#include "support/scene_run.h"

namespace {

// What one retrace showed, with the object's parameters and the latest poll at that time.
struct MeshFrame {
    int16_t centreY;
    int16_t angleX;
    int16_t angleY;
    uint16_t position;
    uint16_t row;
    ColourTableBytes colours;
    bool onlyBackground; // the screen equals the background picture in WorkPage2
};

std::vector<MeshFrame>& Recorded() {
    static std::vector<MeshFrame> frames;
    return frames;
}

void RecordMeshFrame(uint32_t, const uint8_t* pixels, const ColourTableBytes& colours) {
    Recorded().push_back({CentreY, AngleX, AngleY, MusicInfo.position, MusicInfo.row, colours,
                          std::memcmp(pixels, WorkPage2, kPictureBytes) == 0});
}

// The frame loops put back and show only the rectangle the object was drawn in. What the
// plain loop would give instead, copying and showing whole pages, checked at every retrace
// against WorkPage1 and the screen.
struct PlainCopyCheck {
    bool pageAsPlain;   // WorkPage1 holds this frame as the plain loop draws it
    bool screenAsPlain; // the screen shows the frame before as the plain loop shows it
    int32_t widestFace; // the most columns between two corners of a face drawn this frame
};

struct PlainCopies {
    void (*drawObject)(int32_t firstPosition, uint8_t* page) = nullptr; // the scene's face loop
    int32_t firstPosition = 1; // where the scene's face loop starts
    std::vector<uint8_t> frame = std::vector<uint8_t>(kPageBytes);
    std::vector<uint8_t> previousFrame = std::vector<uint8_t>(kPageBytes);
    std::vector<PlainCopyCheck> checks;
};

PlainCopies& Plain() {
    static PlainCopies plain;
    return plain;
}

// Called at the frame loop's WaitRetrace, after the object was drawn and before the page
// is shown: the screen still shows the frame before.
void RecordAgainstPlainCopies(uint32_t retrace, const uint8_t* pixels,
                              const ColourTableBytes& colours) {
    RecordMeshFrame(retrace, pixels, colours);
    PlainCopies& plain = Plain();
    if (FaceOrder[0].face == 0) {
        // Before the scene's first TransformMesh (the bump scene's wait and fade-in),
        // FaceOrder holds the zeros it was allocated with: nothing to draw yet.
        plain.checks.push_back({false, false, 0});
        return;
    }
    std::swap(plain.frame, plain.previousFrame);
    std::memcpy(plain.frame.data(), WorkPage2, kPictureBytes);
    plain.drawObject(plain.firstPosition, plain.frame.data());
    int32_t widest = 0;
    for (int32_t position = plain.firstPosition; position <= FaceCount; ++position) {
        const SortedFace face = FaceAtPosition(position);
        if (face.FacesViewer()) {
            const auto [least, greatest] = std::minmax({face.x[0], face.x[1], face.x[2]});
            widest = std::max(widest, int32_t{greatest} - least);
        }
    }
    plain.checks.push_back({std::memcmp(WorkPage1, plain.frame.data(), kPictureBytes) == 0,
                            std::memcmp(pixels, plain.previousFrame.data(), kPictureBytes) == 0,
                            widest});
}

// A closed globe of 8 bands and 16 segments: 114 vertices, 224 faces, all wound alike.
struct Mesh {
    std::vector<std::array<int32_t, 3>> vertices;
    std::vector<std::array<int32_t, 3>> faces;
};

Mesh Globe(double radius) {
    constexpr int kBands = 8;
    constexpr int kSegments = 16;
    Mesh mesh;
    mesh.vertices.push_back({0, static_cast<int32_t>(-radius), 0});
    for (int band = 1; band < kBands; ++band) {
        const double theta = M_PI * band / kBands;
        for (int s = 0; s < kSegments; ++s) {
            const double phi = 2 * M_PI * s / kSegments;
            mesh.vertices.push_back(
                {static_cast<int32_t>(radius * std::sin(theta) * std::cos(phi)),
                 static_cast<int32_t>(-radius * std::cos(theta)),
                 static_cast<int32_t>(radius * std::sin(theta) * std::sin(phi))});
        }
    }
    mesh.vertices.push_back({0, static_cast<int32_t>(radius), 0});
    const auto ring = [](int band, int s) { return 2 + (band - 1) * kSegments + s % kSegments; };
    const int bottom = 2 + (kBands - 1) * kSegments;
    for (int s = 0; s < kSegments; ++s) {
        mesh.faces.push_back({1, ring(1, s), ring(1, s + 1)});
        for (int band = 1; band < kBands - 1; ++band) {
            mesh.faces.push_back({ring(band, s), ring(band + 1, s), ring(band + 1, s + 1)});
            mesh.faces.push_back({ring(band, s), ring(band + 1, s + 1), ring(band, s + 1)});
        }
        mesh.faces.push_back({bottom, ring(kBands - 1, s + 1), ring(kBands - 1, s)});
    }
    return mesh;
}

// The mesh with one more face, its corners given in object coordinates.
Mesh WithFace(Mesh mesh, const std::array<std::array<int32_t, 3>, 3>& corners) {
    const auto first = static_cast<int32_t>(mesh.vertices.size()) + 1;
    mesh.vertices.insert(mesh.vertices.end(), corners.begin(), corners.end());
    mesh.faces.push_back({first, first + 1, first + 2});
    return mesh;
}

std::vector<uint8_t> PictureFile(int seed) {
    std::vector<uint8_t> pixels(kPictureBytes);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<uint8_t>(1 + (i * static_cast<size_t>(seed) + i / 320) % 250);
    }
    return gif::EncodeWithGiflib(pixels, 320, 200, gif::RampTable());
}

// The mesh scenes' world: the tables, the mesh buffers, three work pages and a data
// folder with both pictures and both meshes as the current directory.
class MeshScenes : public ::testing::Test {
  protected:
    void SetUp() override {
        BuildAsinTables();
        BuildSinCosTables();
        AllocateMeshBuffers();
        for (int k = 0; k < 3; ++k) {
            pages_[k] = std::make_unique<uint8_t[]>(kPageBytes);
        }
        saved_ = {WorkPage1, WorkPage2, WorkPage3};
        WorkPage1 = pages_[0].get();
        WorkPage2 = pages_[1].get();
        WorkPage3 = pages_[2].get();
        savedDirectory_ = std::filesystem::current_path();
        std::filesystem::current_path(data_.Path());
        WriteFile("texture1.dat", PictureFile(7));
        WriteFile("texture3.dat", PictureFile(3));
        Recorded().clear();
        Plain().checks.clear();
    }
    void TearDown() override {
        std::filesystem::current_path(savedDirectory_);
        WorkPage1 = saved_[0];
        WorkPage2 = saved_[1];
        WorkPage3 = saved_[2];
        ReleaseMeshBuffers();
        ReleaseSinCosTables();
        Palette.fill(0);
        FlashPalette.fill(0);
    }

    void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::FILE* file = std::fopen(data_.File(name).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    void WriteMesh(const std::string& name, const Mesh& mesh) {
        WriteFile(name, MeshFileBuilder::Mesh(mesh.vertices, mesh.faces).bytes);
    }

    // Runs the scene on the song, recording every retrace; returns the frames.
    std::vector<MeshFrame> RunScene(void (*scene)(), const std::string& songName,
                                    const std::vector<int>& rowsPerPosition,
                                    ReportedWord* end = nullptr,
                                    std::vector<ReportedMilestone>* milestones = nullptr,
                                    FrameSink sink = RecordMeshFrame) {
        SceneRun run(SaveSyncSong(songName, rowsPerPosition, {}));
        SetFrameSink(sink);
        EXPECT_TRUE(run.Run(scene));
        if (end != nullptr) {
            *end = run.SceneEnd();
        }
        if (milestones != nullptr) {
            *milestones = run.Milestones();
        }
        return Recorded();
    }

    fixture::TempDir data_;
    std::unique_ptr<uint8_t[]> pages_[3];
    std::array<uint8_t*, 3> saved_{};
    std::filesystem::path savedDirectory_;
};

// The fade-in: one retrace to black, then 65 levels of two retraces each.
constexpr size_t kFadeRetraces = 131;

// The first retrace of the fade-in: the first one after the poll that saw row 47 (the
// retraces that pass while the scene waits for that row come before it).
size_t FadeStart(const std::vector<MeshFrame>& frames, uint16_t position) {
    size_t i = 0;
    while (i < frames.size() && !(frames[i].position == position && frames[i].row == 47)) {
        ++i;
    }
    return i;
}

std::vector<std::string> Names(const std::vector<ReportedMilestone>& milestones) {
    std::vector<std::string> names;
    for (const auto& m : milestones) {
        names.push_back(m.name);
    }
    return names;
}

TEST_F(MeshScenes, BumpObjectFadesInRisesFliesOutAndEndsAtPosition11) {
    WriteMesh("obj1.dat", Globe(250));
    // Position 0 reaches row 47; 1 to 9 are short, 10 is whole, 11 ends the scene.
    ReportedWord end{};
    std::vector<ReportedMilestone> milestones;
    const auto frames = RunScene(BumpObjectScene, "bump_rise",
                                 {64, 16, 1, 1, 1, 1, 1, 1, 1, 1, 64, 4}, &end, &milestones);
    const size_t fade = FadeStart(frames, 0);
    ASSERT_GT(frames.size(), fade + kFadeRetraces + 68);

    // No poll during the fade: the record stays at the row WaitForRow saw.
    for (size_t i = fade; i < fade + kFadeRetraces; ++i) {
        EXPECT_EQ(frames[i].position, 0) << i;
        EXPECT_EQ(frames[i].row, 47) << i;
        EXPECT_EQ(frames[i].centreY, 300) << i;
    }
    // Level 32 of 64 is on the screen after its SetPalette: half of each component.
    PaletteBytes half{};
    for (size_t i = 0; i < half.size(); ++i) {
        half[i] = static_cast<uint8_t>(Palette[i] * 32 / 64);
    }
    EXPECT_EQ(frames[fade + 1 + 2 * 32 + 2].colours, half);
    EXPECT_EQ(frames[fade + kFadeRetraces].colours, Palette);

    // The rise: 300, 297, ..., 99 in 67 frames, then it stays until position 10.
    const std::vector<MeshFrame> loop(frames.begin() + static_cast<ptrdiff_t>(fade + kFadeRetraces),
                                      frames.end());
    for (size_t i = 0; i <= 67; ++i) {
        EXPECT_EQ(loop[i].centreY, 300 - 3 * static_cast<int>(i)) << i;
    }
    size_t k = 68;
    for (; loop[k - 1].position < 10; ++k) {
        ASSERT_EQ(loop[k].centreY, 99) << k;
    }
    // Position 10: one line a frame, and at every new row up to 100 - 4 x row.
    for (; loop[k].position == 10; ++k) {
        ASSERT_LT(loop[k + 1].centreY, loop[k].centreY) << k;
        if (loop[k].row != loop[k - 1].row) {
            EXPECT_LE(loop[k + 1].centreY, 100 - 4 * loop[k].row) << k;
        }
    }
    EXPECT_LE(loop[k].centreY, -152);
    // The first poll that reads position 11 ends the scene after showing its frame.
    EXPECT_EQ(k, loop.size() - 1);
    EXPECT_EQ(loop.back().position, 11);
    EXPECT_EQ(end.position, 11);

    // Angles: 10 and 4 a frame, from 0 and 768; above 1023 they lose 1023, not 1024.
    EXPECT_EQ(loop[102].angleY, 1020);
    EXPECT_EQ(loop[103].angleY, 7);
    EXPECT_EQ(loop[63].angleX, 1020);
    EXPECT_EQ(loop[64].angleX, 1);

    // The globe is drawn over the background once it has come up.
    EXPECT_FALSE(loop[67].onlyBackground);
    EXPECT_EQ(Names(milestones),
              (std::vector<std::string>{"fade-in done", "rise done", "fly-out started"}));
}

TEST_F(MeshScenes, BumpObjectStartingAtPosition10JumpsToItsRowPlace) {
    WriteMesh("obj1.dat", Globe(250));
    // Row 47 of position 9 comes 3 rows before its end: the fade ends inside position 10.
    std::vector<ReportedMilestone> milestones;
    const auto frames = RunScene(BumpObjectScene, "bump_jump",
                                 {1, 1, 1, 1, 1, 1, 1, 1, 1, 50, 64, 4}, nullptr, &milestones);
    const size_t fade = FadeStart(frames, 9);
    ASSERT_GT(frames.size(), fade + kFadeRetraces + 2);
    const std::vector<MeshFrame> loop(frames.begin() + static_cast<ptrdiff_t>(fade + kFadeRetraces),
                                      frames.end());
    ASSERT_EQ(loop[0].position, 10);
    ASSERT_GT(loop[0].row, 0);
    EXPECT_EQ(loop[0].centreY, 300);
    EXPECT_EQ(loop[1].centreY, 100 - 4 * loop[0].row);
    EXPECT_EQ(Names(milestones), (std::vector<std::string>{"fade-in done", "fly-out started"}));
}

TEST_F(MeshScenes, BumpObjectOfFewerThan120FacesShowsOnlyTheBackground) {
    Mesh globe = Globe(250);
    globe.faces.resize(119);
    WriteMesh("obj1.dat", globe);
    const auto frames =
        RunScene(BumpObjectScene, "bump_small", {64, 16, 1, 1, 1, 1, 1, 1, 1, 1, 1, 4});
    const size_t fade = FadeStart(frames, 0);
    ASSERT_GT(frames.size(), fade + kFadeRetraces + 1);
    for (size_t i = fade + kFadeRetraces + 1; i < frames.size(); ++i) {
        ASSERT_TRUE(frames[i].onlyBackground) << i;
    }
}

TEST_F(MeshScenes, MirrorObjectDropsInTurnsAndFadesDuringPosition13) {
    WriteMesh("obj2.dat", Globe(1000));
    ReportedWord end{};
    std::vector<ReportedMilestone> milestones;
    const auto frames = RunScene(MirrorObjectScene, "mirror_fade",
                                 {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 4, 4, 64, 4}, &end, &milestones);
    ASSERT_GT(frames.size(), 40U);

    // The drop-in: -55, -50, ..., 100 in 32 frames, then it stays.
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].centreY, i < 32 ? -55 + 5 * static_cast<int>(i) : 100) << i;
    }
    // 20 and 31 a frame from 512; above 1023 they lose 1023.
    EXPECT_EQ(frames[25].angleX, 1012);
    EXPECT_EQ(frames[26].angleX, 9);
    EXPECT_EQ(frames[16].angleY, 1008);
    EXPECT_EQ(frames[17].angleY, 16);

    // The colours a retrace shows were computed from the poll two frames earlier:
    // (64 - row) / 64 of the palette while that poll read position 13, else the palette.
    int dimmed = 0;
    for (size_t i = 2; i < frames.size(); ++i) {
        PaletteBytes expected = Palette;
        if (frames[i - 2].position == 13) {
            for (size_t c = 0; c < expected.size(); ++c) {
                expected[c] = static_cast<uint8_t>(Palette[c] * (64 - frames[i - 2].row) / 64);
            }
            dimmed += frames[i - 2].row > 0 ? 1 : 0;
        }
        ASSERT_EQ(frames[i].colours, expected) << i;
    }
    EXPECT_GT(dimmed, 400);
    EXPECT_EQ(frames.back().position, 14);
    EXPECT_EQ(end.position, 14);
    EXPECT_FALSE(frames[40].onlyBackground);
    EXPECT_EQ(Names(milestones), (std::vector<std::string>{"drop-in done", "fade started"}));
}

TEST_F(MeshScenes, MirrorObjectWithoutFacesShowsOnlyTheBackground) {
    Mesh globe = Globe(1000);
    globe.faces.clear();
    WriteMesh("obj2.dat", globe);
    const auto frames =
        RunScene(MirrorObjectScene, "mirror_empty", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 4, 1});
    ASSERT_GT(frames.size(), 2U);
    for (size_t i = 1; i < frames.size(); ++i) {
        ASSERT_TRUE(frames[i].onlyBackground) << i;
    }
}

// A face of the mesh has its tip one unit in front of the eye plane at the first frame of
// the loop, 32,768 columns left of the centre, and its base on the screen: its edges wrap,
// its spans cross the whole screen, and the rest of the mesh lies well left of the right
// edge. Every frame of the loop, and every one shown after it, must be the plain loop's.
TEST_F(MeshScenes, AreaCopiesShowWhatWholePageCopiesShowForAMeshThroughTheEyePlane) {
    struct Case {
        const char* name;
        void (*scene)();
        const char* meshFile;
        Mesh mesh;
        std::vector<int> rowsPerPosition;
        int32_t firstPosition;
        void (*drawObject)(int32_t firstPosition, uint8_t* page);
        bool fadesIn; // the loop starts after the fade-in
    };
    const Case cases[] = {
        // The first frame turns (x, y, z) to (x, -z, y) before the division by y + 900.
        {"bump object",
         BumpObjectScene,
         "obj1.dat",
         WithFace(Globe(250), {{{-128, -899, -40}, {100, 0, 600}, {0, 0, 600}}}),
         {64, 16, 1, 1, 1, 1, 1, 1, 1, 1, 1, 4},
         120,
         [](int32_t first, uint8_t* page) { DrawBumpedMesh(first, WorkPage3, WorkPage2, page); },
         true},
        // The first frame turns (x, y, z) to (-x, -y, z) before the division by z + 3700.
        {"mirror object",
         MirrorObjectScene,
         "obj2.dat",
         WithFace(Globe(1000), {{{128, -40, -3699}, {-400, -1500, 0}, {0, -1500, 0}}}),
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 4, 4, 8, 1},
         1,
         [](int32_t first, uint8_t* page) { DrawMirroredMesh(first, WorkPage2, page); },
         false},
    };
    for (const Case& c : cases) {
        ReleaseMeshBuffers(); // fresh buffers: FaceOrder all zeros until the loop
        AllocateMeshBuffers();
        Recorded().clear();
        Plain().checks.clear();
        Plain().drawObject = c.drawObject;
        Plain().firstPosition = c.firstPosition;
        WriteMesh(c.meshFile, c.mesh);
        const auto frames = RunScene(c.scene, std::string("plain_") + c.meshFile, c.rowsPerPosition,
                                     nullptr, nullptr, RecordAgainstPlainCopies);
        const std::vector<PlainCopyCheck>& checks = Plain().checks;
        ASSERT_EQ(checks.size(), frames.size()) << c.name;
        const size_t loopStart = c.fadesIn ? FadeStart(frames, 0) + kFadeRetraces : 0;
        ASSERT_GT(checks.size(), loopStart + 100) << c.name;
        // The fixture does what it is for: a drawn face wraps at the loop's first frame.
        EXPECT_GE(checks[loopStart].widestFace, 32768) << c.name;
        // The screen at the loop's first retrace shows what came before the loop.
        size_t differing = loopStart;
        while (differing < checks.size() && checks[differing].pageAsPlain &&
               (differing == loopStart || checks[differing].screenAsPlain)) {
            ++differing;
        }
        EXPECT_EQ(differing, checks.size())
            << c.name << ": loop frame " << differing - loopStart << " differs in "
            << (checks[differing].pageAsPlain ? "the screen" : "WorkPage1");
    }
}

} // namespace
