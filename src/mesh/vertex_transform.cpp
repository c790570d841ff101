// The vertex transform. Every product and sum is 32-bit and wraps; every rotation
// step is shifted back by 8 on its own, so the intermediate values carry the rounding of
// the step before, as the object's look depends on.
#include "mesh/vertex_transform.h"

#include <emmintrin.h>

#include "maths/startup_tables.h"
#include "maths/wrap.h"

int16_t AngleX = 0;
int16_t AngleY = 0;
int16_t AngleZ = 0;
int16_t CentreX = 0;
int16_t CentreY = 0;
int16_t ViewDistance = 0;

namespace {

// (a x b + c x d) >> 8 and (a x b - c x d) >> 8: the products and the sum wrap at 32
// bits (taken unsigned), and the shift is arithmetic on the wrapped value.
int32_t TurnSum(int32_t a, int32_t b, int32_t c, int32_t d) {
    const uint32_t sum = static_cast<uint32_t>(a) * static_cast<uint32_t>(b) +
                         static_cast<uint32_t>(c) * static_cast<uint32_t>(d);
    return static_cast<int32_t>(sum) >> 8;
}
int32_t TurnDifference(int32_t a, int32_t b, int32_t c, int32_t d) {
    const uint32_t difference = static_cast<uint32_t>(a) * static_cast<uint32_t>(b) -
                                static_cast<uint32_t>(c) * static_cast<uint32_t>(d);
    return static_cast<int32_t>(difference) >> 8;
}

// The sines and cosines of the three angles.
struct Turn {
    int32_t sA, cA, sB, cB, sC, cC;
};

Turn TurnFor(int16_t angleX, int16_t angleY, int16_t angleZ) {
    return {SinTable[angleX & 1023], CosTable[angleX & 1023], SinTable[angleY & 1023],
            CosTable[angleY & 1023], SinTable[angleZ & 1023], CosTable[angleZ & 1023]};
}

MeshVertex Rotated(const MeshVertex& v, const Turn& t) {
    const int32_t y1 = TurnSum(v.y, t.cA, v.z, t.sA);
    const int32_t z1 = TurnDifference(v.z, t.cA, v.y, t.sA);
    const int32_t x1 = TurnSum(v.x, t.cB, z1, t.sB);
    return {TurnSum(x1, t.cC, y1, t.sC), TurnDifference(y1, t.cC, x1, t.sC),
            TurnDifference(z1, t.cB, v.x, t.sB)};
}

// The shift keeps only 32 bits. The quotient of two 32-bit numbers fits 32 bits save
// -2^31 / -1, which wraps to -2^31: dividing by -1 is a negation that wraps.
int32_t Projected(int32_t coordinate, int shift, int32_t depth) {
    const auto shifted = static_cast<int32_t>(static_cast<uint32_t>(coordinate) << shift);
    if (depth == -1) {
        return static_cast<int32_t>(0U - static_cast<uint32_t>(shifted));
    }
    return shifted / depth;
}

void Project(MeshVertex& v, int shift, int32_t distance) {
    const int32_t depth = Add32(v.z, distance);
    if (depth == 0) {
        return;
    }
    v.x = Projected(v.x, shift, depth);
    v.y = Projected(v.y, shift, depth);
}

void Translate(MeshVertex& v, int32_t dx, int32_t dy, int32_t dz) {
    v.x = Add32(v.x, dx);
    v.y = Add32(v.y, dy);
    v.z = Add32(v.z, dz);
}

} // namespace

void RotateMesh(const MeshVertex* source, MeshVertex* destination, int16_t count, int16_t angleX,
                int16_t angleY, int16_t angleZ) {
    const Turn turn = TurnFor(angleX, angleY, angleZ);
    for (int32_t k = 0; k < count; ++k) {
        destination[k] = Rotated(source[k], turn);
    }
}

void ProjectMesh(MeshVertex* vertices, int16_t count, int shift, int32_t distance) {
    for (int32_t k = 0; k < count; ++k) {
        Project(vertices[k], shift, distance);
    }
}

void TranslateMesh(MeshVertex* vertices, int16_t count, int32_t dx, int32_t dy, int32_t dz) {
    for (int32_t k = 0; k < count; ++k) {
        Translate(vertices[k], dx, dy, dz);
    }
}

