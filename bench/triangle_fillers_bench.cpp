// Fill rate of the triangle fillers: pixels per second for small faces like the meshes'
// and for a triangle covering half the screen like the zoom's.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "mesh/triangle_fillers.h"
#include "screen/pages.h"

namespace {

struct BenchTriangle {
    int16_t x1, y1, x2, y2, x3, y3;
    int16_t u1, v1, u2, v2, u3, v3;
};

// A right triangle with 20-pixel legs, and one over half the screen.
constexpr BenchTriangle kSmall{150, 90, 170, 90, 150, 110, 10, 10, 40, 12, 14, 45};
constexpr BenchTriangle kHalfScreen{0, 0, 319, 0, 0, 199, 0, 0, 319, 0, 0, 199};

// How many pixels the triangle paints.
int64_t PaintedPixels(const BenchTriangle& t) {
    std::vector<uint8_t> source(kPageBytes, 1);
    std::vector<uint8_t> page(kPageBytes, 0);
    MapTriangle(t.x1, t.y1, t.x2, t.y2, t.x3, t.y3, t.u1, t.v1, t.u2, t.v2, t.u3, t.v3,
                source.data(), page.data());
    int64_t painted = 0;
    for (size_t i = 0; i < kPictureBytes; ++i) {
        painted += page[i];
    }
    return painted;
}

using Filler = void (*)(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t,
                        int16_t, int16_t, int16_t, int16_t, const uint8_t*, uint8_t*);

void FillRate(benchmark::State& state, Filler filler, const BenchTriangle& t) {
    std::vector<uint8_t> source(kPageBytes);
    for (size_t i = 0; i < source.size(); ++i) {
        source[i] = static_cast<uint8_t>(i * 7 + i / 320);
    }
    std::vector<uint8_t> page(kPageBytes, 3);
    for (auto _ : state) {
        filler(t.x1, t.y1, t.x2, t.y2, t.x3, t.y3, t.u1, t.v1, t.u2, t.v2, t.u3, t.v3,
               source.data(), page.data());
        benchmark::ClobberMemory();
    }
    const int64_t pixels = PaintedPixels(t);
    state.SetItemsProcessed(state.iterations() * pixels);
    state.counters["pixels_per_triangle"] = static_cast<double>(pixels);
}

// The bump scene's fused pair, with the source as both pictures (a separate destination).
void BumpFill(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3, int16_t u1,
              int16_t v1, int16_t u2, int16_t v2, int16_t u3, int16_t v3, const uint8_t* source,
              uint8_t* destination) {
    const std::array<TexCoord, 3> points = {TexCoord{u1, v1}, TexCoord{u2, v2}, TexCoord{u3, v3}};
    BumpTriangle(x1, y1, x2, y2, x3, y3, points, points, source, source, destination);
}

BENCHMARK_CAPTURE(FillRate, map_small_20px, MapTriangle, kSmall);
BENCHMARK_CAPTURE(FillRate, map_half_screen, MapTriangle, kHalfScreen);
BENCHMARK_CAPTURE(FillRate, displace_small_20px, DisplaceTriangle, kSmall);
BENCHMARK_CAPTURE(FillRate, displace_half_screen, DisplaceTriangle, kHalfScreen);
BENCHMARK_CAPTURE(FillRate, bump_small_20px, BumpFill, kSmall);
BENCHMARK_CAPTURE(FillRate, bump_half_screen, BumpFill, kHalfScreen);

} // namespace
