// The textured vector object's costs: the polygon filler's fill rate on a full-screen
// quad, and one whole frame of the pipeline for an object of 500 faces.
#include <benchmark/benchmark.h>

#include <vector>

#include "screen/pages.h"
#include "vector/polygon_filler.h"
#include "vector/vector_blocks.h"
#include "vector/vector_pipeline.h"

namespace {

std::vector<uint8_t>& Picture() {
    static std::vector<uint8_t> picture = [] {
        std::vector<uint8_t> page(kPageBytes);
        for (size_t i = 0; i < page.size(); ++i) {
            page[i] = static_cast<uint8_t>(i * 7 + i / 320);
        }
        return page;
    }();
    return picture;
}

// Argument 0: SSE2 lanes; 1: AVX2 where the processor has it.
void FillerFullScreen(benchmark::State& state) {
    AllocRenderPage();
    TextureRowWidth = 320;
    const FillerLanes lanes =
        UseFillerLanes(state.range(0) == 0 ? FillerLanes::kSse2 : FillerLanes::kAvx2);
    const ScreenPoint quad[4] = {{0, 0}, {319, 0}, {319, 199}, {0, 199}};
    for (auto _ : state) {
        DrawTexturedPolygon(quad, PictureCorners.data(), 4, Picture().data(), 0);
        benchmark::ClobberMemory();
    }
    // Lines 1 to 199, 320 pixels each.
    state.SetItemsProcessed(state.iterations() * 199 * 320);
    state.SetLabel(lanes == FillerLanes::kAvx2 ? "items = pixels, AVX2" : "items = pixels, SSE2");
    UseFillerLanes(FillerLanes::kAvx2);
    FreeRenderPage();
}
BENCHMARK(FillerFullScreen)->Arg(0)->Arg(1);

// A grid of 25 x 10 squares, each split into two triangles (500 faces on 286 points),
// filling the view with depths that alternate from point to point, as the flight's
// object covers the screen.
void VectorFrame500Faces(benchmark::State& state) {
    AllocateVectorBlocks();
    AllocRenderPage();
    TextureRowWidth = 320;
    TextureTable[0] = TexturePicture{Picture().data(), 0};
    TextureTable[1] = TexturePicture{Picture().data(), 0};
    VectorPointCount = 0;
    VectorFaceCount = 0;
    constexpr int kColumns = 25;
    constexpr int kRows = 10;
    for (int row = 0; row <= kRows; ++row) {
        for (int col = 0; col <= kColumns; ++col) {
            VectorPoints[VectorPointCount++] =
                Vector3{(col - kColumns / 2) * 1400, (row - kRows / 2) * 1200,
                        20000 + ((row + col) % 2) * 1500};
        }
    }
    auto point = [](int row, int col) { return static_cast<int16_t>(row * (kColumns + 1) + col); };
    for (int row = 0; row < kRows; ++row) {
        for (int col = 0; col < kColumns; ++col) {
            const int16_t triangles[2][3] = {
                {point(row, col), point(row, col + 1), point(row + 1, col + 1)},
                {point(row, col), point(row + 1, col + 1), point(row + 1, col)}};
            for (const auto& corners : triangles) {
                VectorFace& face = *VectorFaceRecord(VectorFaceCount);
                face.count = 3;
                face.texture = static_cast<int16_t>(col % 2);
                for (size_t k = 0; k < 3; ++k) {
                    face.vertex[k] = corners[k];
                }
                VectorFaces[VectorFaceCount++] = &face;
            }
        }
    }
    InitVectorFaceOrder();
    CameraPosX = CameraPosY = CameraPosZ = 0;
    CameraAngleX = CameraAngleY = 0;
    for (auto _ : state) {
        CameraAngleZ = static_cast<int16_t>((CameraAngleZ + 45) & 4095);
        RenderVectorFrame();
        benchmark::ClobberMemory();
    }
    state.SetLabel("500 faces on 286 points, no retrace wait");
    FreeRenderPage();
}
BENCHMARK(VectorFrame500Faces);

} // namespace
