// The textured polygon filler. Two edge walkers run down the two chains of vertices
// from the top vertex, stepping x with an error term and u, v in 16.16; each line's
// span is clipped to the screen and drawn by an inner loop of two 32-bit additions per
// pixel, the destination address sharing a word with the u fraction and the texel
// address sharing a word with the v fraction; the two words are the halves of one
// 64-bit word, so that one addition does both and passes the carry between them.
#include "vector/polygon_filler.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// AVX2 is chosen at run time: the rest of the filler keeps to SSE2.
#if defined(__SSE2__) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define FILLER_AVX2 1
#include <immintrin.h>
#else
#define FILLER_AVX2 0
#endif

#include "maths/wrap.h"
#include "screen/pages.h"

uint16_t DestRowWidth = 320;
uint16_t TextureRowWidth = 256;
const std::array<TexCoord, 4> PictureCorners = {{{0, 0}, {319, 0}, {319, 199}, {0, 199}}};

namespace {

// Whether the processor has AVX2, asked once.
bool ProcessorHasAvx2() {
#if FILLER_AVX2
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

// Whether long spans fetch their texels eight at once (AVX2).
bool WideLanes = ProcessorHasAvx2();

// One chain of edges, walked a line at a time.
struct EdgeWalker {
    int16_t x = 0;
    int32_t u = 0; // 16.16 texture position on the current line
    int32_t v = 0;
    int32_t du = 0; // 16.16 increments per line
    int32_t dv = 0;
    uint16_t dy = 0;  // lines of the edge
    uint16_t adx = 0; // |endX - start x|
    int16_t step = 1; // direction of x along the edge
    int16_t err = 0;  // error term of the x stepping
    int16_t endY = 0;
    int16_t endX = 0;
    uint16_t index = 0; // the vertex the edge heads for
    // Where adx + dy <= 32,768 the error term never leaves 16 bits and stays in [0, dy)
    // between lines, so a line's pixel-by-pixel stepping comes to adx / dy pixels, one more
    // while err < adx % dy, and never past the end vertex: the whole form.
    bool whole = false;
    uint16_t quotient = 0;  // adx / dy
    uint16_t remainder = 0; // adx % dy
    uint16_t left = 0;      // pixels from x to endX
};

// One end of a span.
struct SpanEnd {
    int16_t x = 0;
    int32_t u = 0;
    int32_t v = 0;
};

// The polygon being drawn.
struct Polygon {
    const ScreenPoint* points = nullptr;
    const TexCoord* tex = nullptr;
    uint16_t count = 0;
    uint16_t topIndex = 0;
};

// Where and from what the spans are drawn; the same for every line of a polygon.
struct SpanTarget {
    uint8_t* page = nullptr;
    const uint8_t* texture = nullptr;
    uint16_t base = 0;
    uint16_t textureRow = 0;
    uint16_t destRow = 0;
};

int32_t Abs32(int32_t x) {
    return x < 0 ? -x : x;
}

// The magnitude of a 16.16 step as the unsigned word the inner loop adds.
uint32_t Magnitude(int32_t x) {
    return x < 0 ? 0U - static_cast<uint32_t>(x) : static_cast<uint32_t>(x);
}

// Sets up the walker's next edge from line curY; the chain's direction gives the next
// vertex.
void StartEdge(const Polygon& polygon, int16_t curY, EdgeWalker& walker, bool backward) {
    const uint16_t n = polygon.count;
    for (;;) {
        const uint16_t start = walker.index;
        walker.x = polygon.points[start].x;
        uint16_t next = 0;
        if (backward) {
            next = start == 0 ? static_cast<uint16_t>(n - 1) : static_cast<uint16_t>(start - 1);
        } else {
            next = start + 1U == n ? uint16_t{0} : static_cast<uint16_t>(start + 1);
        }
        walker.index = next;
        walker.endY = polygon.points[next].y;
        walker.dy = WrapU16(Abs32(int32_t{walker.endY} - int32_t{curY}));
        if (walker.dy == 0) {
            // A horizontal edge: x jumps to its end, unless the chain is back at the top.
            if (next == polygon.topIndex) {
                walker.whole = false;
                return;
            }
            continue;
        }
        walker.endX = polygon.points[next].x;
        walker.u = Mul32(polygon.tex[start].u, 65536);
        walker.v = Mul32(polygon.tex[start].v, 65536);
        const int32_t dx = int32_t{walker.endX} - int32_t{walker.x};
        walker.step = dx < 0 ? int16_t{-1} : int16_t{1};
        walker.adx = WrapU16(Abs32(dx));
        walker.err = 0;
        const int32_t dy = walker.dy;
        walker.du = Sub32(Mul32(polygon.tex[next].u, 65536), walker.u) / dy;
        walker.dv = Sub32(Mul32(polygon.tex[next].v, 65536), walker.v) / dy;
        walker.whole = int32_t{walker.adx} + dy <= 32768;
        walker.quotient = static_cast<uint16_t>(walker.adx / dy);
        walker.remainder = static_cast<uint16_t>(walker.adx % dy);
        walker.left = walker.adx;
        return;
    }
}

// Moves x by k pixels toward the end vertex, stopping there.
inline void MoveWhole(EdgeWalker& walker, uint32_t k) {
    k = std::min<uint32_t>(k, walker.left);
    walker.left = static_cast<uint16_t>(walker.left - k);
    walker.x = Wrap16(int32_t{walker.x} + int32_t{walker.step} * static_cast<int32_t>(k));
}

// One line down for a walker in the whole form.
inline void StepWhole(EdgeWalker& walker) {
    // err < remainder exactly when err - remainder is negative.
    int32_t err = int32_t{walker.err} - walker.remainder;
    uint32_t k = walker.quotient;
    if (err < 0) {
        err += walker.dy;
        ++k;
    }
    walker.err = static_cast<int16_t>(err);
    MoveWhole(walker, k);
    walker.u = Add32(walker.u, walker.du);
    walker.v = Add32(walker.v, walker.dv);
}

// Moves the walker down one line: x runs ahead of the exact line toward the end vertex.
inline void StepEdge(EdgeWalker& walker) {
    if (walker.whole) {
        StepWhole(walker);
        return;
    }
    // The error term may wrap: one pixel at a time, as the 16-bit registers did.
    while (walker.err < walker.adx && walker.x != walker.endX) {
        walker.err = Add16(walker.err, Wrap16(walker.dy));
        walker.x = Add16(walker.x, walker.step);
    }
    walker.err = Sub16(walker.err, Wrap16(walker.adx));
    walker.u = Add32(walker.u, walker.du);
    walker.v = Add32(walker.v, walker.dv);
}

// Moves the walker down `lines` lines at once, as that many single steps would.
void StepEdgeLines(EdgeWalker& walker, int32_t lines) {
    if (!walker.whole) {
        for (int32_t i = 0; i < lines; ++i) {
            StepEdge(walker);
        }
        return;
    }
    // After the lines err = err0 + k * dy - lines * adx lies in [0, dy), which fixes the
    // pixels k; once x stops at the end vertex err no longer matters.
    const int64_t owed = int64_t{lines} * walker.adx - walker.err;
    const int64_t k = owed <= 0 ? 0 : (owed + walker.dy - 1) / walker.dy;
    walker.err = static_cast<int16_t>(k * walker.dy - owed);
    MoveWhole(walker, static_cast<uint32_t>(std::min<int64_t>(k, walker.left)));
    // n additions that wrap at 32 bits are one multiplication that wraps.
    const uint32_t n = static_cast<uint32_t>(lines);
    walker.u = static_cast<int32_t>(static_cast<uint32_t>(walker.u) +
                                    n * static_cast<uint32_t>(walker.du));
    walker.v = static_cast<int32_t>(static_cast<uint32_t>(walker.v) +
                                    n * static_cast<uint32_t>(walker.dv));
}

#if defined(__SSE2__)
// Spans of at least this many pixels are drawn eight pixels at a time.
constexpr int32_t kLaneSpanMin = 16;

// The word of every 16-bit lane of a vector.
inline __m128i Words(uint32_t word) {
    return _mm_set1_epi16(static_cast<int16_t>(static_cast<uint16_t>(word)));
}

// The word of every 32-bit lane of a vector.
inline __m128i Dwords(uint32_t word) {
    return _mm_set1_epi32(static_cast<int32_t>(word));
}

// Draws pixel L of a group of eight from the texel offset in the top half of 32-bit lane
// L of tu (L < 4) or L - 4 of tuHigh.
template <int L, int Dir>
inline void LanePixel(uint8_t* page, int32_t at, const uint8_t* texture, __m128i tu,
                      __m128i tuHigh) {
    if constexpr (L < 4) {
        page[at + L * Dir] = texture[_mm_extract_epi16(tu, 2 * L + 1)];
    } else {
        page[at + L * Dir] = texture[_mm_extract_epi16(tuHigh, 2 * L - 7)];
    }
}

// Draws the last count % 8 pixels of a span, those its groups of eight leave, from the
// lanes as LanePixel reads them.
template <int Dir>
[[gnu::always_inline]] inline void DrawLaneTail(uint8_t* page, int32_t at, const uint8_t* texture,
                                                int32_t count, __m128i tu, __m128i tuHigh) {
    switch (count & 7) {
    case 7:
        LanePixel<6, Dir>(page, at, texture, tu, tuHigh);
        [[fallthrough]];
    case 6:
        LanePixel<5, Dir>(page, at, texture, tu, tuHigh);
        [[fallthrough]];
    case 5:
        LanePixel<4, Dir>(page, at, texture, tu, tuHigh);
        [[fallthrough]];
    case 4:
        LanePixel<3, Dir>(page, at, texture, tu, tuHigh);
        [[fallthrough]];
    case 3:
        LanePixel<2, Dir>(page, at, texture, tu, tuHigh);
        [[fallthrough]];
    case 2:
        LanePixel<1, Dir>(page, at, texture, tu, tuHigh);
        [[fallthrough]];
    case 1:
        LanePixel<0, Dir>(page, at, texture, tu, tuHigh);
        break;
    default:
        break;
    }
}

// The span's pixels eight at a time. Pixel 8g + j has its texel offset and u fraction in
// one 32-bit lane (offset on top, so that the u carry reaches it by itself) of tu for
// j < 4, of tuHigh for the rest, and its v fraction in 16-bit lane j of vf, held with its
// top bit flipped so that a signed comparison tells a carry out of the addition.
// Kept out of line: its loop then keeps every vector in a register of its own.
template <int Dir>
[[gnu::noinline]] void DrawLanes(uint8_t* page, int32_t at, const uint8_t* texture, int32_t count,
                                 __m128i tu, __m128i tuHigh, __m128i vf, __m128i tuGroup,
                                 __m128i vfGroup, __m128i row) {
    const __m128i vfGroupFlipped = _mm_xor_si128(vfGroup, _mm_set1_epi16(INT16_MIN));
    for (int32_t groups = count >> 3; groups > 0; --groups) {
        LanePixel<0, Dir>(page, at, texture, tu, tuHigh);
        LanePixel<1, Dir>(page, at, texture, tu, tuHigh);
        LanePixel<2, Dir>(page, at, texture, tu, tuHigh);
        LanePixel<3, Dir>(page, at, texture, tu, tuHigh);
        LanePixel<4, Dir>(page, at, texture, tu, tuHigh);
        LanePixel<5, Dir>(page, at, texture, tu, tuHigh);
        LanePixel<6, Dir>(page, at, texture, tu, tuHigh);
        LanePixel<7, Dir>(page, at, texture, tu, tuHigh);
        at += 8 * Dir;
        // A v fraction carried where its new value is below the addition; the lanes hold
        // their words with the top bit flipped, so the addition is flipped to compare.
        vf = _mm_add_epi16(vfGroup, vf);
        const __m128i vCarry = _mm_cmpgt_epi16(vfGroupFlipped, vf);
        tu = _mm_add_epi32(
            tu, _mm_add_epi32(_mm_and_si128(_mm_unpacklo_epi16(vCarry, vCarry), row), tuGroup));
        tuHigh = _mm_add_epi32(
            tuHigh, _mm_add_epi32(_mm_and_si128(_mm_unpackhi_epi16(vCarry, vCarry), row), tuGroup));
    }
    DrawLaneTail<Dir>(page, at, texture, count, tu, tuHigh);
}

#if FILLER_AVX2
// The word of every 32-bit lane of a 256-bit vector.
[[gnu::target("avx2")]] inline __m256i AllLanes(uint32_t word) {
    return _mm256_set1_epi32(static_cast<int32_t>(word));
}

// What a group of eight pixels adds to the lanes of DrawWideLanes, and how its texels are
// laid on the page.
struct WideSteps {
    __m256i vfGroup;
    __m256i vfGroupFlipped;
    __m256i tuGroup;
    __m256i row;
    __m256i pick;
    __m256i halves;
};

// Draws the eight pixels of one group from `at` and steps the lanes on to the next group.
template <int Dir>
[[gnu::always_inline, gnu::target("avx2")]] inline void
DrawWideGroup(uint8_t* page, int32_t at, const int* words, __m256i& tu, __m256i& vf,
              const WideSteps& steps) {
    const __m256i texels = _mm256_i32gather_epi32(words, _mm256_srli_epi32(tu, 16), 1);
    const __m256i bytes =
        _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(texels, steps.pick), steps.halves);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(page + (Dir > 0 ? at : at - 7)),
                     _mm256_castsi256_si128(bytes));
    vf = _mm256_add_epi32(steps.vfGroup, vf);
    const __m256i vCarry = _mm256_cmpgt_epi32(steps.vfGroupFlipped, vf);
    tu = _mm256_add_epi32(tu, _mm256_add_epi32(_mm256_and_si256(vCarry, steps.row), steps.tuGroup));
}

