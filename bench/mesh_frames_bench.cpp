// One whole frame of each mesh scene with a mesh of 1400 faces, as the scenes draw it: the
// background put back where the object was, the transform with the environment map and
// the sort, the face fills and the object's rectangle shown.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "maths/startup_tables.h"
#include "mesh/face_order.h"
#include "mesh/mesh_buffers.h"
#include "mesh/mesh_drawing.h"
#include "mesh/vertex_transform.h"
#include "screen/pages.h"

namespace {

// A globe of 25 bands and 28 segments: 702 vertices and 1400 faces.
void LoadGlobe(double radius) {
    // Theta takes 26 steps from pole to pole, so the loop below places rings 1 to 25: 25 × 28 =
    // 700 ring vertices, plus the two poles, gives 702.
    constexpr int kBands = 26;
    constexpr int kSegments = 28;
    int16_t v = 0;
    // The pole at y = -radius is stored first. Faces number vertices from 1, so this pole is
    // number 1 and the ring vertices start at number 2.
    MeshVertices[v++] = {0, static_cast<int32_t>(-radius), 0};
    for (int band = 1; band < kBands; ++band) {
        const double theta = M_PI * band / kBands;
        for (int s = 0; s < kSegments; ++s) {
            const double phi = 2 * M_PI * s / kSegments;
            MeshVertices[v++] = {static_cast<int32_t>(radius * std::sin(theta) * std::cos(phi)),
                                 static_cast<int32_t>(-radius * std::cos(theta)),
                                 static_cast<int32_t>(radius * std::sin(theta) * std::sin(phi))};
        }
    }
    MeshVertices[v++] = {0, static_cast<int32_t>(radius), 0};
    VertexCount = v;
    // Maps a band and segment to a 1-based vertex number. s % kSegments wraps the last column back
    // to the first: ring(1, 28) = 2, the same as ring(1, 0), which closes each band.
    const auto ring = [](int band, int s) { return 2 + (band - 1) * kSegments + s % kSegments; };
    int16_t f = 0;
    // Each segment gives one cap triangle at each pole and two triangles between each pair of
    // neighbouring rings: 1 + 2 × 24 + 1 = 50 faces per segment, and 28 × 50 = 1400.
    for (int s = 0; s < kSegments; ++s) {
        MeshFaces[f++] = {1, ring(1, s), ring(1, s + 1)};
        for (int band = 1; band < kBands - 1; ++band) {
            MeshFaces[f++] = {ring(band, s), ring(band + 1, s), ring(band + 1, s + 1)};
            MeshFaces[f++] = {ring(band, s), ring(band + 1, s + 1), ring(band, s + 1)};
        }
        // After the vertex loop, v is 702, the number of the pole at y = +radius. Its corners run
        // in the opposite order to the first cap's.
        MeshFaces[f++] = {v, ring(kBands - 1, s + 1), ring(kBands - 1, s)};
    }
    FaceCount = f;
}

// Tables, buffers and three work pages with busy pictures, as the scenes find them.
struct MeshWorld {
    std::unique_ptr<uint8_t[]> pages[3];

    // Tables and buffers are built before LoadGlobe, because LoadGlobe writes into MeshVertices
    // and MeshFaces.
    explicit MeshWorld(double radius) {
        BuildAsinTables();
        BuildSinCosTables();
        AllocateMeshBuffers();
        for (int k = 0; k < 3; ++k) {
            pages[k] = std::make_unique<uint8_t[]>(kPageBytes);
            for (size_t i = 0; i < kPageBytes; ++i) {
                // Each page gets its own fixed pattern of values 0 to 250. For example, i = 320 on
                // page 0 gives (960 + 1) % 251 = 208.
                pages[k][i] = static_cast<uint8_t>((i * (3 + k) + i / 320) % 251);
            }
        }
        WorkPage1 = pages[0].get();
        WorkPage2 = pages[1].get();
        WorkPage3 = pages[2].get();
        LoadGlobe(radius);
    }
    // The unique_ptr members free the pages only after this body runs, so the globals are cleared
    // first and no work page pointer outlives its memory.
    ~MeshWorld() {
        WorkPage1 = WorkPage2 = WorkPage3 = nullptr;
        ReleaseMeshBuffers();
        ReleaseSinCosTables();
    }
};

void BumpObjectFrame(benchmark::State& state) {
    MeshWorld world(250);
    BuildBumpCoords();
    AngleX = 768;
    AngleY = 0;
    AngleZ = 0;
    CentreX = 160;
    CentreY = 100;
    ViewDistance = 900;
    // Starting from the whole picture makes the first iteration restore and show the whole page.
    // After that, only the previous object rectangle is put back.
    PageArea objectArea = kWholePicture;
    for (auto _ : state) {
        // Puts the background from WorkPage2 back over last frame's object area in WorkPage1,
        // before the new object is drawn there.
        CopyPageArea(WorkPage2, WorkPage1, objectArea);
        TransformMesh(80);
        DrawBumpedMesh(120, WorkPage3, WorkPage2, WorkPage1);
        const PageArea drawnArea = MeshArea();
        // The shown rectangle spans both the old and the new object areas, so the place the object
        // left is shown restored as well.
        ShowPageArea(WorkPage1, AreaSpanning(objectArea, drawnArea));
        // The area just drawn becomes the one to restore at the start of the next iteration.
        objectArea = drawnArea;
        AngleY = TurnAngle(AngleY, 10);
        AngleX = TurnAngle(AngleX, 4);
    }
    // Reports 1400 for the globe built above.
    state.counters["faces"] = FaceCount;
}
BENCHMARK(BumpObjectFrame)->Unit(benchmark::kMicrosecond);

void MirrorObjectFrame(benchmark::State& state) {
    // The mirror scene uses a globe four times as large, seen from a distance of 3700 instead of
    // 900.
    MeshWorld world(1000);
    AngleX = 512;
    AngleY = 512;
    AngleZ = 0;
    CentreX = 160;
    CentreY = 100;
    ViewDistance = 3700;
    PageArea objectArea = kWholePicture;
    for (auto _ : state) {
        CopyPageArea(WorkPage2, WorkPage1, objectArea);
        TransformMesh(48);
        DrawMirroredMesh(1, WorkPage2, WorkPage1);
        const PageArea drawnArea = MeshArea();
        ShowPageArea(WorkPage1, AreaSpanning(objectArea, drawnArea));
        objectArea = drawnArea;
        AngleX = TurnAngle(AngleX, 20);
        AngleY = TurnAngle(AngleY, 31);
    }
    state.counters["faces"] = FaceCount;
}
BENCHMARK(MirrorObjectFrame)->Unit(benchmark::kMicrosecond);

// The transform and sort alone, without the fills.
void TransformMeshOnly(benchmark::State& state) {
    // Only the transform runs in the loop, so no page is copied or shown. AngleY starts from
    // whatever value the global already holds.
    MeshWorld world(250);
    AngleX = 768;
    ViewDistance = 900;
    CentreX = 160;
    CentreY = 100;
    for (auto _ : state) {
        TransformMesh(80);
        AngleY = TurnAngle(AngleY, 10);
    }
}
BENCHMARK(TransformMeshOnly)->Unit(benchmark::kMicrosecond);

} // namespace
