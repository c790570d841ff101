// The textured polygon filler. Two edge walkers run down the two chains of vertices
// from the top vertex, stepping x with an error term and u, v in 16.16; each line's
// span is clipped to the screen and drawn by an inner loop of two 32-bit additions per
// pixel, the destination address sharing a word with the u fraction and the texel
// address sharing a word with the v fraction.
#include "vector/polygon_filler.h"

#include "intro/wrap.h"
#include "screen/pages.h"

uint16_t DestRowWidth = 320;
uint16_t TextureRowWidth = 256;
const std::array<TexCoord, 4> PictureCorners = {{{0, 0}, {319, 0}, {319, 199}, {0, 199}}};

namespace {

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
};

// One end of a span.
struct SpanEnd {
    int16_t x = 0;
    int32_t u = 0;
    int32_t v = 0;
};

// The polygon being drawn.
struct PolygonState {
    const ScreenPoint* points = nullptr;
    const TexCoord* tex = nullptr;
    uint16_t count = 0;
    const uint8_t* texture = nullptr;
    uint16_t base = 0;
    uint16_t topIndex = 0;
    int16_t minY = 0;
    int16_t maxY = 0;
    int16_t curY = 0;
    EdgeWalker backward; // topIndex, topIndex - 1, ...
    EdgeWalker forward;  // topIndex, topIndex + 1, ...
};

PolygonState polygon;

int32_t Abs32(int32_t x) {
    return x < 0 ? -x : x;
}

// The magnitude of a 16.16 step as the unsigned word the inner loop adds.
uint32_t Magnitude(int32_t x) {
    return x < 0 ? 0U - static_cast<uint32_t>(x) : static_cast<uint32_t>(x);
}

// Sets up the walker's next edge; the chain's direction gives the next vertex.
void StartEdge(EdgeWalker& walker, bool backward) {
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
        walker.dy = WrapU16(Abs32(int32_t{walker.endY} - int32_t{polygon.curY}));
        if (walker.dy == 0) {
            // A horizontal edge: x jumps to its end, unless the chain is back at the top.
            if (next == polygon.topIndex) {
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
        return;
    }
}

// Moves the walker down one line: x runs ahead of the exact line toward the end vertex.
void StepEdge(EdgeWalker& walker) {
    while (walker.err < walker.adx && walker.x != walker.endX) {
        walker.err = Add16(walker.err, Wrap16(walker.dy));
        walker.x = Add16(walker.x, walker.step);
    }
    walker.err = Sub16(walker.err, Wrap16(walker.adx));
    walker.u = Add32(walker.u, walker.du);
    walker.v = Add32(walker.v, walker.dv);
}

// Clips and draws one span on line curY between a and b.
void DrawTexturedSpan(SpanEnd a, SpanEnd b) {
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
    const SpanEnd& start = fromA ? a : b;
    const SpanEnd& other = fromA ? b : a;
    const uint16_t dirWord = start.x < other.x ? uint16_t{1} : uint16_t{65535};
    const bool vGrows = fromA ? b.v > a.v : b.v <= a.v;
    const uint16_t rowStep = vGrows ? TextureRowWidth : WrapU16(-int32_t{TextureRowWidth});

    const uint32_t uStep = Magnitude(du);
    const uint32_t vStep = Magnitude(dv);
    const int32_t rowWhole = vGrows ? int32_t{TextureRowWidth} : -int32_t{TextureRowWidth};
    const uint16_t addrStep =
        WrapU16(int64_t{uStep >> 16} + int64_t{vStep >> 16} * int64_t{rowWhole});

    const uint16_t dest = WrapU16(int32_t{polygon.curY} * DestRowWidth + start.x);
    const uint16_t texel =
        WrapU16(int64_t{polygon.base} + int64_t{start.v >> 16} * TextureRowWidth + (start.u >> 16));

    // D: u fraction over the destination address; S: v fraction over the texel address.
    uint32_t d = dest;
    uint32_t s = texel;
    const uint32_t dAdd = (uStep << 16);
    const uint32_t sAdd = (vStep << 16) + addrStep;
    auto advance = [&](uint16_t dir) {
        const uint64_t dSum = uint64_t{d} + dAdd + dir;
        d = static_cast<uint32_t>(dSum);
        const uint64_t sSum = uint64_t{s} + sAdd + (dSum >> 32);
        s = static_cast<uint32_t>(sSum);
        if ((sSum >> 32) != 0) {
            s = (s & 0xFFFF0000U) | WrapU16(int32_t{WrapU16(s)} + rowStep);
        }
    };

    // The first pixel already shows the texel one step in from the start end.
    advance(0);
    uint8_t* page = RenderPage;
    const uint8_t* texture = polygon.texture;
    for (int32_t i = 0; i < count; ++i) {
        page[WrapU16(d)] = texture[WrapU16(s)];
        advance(dirWord);
    }
}

} // namespace

void DrawTexturedPolygon(const ScreenPoint* points, const TexCoord* tex, uint16_t n,
                         const uint8_t* texture, uint16_t base) {
    if (n == 0 || RenderPage == nullptr) {
        return;
    }
    polygon.points = points;
    polygon.tex = tex;
    polygon.count = n;
    polygon.texture = texture;
    polygon.base = base;

    int16_t minY = 200;
    int16_t maxY = -1;
    int32_t topIndex = -1;
    for (uint16_t i = 0; i < n; ++i) {
        if (points[i].y < minY) {
            minY = points[i].y;
            topIndex = i; // ties for the top go to the lowest index
        }
        if (points[i].y >= maxY) {
            maxY = points[i].y;
        }
    }
    if (minY > 199 || maxY < 0) {
        return;
    }
    if (maxY > 199) {
        maxY = 199;
    }
    polygon.topIndex = static_cast<uint16_t>(topIndex);
    polygon.minY = minY;
    polygon.maxY = maxY;

    polygon.curY = minY;
    polygon.backward = EdgeWalker{};
    polygon.forward = EdgeWalker{};
    polygon.backward.index = polygon.topIndex;
    polygon.forward.index = polygon.topIndex;
    polygon.backward.x = points[topIndex].x;
    polygon.forward.x = points[topIndex].x;
    StartEdge(polygon.backward, true);
    StartEdge(polygon.forward, false);

    // The top line itself is never drawn; lines above the screen are stepped through.
    for (int32_t y = int32_t{minY} + 1; y <= maxY; ++y) {
        polygon.curY = static_cast<int16_t>(y);
        StepEdge(polygon.backward);
        StepEdge(polygon.forward);
        if (y >= 0) {
            DrawTexturedSpan(SpanEnd{polygon.backward.x, polygon.backward.u, polygon.backward.v},
                             SpanEnd{polygon.forward.x, polygon.forward.u, polygon.forward.v});
        }
        if (polygon.backward.endY == polygon.curY) {
            StartEdge(polygon.backward, true);
        }
        if (polygon.forward.endY == polygon.curY) {
            StartEdge(polygon.forward, false);
        }
    }
}