// DrawLanes for AVX2, from the span's first offset over its u fraction and one step of
// each word: the eight texel offsets of a group in the top halves of the 32-bit lanes of
// one vector, the eight texels fetched at once as the words at those offsets (the span's
// offsets stay below 65,533, so the word's three bytes past the texel lie in the page),
// their low bytes gathered into the eight bytes the group covers on the page. The v
// fractions sit in the top halves of 32-bit lanes too, so that a carry shows per lane.
template <int Dir>
[[gnu::noinline, gnu::target("avx2")]] void
DrawWideLanes(uint8_t* page, int32_t at, const uint8_t* texture, int32_t count, uint32_t tuFirst,
              uint32_t tuAdd, uint32_t vAdd, uint32_t rowStep, uint32_t tuGroupWord) {
    // Pixel j of the first eight, j + 1 steps on, with the rows of its v carries.
    const __m256i steps1to8 = _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 8);
    const __m256i vSteps = _mm256_mullo_epi32(steps1to8, AllLanes(vAdd));
    const __m256i rows = _mm256_mullo_epi32(_mm256_srli_epi32(vSteps, 16), AllLanes(rowStep));
    __m256i tu = _mm256_add_epi32(_mm256_add_epi32(AllLanes(tuFirst), _mm256_slli_epi32(rows, 16)),
                                  _mm256_mullo_epi32(steps1to8, AllLanes(tuAdd)));
    // The fractions held with their top bit flipped, so that a signed comparison tells a
    // carry out of the addition.
    const __m256i flip = AllLanes(0x80000000U);
    __m256i vf = _mm256_xor_si256(_mm256_slli_epi32(vSteps, 16), flip);
    const __m256i vfGroup = AllLanes(vAdd << 19);
    const __m256i vfGroupFlipped = _mm256_xor_si256(vfGroup, flip);
    const __m256i tuGroup = AllLanes(tuGroupWord);
    const __m256i row = AllLanes(rowStep << 16);
    // The low byte of each texel word into the first four bytes of its 128-bit half, in
    // the order the pixels lie on the page (a leftward group lies from its last pixel
    // on), then the two halves' four bytes side by side.
    const __m256i pick =
        Dir > 0 ? _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0,
                                   4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1)
                : _mm256_setr_epi8(12, 8, 4, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 12,
                                   8, 4, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i halves = Dir > 0 ? _mm256_setr_epi32(0, 4, 0, 0, 0, 0, 0, 0)
                                   : _mm256_setr_epi32(4, 0, 0, 0, 0, 0, 0, 0);
    const int* const words = reinterpret_cast<const int*>(texture);
    const WideSteps steps{vfGroup, vfGroupFlipped, tuGroup, row, pick, halves};
    // Two groups a round: the loop's own count costs half as much per group.
    int32_t groups = count >> 3;
    if ((groups & 1) != 0) {
        DrawWideGroup<Dir>(page, at, words, tu, vf, steps);
        at += 8 * Dir;
    }
    for (groups >>= 1; groups > 0; --groups) {
        DrawWideGroup<Dir>(page, at, words, tu, vf, steps);
        DrawWideGroup<Dir>(page, at + 8 * Dir, words, tu, vf, steps);
        at += 16 * Dir;
    }
    const __m128i low = _mm256_castsi256_si128(tu);
    const __m128i high = _mm256_extracti128_si256(tu, 1);
    DrawLaneTail<Dir>(page, at, texture, count, low, high);
}
#endif