namespace {

// One vertex as ViewMesh gives it.
MeshVertex Viewed(const MeshVertex& source, const Turn& turn, const ViewSettings& view) {
    MeshVertex v = Rotated(source, turn);
    Project(v, view.shift, view.distance);
    Translate(v, view.dx, view.dy, 0);
    return v;
}

// Four vertices at a time in SSE2 registers, for meshes and angles of the scenes' size:
// with every source coordinate within -8192..8191 and every sine and cosine within
// -256..256, every term of the three rotation steps fits 16 bits (the first step's
// results stay within 16384, the second's x within 24576), so each step is one pmaddwd
// on (term, term) word pairs and its 32-bit sums are exact. The perspective division is
// taken in doubles: a 32-bit quotient is off by less than 2^-22 / |depth| there, less
// than its distance from the next whole number, so the cut gives the integer quotient;
// -2^31 / -1 comes out as the same -2^31 that the wrapping negation gives.
constexpr int32_t kPairedCoordinateBias = 8192;
constexpr int kPairedCoordinateBits = 14;
constexpr int32_t kPairedTurnLimit = 256;

bool TurnFitsPairs(const Turn& t) {
    for (const int32_t value : {t.sA, t.cA, t.sB, t.cB, t.sC, t.cC}) {
        if (value < -kPairedTurnLimit || value > kPairedTurnLimit) {
            return false;
        }
    }
    return true;
}

// Lane i: low word u_i, high word w_i (both within 16 bits).
__m128i WordPairs(__m128i u, __m128i w) {
    return _mm_or_si128(_mm_and_si128(u, _mm_set1_epi32(0xFFFF)), _mm_slli_epi32(w, 16));
}

// The factors (low, high) in every lane, for WordPairs: low x low word + high x high word.
__m128i Factors(int32_t low, int32_t high) {
    return _mm_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(high) << 16) |
                                               (static_cast<uint32_t>(low) & 0xFFFFU)));
}

__m128i TurnStep(__m128i pairs, __m128i factors) {
    return _mm_srai_epi32(_mm_madd_epi16(pairs, factors), 8);
}

__m128i Quotients(__m128i dividends, __m128d depthsLow, __m128d depthsHigh) {
    const __m128d low = _mm_div_pd(_mm_cvtepi32_pd(dividends), depthsLow);
    const __m128d high = _mm_div_pd(
        _mm_cvtepi32_pd(_mm_shuffle_epi32(dividends, _MM_SHUFFLE(1, 0, 3, 2))), depthsHigh);
    return _mm_unpacklo_epi64(_mm_cvttpd_epi32(low), _mm_cvttpd_epi32(high));
}

__m128 AsFloats(__m128i v) {
    return _mm_castsi128_ps(v);
}
__m128i AsInts(__m128 v) {
    return _mm_castps_si128(v);
}

// The rotation factors of the three steps, for TurnStep.
struct PairedTurn {
    __m128i yA, zA, xB, zB, xC, yC;
};

PairedTurn PairedTurnFor(const Turn& t) {
    return {Factors(t.cA, t.sA),  Factors(-t.sA, t.cA), Factors(t.cB, t.sB),
            Factors(-t.sB, t.cB), Factors(t.cC, t.sC),  Factors(-t.sC, t.cC)};
}