// Draws the span from its start end, when no texel offset along it leaves 0..65535: then
// the carry out of the texel offset into the v fraction is the same at every step (none
// for a step below 32,768, one for a step that stands for a negative one), and every
// offset is the plain sum of the start, the whole u and v parts passed and the row width
// for each v carry. The start has both fractions 0; its first step leaves out the
// leftward carry. Returns false, drawing nothing, where that does not hold.
bool DrawSpanInLanes(uint8_t* page, const uint8_t* texture, uint16_t dest, uint16_t texel,
                     uint32_t uStep, uint32_t vStep, uint16_t addrStep, bool rightward,
                     int32_t count, uint16_t rowStep, int32_t signedRow) {
    // The destination word steps by one; it must not carry into the u fraction but where
    // leftward it always does: every pixel's address stays in 0..65535.
    const int32_t last = rightward ? dest + count - 1 : dest - (count - 1);
    if (last < 0 || last > 65535) {
        return false;
    }
    // One step: the u fraction (with the leftward carry after the first step), the texel
    // offset, the v fraction with the carry out of the offset.
    const uint32_t leftward = rightward ? 0U : 1U;
    const uint32_t uAdd = uStep & 0xFFFF;
    const uint32_t vCarryIn = addrStep >> 15U;
    const uint32_t vAdd = (vStep & 0xFFFF) + vCarryIn;
    if (vAdd > 65535) {
        return false;
    }

    // Offsets after i steps: texel + P(i) + Q(i), P the u part and the step's own word,
    // Q the rows of the v carries, each monotonic; the offset a step reaches before its
    // row is added lies between the same bounds.
    const int32_t tAdd = int32_t{addrStep} - static_cast<int32_t>(vCarryIn << 16);
    const uint32_t steps = static_cast<uint32_t>(count);
    const int32_t p =
        tAdd * count + static_cast<int32_t>((steps * uAdd + (steps - 1) * leftward) >> 16);
    const int32_t q = signedRow * static_cast<int32_t>((steps * vAdd) >> 16);
    const int32_t highest = texel + std::max(p, 0) + std::max(q, 0);
    if (texel + std::min(p, 0) + std::min(q, 0) < 0 || highest > 65535) {
        return false;
    }

    // The offset over the u fraction, one step as one word.
    const uint32_t tuAdd = (uint32_t{addrStep} << 16) + uAdd + leftward;
    const uint32_t tu = (uint32_t{texel} << 16) - leftward;
    // Eight steps at once: the v fraction's part below 65,536 in the lane, its whole
    // carries as rows in the offset's step.
    const uint32_t vGroup = 8 * vAdd;
    const uint32_t tuGroup = 8 * tuAdd + (uint32_t{rowStep} * (vGroup >> 16) << 16);
#if FILLER_AVX2
    // The fetch of eight reads the word at each offset.
    if (WideLanes && highest <= 65532) {
        if (rightward) {
            DrawWideLanes<1>(page, dest, texture, count, tu, tuAdd, vAdd, rowStep, tuGroup);
        } else {
            DrawWideLanes<-1>(page, dest, texture, count, tu, tuAdd, vAdd, rowStep, tuGroup);
        }
        return true;
    }
#endif

    // Pixel j of the first eight, j + 1 steps on, with the rows of its v carries.
    const __m128i steps1to8 = _mm_setr_epi16(1, 2, 3, 4, 5, 6, 7, 8);
    const __m128i vfLanes =
        _mm_xor_si128(_mm_mullo_epi16(steps1to8, Words(vAdd)), _mm_set1_epi16(INT16_MIN));
    const __m128i rows = _mm_mullo_epi16(_mm_mulhi_epu16(steps1to8, Words(vAdd)), Words(rowStep));
    const __m128i zero = _mm_setzero_si128();
    const __m128i tuLanes = _mm_add_epi32(
        _mm_setr_epi32(static_cast<int32_t>(tu + tuAdd), static_cast<int32_t>(tu + 2 * tuAdd),
                       static_cast<int32_t>(tu + 3 * tuAdd), static_cast<int32_t>(tu + 4 * tuAdd)),
        _mm_unpacklo_epi16(zero, rows));
    const __m128i tuHighLanes = _mm_add_epi32(
        _mm_add_epi32(tuLanes, Dwords(4 * tuAdd)),
        _mm_sub_epi32(_mm_unpackhi_epi16(zero, rows), _mm_unpacklo_epi16(zero, rows)));
    const __m128i row = Dwords(uint32_t{rowStep} << 16);
    if (rightward) {
        DrawLanes<1>(page, dest, texture, count, tuLanes, tuHighLanes, vfLanes, Dwords(tuGroup),
                     Words(vGroup), row);
    } else {
        DrawLanes<-1>(page, dest, texture, count, tuLanes, tuHighLanes, vfLanes, Dwords(tuGroup),
                      Words(vGroup), row);
    }
    return true;
}
#endif

// Clips and draws one span on line y between a and b.
inline void DrawTexturedSpan(const SpanTarget& target, int32_t y, SpanEnd a, SpanEnd b) {
    // A span wholly left or right of the screen would be clipped away whole.
    if ((a.x < 0 && b.x < 0) || (a.x > 319 && b.x > 319)) {
        return;
    }
    // The width is taken in 32 bits so that it is never 0.
    const int32_t width = Abs32(int32_t{b.x} - int32_t{a.x}) + 1;
    const int32_t du = Sub32(b.u, a.u) / width;
    const int32_t dv = Sub32(b.v, a.v) / width;

    if (a.x < b.x) {
        if (a.x < 0) {
            a.u = Sub32(a.u, Mul32(a.x, du));
            a.v = Sub32(a.v, Mul32(a.x, dv));
            a.x = 0;
        }
        if (b.x > 319) {
            const int32_t over = int32_t{b.x} - 319;
            b.u = Sub32(b.u, Mul32(over, du));
            b.v = Sub32(b.v, Mul32(over, dv));
            b.x = 319;
        }
        if (a.x > b.x) {
            return;
        }
    } else {
        if (a.x > 319) {
            const int32_t over = int32_t{a.x} - 319;
            a.u = Add32(a.u, Mul32(over, du));
            a.v = Add32(a.v, Mul32(over, dv));
            a.x = 319;
        }
        if (b.x < 0) {
            b.u = Add32(b.u, Mul32(b.x, du));
            b.v = Add32(b.v, Mul32(b.x, dv));
            b.x = 0;
        }
        if (b.x > a.x) {
            return;
        }
    }
    const int32_t count = Abs32(int32_t{a.x} - int32_t{b.x}) + 1;

    // The walk starts at the end with the smaller u, so that u only ever grows.
    const bool fromA = b.u > a.u;
    const SpanEnd start = fromA ? a : b;
    const SpanEnd other = fromA ? b : a;
    const uint16_t dirWord = start.x < other.x ? uint16_t{1} : uint16_t{65535};
    const bool vGrows = fromA ? b.v > a.v : b.v <= a.v;
    const uint16_t rowStep = vGrows ? target.textureRow : WrapU16(-int32_t{target.textureRow});

    const uint32_t uStep = Magnitude(du);
    const uint32_t vStep = Magnitude(dv);
    // Only the low 16 bits count, so the row step may stand for the signed row width.
    const uint16_t addrStep = WrapU16((uStep >> 16) + (vStep >> 16) * rowStep);

    const uint16_t dest = WrapU16(y * target.destRow + start.x);
    const uint16_t texel = WrapU16(int64_t{target.base} +
                                   int64_t{start.v >> 16} * target.textureRow + (start.u >> 16));

#if defined(__SSE2__)
    if (count >= kLaneSpanMin &&
        DrawSpanInLanes(target.page, target.texture, dest, texel, uStep, vStep, addrStep,
                        dirWord == 1, count, rowStep,
                        vGrows ? int32_t{target.textureRow} : -int32_t{target.textureRow})) {
        return;
    }
#endif
    // D: u fraction over the destination address; S: v fraction over the texel address.
    // Both live in one 64-bit word, D in the low half: the carry out of D's u fraction
    // then reaches S's texel address by itself, and a carry out of S shows as a sum below
    // the word it was added to. Such a carry also steps the texel address a row, within
    // its 16 bits.
    constexpr uint64_t kTexelBits = uint64_t{0xFFFF} << 32;
    const uint64_t rowCarry = uint64_t{rowStep} << 32;
    uint64_t ds = (uint64_t{texel} << 32) | dest;
    auto advance = [&](uint64_t add) {
        uint64_t sum = ds + add;
        if (sum < ds) {
            sum = (sum & ~kTexelBits) | ((sum + rowCarry) & kTexelBits);
        }
        ds = sum;
    };
    const uint32_t dAdd = (uStep << 16);
    const uint32_t sAdd = (vStep << 16) + addrStep;
    // The first pixel already shows the texel one step in from the start end.
    advance((uint64_t{sAdd} << 32) | dAdd);
    // dAdd has nothing in its low 16 bits, so the direction word cannot carry out of it.
    const uint64_t add = (uint64_t{sAdd} << 32) | (dAdd + dirWord);
    uint8_t* page = target.page;
    const uint8_t* texture = target.texture;
    auto pixel = [&] {
        page[static_cast<uint16_t>(ds)] = texture[static_cast<uint16_t>(ds >> 32)];
        advance(add);
    };
    // Two pixels per round: the loop's own count costs half as much per pixel.
    if ((count & 1) != 0) {
        pixel();
    }
    for (int32_t pairs = count >> 1; pairs > 0; --pairs) {
        pixel();
        pixel();
    }
}