// Views the four vertices at source into destination and, with kScreen, fills the screen
// outputs from index at on. False, with nothing written, when a coordinate lies outside
// the paired range.
template <bool kScreen>
bool ViewFour(const MeshVertex* source, MeshVertex* destination, const PairedTurn& turn,
              const ViewSettings& view, const ScreenOutputs& screen, int32_t at) {
    const auto* in = reinterpret_cast<const __m128i*>(source);
    const __m128 x0y0z0x1 = AsFloats(_mm_loadu_si128(in));
    const __m128 y1z1x2y2 = AsFloats(_mm_loadu_si128(in + 1));
    const __m128 z2x3y3z3 = AsFloats(_mm_loadu_si128(in + 2));
    const __m128 x2y2x3y3 = _mm_shuffle_ps(y1z1x2y2, z2x3y3z3, _MM_SHUFFLE(2, 1, 3, 2));
    const __m128 y0z0y1z1 = _mm_shuffle_ps(x0y0z0x1, y1z1x2y2, _MM_SHUFFLE(1, 0, 2, 1));
    const __m128i x = AsInts(_mm_shuffle_ps(x0y0z0x1, x2y2x3y3, _MM_SHUFFLE(2, 0, 3, 0)));
    const __m128i y = AsInts(_mm_shuffle_ps(y0z0y1z1, x2y2x3y3, _MM_SHUFFLE(3, 1, 2, 0)));
    const __m128i z = AsInts(_mm_shuffle_ps(y0z0y1z1, z2x3y3z3, _MM_SHUFFLE(3, 0, 3, 1)));

    // Biased by 8192, every coordinate in range has no bit above the 14 lowest.
    const __m128i bias = _mm_set1_epi32(kPairedCoordinateBias);
    const __m128i biased = _mm_or_si128(
        _mm_or_si128(_mm_add_epi32(x, bias), _mm_add_epi32(y, bias)), _mm_add_epi32(z, bias));
    const __m128i outside = _mm_srli_epi32(biased, kPairedCoordinateBits);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(outside, _mm_setzero_si128())) != 0xFFFF) {
        return false;
    }

    const __m128i yz = WordPairs(y, z);
    const __m128i y1 = TurnStep(yz, turn.yA);
    const __m128i z1 = TurnStep(yz, turn.zA);
    const __m128i xz = WordPairs(x, z1);
    const __m128i x1 = TurnStep(xz, turn.xB);
    const __m128i zTurned = TurnStep(xz, turn.zB);
    const __m128i xy = WordPairs(x1, y1);
    const __m128i xTurned = TurnStep(xy, turn.xC);
    const __m128i yTurned = TurnStep(xy, turn.yC);

    const __m128i depth = _mm_add_epi32(zTurned, _mm_set1_epi32(view.distance));
    const __m128d depthsLow = _mm_cvtepi32_pd(depth);
    const __m128d depthsHigh = _mm_cvtepi32_pd(_mm_shuffle_epi32(depth, _MM_SHUFFLE(1, 0, 3, 2)));
    const __m128i shift = _mm_cvtsi32_si128(view.shift);
    const __m128i xQuotient = Quotients(_mm_sll_epi32(xTurned, shift), depthsLow, depthsHigh);
    const __m128i yQuotient = Quotients(_mm_sll_epi32(yTurned, shift), depthsLow, depthsHigh);
    // At depth 0 the turned x and y stay as they are.
    const __m128i atZero = _mm_cmpeq_epi32(depth, _mm_setzero_si128());
    const __m128i xScreen = _mm_add_epi32(
        _mm_or_si128(_mm_and_si128(atZero, xTurned), _mm_andnot_si128(atZero, xQuotient)),
        _mm_set1_epi32(view.dx));
    const __m128i yScreen = _mm_add_epi32(
        _mm_or_si128(_mm_and_si128(atZero, yTurned), _mm_andnot_si128(atZero, yQuotient)),
        _mm_set1_epi32(view.dy));

    const __m128 xs = AsFloats(xScreen);
    const __m128 ys = AsFloats(yScreen);
    const __m128 zs = AsFloats(zTurned);
    const __m128 xy01 = _mm_unpacklo_ps(xs, ys);
    const __m128 xy23 = _mm_unpackhi_ps(xs, ys);
    const __m128 z0x1 = _mm_shuffle_ps(zs, xs, _MM_SHUFFLE(1, 1, 0, 0));
    const __m128 y1z1 = _mm_shuffle_ps(ys, zs, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 z2x3 = _mm_shuffle_ps(zs, xs, _MM_SHUFFLE(3, 3, 2, 2));
    const __m128 y3z3 = _mm_shuffle_ps(ys, zs, _MM_SHUFFLE(3, 3, 3, 3));
    auto* out = reinterpret_cast<__m128i*>(destination);
    _mm_storeu_si128(out, AsInts(_mm_shuffle_ps(xy01, z0x1, _MM_SHUFFLE(2, 0, 1, 0))));
    _mm_storeu_si128(out + 1, AsInts(_mm_shuffle_ps(y1z1, xy23, _MM_SHUFFLE(1, 0, 2, 0))));
    _mm_storeu_si128(out + 2, AsInts(_mm_shuffle_ps(z2x3, y3z3, _MM_SHUFFLE(2, 0, 2, 0))));

    if constexpr (kScreen) {
        // The low 16 bits of each, sign-extended, so that packing saturates nothing.
        const __m128i words = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(xScreen, 16), 16),
                                              _mm_srai_epi32(_mm_slli_epi32(yScreen, 16), 16));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(screen.x + at), words);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(screen.y + at),
                         _mm_unpackhi_epi64(words, words));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(screen.z + at), zTurned);
    }
    return true;
}

template <bool kScreen>
void ViewAll(const MeshVertex* source, MeshVertex* destination, int16_t count,
             const ViewSettings& view, const ScreenOutputs& screen) {
    static_assert(sizeof(MeshVertex) == 3 * sizeof(int32_t));
    const Turn turn = TurnFor(view.angleX, view.angleY, view.angleZ);
    int32_t k = 0;
    const auto viewOne = [&](int32_t at) {
        const MeshVertex v = Viewed(source[at], turn, view);
        destination[at] = v;
        if constexpr (kScreen) {
            screen.x[at] = Wrap16(v.x);
            screen.y[at] = Wrap16(v.y);
            screen.z[at] = v.z;
        }
    };
    if (TurnFitsPairs(turn)) {
        const PairedTurn paired = PairedTurnFor(turn);
        for (; k + 4 <= count; k += 4) {
            if (!ViewFour<kScreen>(source + k, destination + k, paired, view, screen, k)) {
                for (int32_t at = k; at < k + 4; ++at) {
                    viewOne(at);
                }
            }
        }
    }
    for (; k < count; ++k) {
        viewOne(k);
    }
}

} // namespace

void ViewMesh(const MeshVertex* source, MeshVertex* destination, int16_t count,
              const ViewSettings& view) {
    ViewAll<false>(source, destination, count, view, {});
}

void ViewMeshOnScreen(const MeshVertex* source, MeshVertex* destination, int16_t count,
                      const ViewSettings& view, const ScreenOutputs& screen) {
    ViewAll<true>(source, destination, count, view, screen);
}

int16_t TurnAngle(int16_t angle, int16_t step) {
    int16_t turned = Add16(angle, step);
    if (turned > 1023) {
        turned = Sub16(turned, 1023);
    }
    return turned;
}