// Steps both walkers down and draws every line after y up to stop. The walkers are
// copied for the run, so that what changes from line to line can stay in registers.
void DrawLines(const SpanTarget& target, EdgeWalker& backward, EdgeWalker& forward, int32_t y,
               int32_t stop) {
    EdgeWalker b = backward;
    EdgeWalker f = forward;
    const bool whole = b.whole && f.whole;
    while (y < stop) {
        ++y;
        if (whole) {
            StepWhole(b);
            StepWhole(f);
        } else {
            StepEdge(b);
            StepEdge(f);
        }
        DrawTexturedSpan(target, y, SpanEnd{b.x, b.u, b.v}, SpanEnd{f.x, f.u, f.v});
    }
    backward = b;
    forward = f;
}

} // namespace

FillerLanes UseFillerLanes(FillerLanes widest) {
    WideLanes = widest == FillerLanes::kAvx2 && ProcessorHasAvx2();
    return WideLanes ? FillerLanes::kAvx2 : FillerLanes::kSse2;
}

void DrawTexturedPolygon(const ScreenPoint* points, const TexCoord* tex, uint16_t n,
                         const uint8_t* texture, uint16_t base) {
    if (n == 0 || RenderPage == nullptr) {
        return;
    }
    int16_t minY = 200;
    int16_t maxY = -1;
    int32_t topIndex = -1;
    bool allLeft = true;
    bool allRight = true;
    for (uint16_t i = 0; i < n; ++i) {
        if (points[i].y < minY) {
            minY = points[i].y;
            topIndex = i; // ties for the top go to the lowest index
        }
        if (points[i].y >= maxY) {
            maxY = points[i].y;
        }
        allLeft = allLeft && points[i].x < 0;
        allRight = allRight && points[i].x > 319;
    }
    if (minY > 199 || maxY < 0) {
        return;
    }
    // Every span end lies on an edge, between the x of two vertices: with all vertices on
    // one side of the screen every span would be clipped away whole.
    if (allLeft || allRight) {
        return;
    }
    if (maxY > 199) {
        maxY = 199;
    }
    const Polygon polygon{points, tex, n, static_cast<uint16_t>(topIndex)};
    const SpanTarget target{RenderPage, texture, base, TextureRowWidth, DestRowWidth};

    EdgeWalker backward; // topIndex, topIndex - 1, ...
    EdgeWalker forward;  // topIndex, topIndex + 1, ...
    backward.index = polygon.topIndex;
    forward.index = polygon.topIndex;
    StartEdge(polygon, minY, backward, true);
    StartEdge(polygon, minY, forward, false);

    // The top line itself is never drawn. y is the line the walkers stand on.
    int32_t y = minY;
    while (y < maxY) {
        if (y < -1) {
            // Lines above the screen draw nothing: the walkers jump to line -1, or to the
            // nearer end of an edge below them.
            int32_t stop = -1;
            for (const EdgeWalker* walker : {&backward, &forward}) {
                if (walker->endY > y && walker->endY < stop) {
                    stop = walker->endY;
                }
            }
            StepEdgeLines(backward, stop - y);
            StepEdgeLines(forward, stop - y);
            y = stop;
        } else {
            // Lines on the screen, as far as the end of the nearer edge.
            int32_t stop = maxY;
            for (const EdgeWalker* walker : {&backward, &forward}) {
                if (walker->endY > y && walker->endY < stop) {
                    stop = walker->endY;
                }
            }
            DrawLines(target, backward, forward, y, stop);
            y = stop;
        }
        if (backward.endY == y) {
            StartEdge(polygon, static_cast<int16_t>(y), backward, true);
        }
        if (forward.endY == y) {
            StartEdge(polygon, static_cast<int16_t>(y), forward, false);
        }
    }
}
