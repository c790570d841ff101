// The relief, the galaxy, the panel and the title picture.
#include "pictures.h"

#include <algorithm>
#include <cmath>

#include "glyphs.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Index 0 black, 253..255 the text greys as the words scene shows them.
void SetTextGreys(IndexedPicture& picture) {
    const uint8_t greys[3] = {200, 220, 240};
    for (int i = 0; i < 3; ++i) {
        for (int c = 0; c < 3; ++c) {
            picture.colours[static_cast<size_t>(253 + i) * 3 + static_cast<size_t>(c)] = greys[i];
        }
    }
}

// Glow of a coverage field: a blurred copy, for halos around bright shapes.
Field Glow(const Field& coverage, int radius) {
    Field glow = coverage;
    Blur(glow, radius);
    return glow;
}

} // namespace

// The relief: rows of rounded dimples, offset every other row like hammered metal,
// with a faint grain. Each value is a sideways shift of a reflected texel (0..48). The
// pattern repeats every 32 columns and every 50 rows, and its valleys lie on the top
// and bottom rows, so that coordinates running on through the page meet it seamlessly.
IndexedPicture MakeReliefPicture() {
    IndexedPicture picture;
    picture.pixels.resize(320 * 200);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const int row = y / 25;
            double best = 0;
            for (int k = row - 1; k <= row + 1; ++k) {
                const double cy = 12.5 + 25.0 * k;
                const double offset = (((k % 2) + 2) % 2 == 0) ? 16.0 : 0.0;
                const double nearest = std::round((x - offset) / 32.0);
                for (int j = -1; j <= 1; ++j) {
                    const double dx = x - (offset + 32.0 * (nearest + j));
                    const double dy = y - cy;
                    const double d = std::sqrt(dx * dx + dy * dy) / 15.5;
                    if (d < 1) {
                        best = std::max(best, (1 - d * d) * (1 - d * d));
                    }
                }
            }
            const double grain = Fractal(x / 16.0, y / 10.0, 3, 17, 20) - 0.5;
            const double edge = SmoothStep(0, 6, y) * SmoothStep(0, 6, 199 - y);
            const double value = (best * 44 + grain * 6 * best) * edge;
            picture.pixels[static_cast<size_t>(y * 320 + x)] =
                static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 48L));
        }
    }
    for (int i = 0; i < 256; ++i) {
        const uint8_t grey = static_cast<uint8_t>(std::min(255, i * 5));
        for (int c = 0; c < 3; ++c) {
            picture.colours[static_cast<size_t>(i) * 3 + static_cast<size_t>(c)] = grey;
        }
    }
    return picture;
}

// A spiral galaxy seen at a slant: a hot core, blue arms with pink star-forming knots and
// dark dust lanes, over a faint nebula and stars. Its centre is what the objects reflect.
IndexedPicture MakeGalaxyPicture() {
    Canvas canvas(320, 200);
    const double tilt = 0.42;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const double dx = x - 160.0;
            const double dy = y - 100.0;
            const double u = dx * std::cos(tilt) + dy * std::sin(tilt);
            const double v = (-dx * std::sin(tilt) + dy * std::cos(tilt)) / 0.52;
            const double r = std::sqrt(u * u + v * v);
            const double theta = std::atan2(v, u);
            const double phase = 2 * theta - 3.6 * std::log(r + 4.0);
            const double clumps = 0.55 + 0.9 * Fractal(u * 0.06 + 50, v * 0.06 + 50, 4, 3);
            const double arms = std::pow(0.5 + 0.5 * std::cos(phase), 2.5) * clumps;
            const double dust =
                std::pow(0.5 + 0.5 * std::cos(phase + 0.75), 5.0) * SmoothStep(6, 20, r);
            const double disk = std::exp(-r / 48.0);
            const double core = std::exp(-r / 7.0) + 0.55 * std::exp(-r / 20.0);

            const double haze = Fractal(x * 0.018, y * 0.025, 5, 11);
            Rgb colour = Ramp({{0, {0.0, 0.0, 0.02}},
                               {0.5, {0.04, 0.01, 0.09}},
                               {0.75, {0.12, 0.03, 0.18}},
                               {1, {0.05, 0.18, 0.25}}},
                              haze);
            colour = colour + Rgb{1.0, 0.88, 0.62} * (core * 1.1);
            colour = colour + Rgb{0.35, 0.55, 1.0} * (disk * arms * 1.9);
            colour = colour + Rgb{0.75, 0.6, 0.8} * (disk * 0.35);
            colour = colour * (1 - 0.75 * dust * disk * 2.2 > 0.15 ? 1 - 0.75 * dust : 0.15);
            // Star-forming knots: pink sparks along the arms.
            const double knot = HashUnit(x, y, 29);
            if (knot < 0.05 * arms * disk * 4) {
                colour = Screen(colour, Rgb{1.0, 0.35, 0.6} * (0.5 + 0.5 * knot / 0.2));
            }
            canvas.At(x, y) = colour;
        }
    }
    AddStars(canvas, 5, 0.006, 0.9);
    IndexedPicture picture = Quantise(canvas, {1, 255, true, 0.8});
    return picture;
}

// A machined panel: brushed steel with a faint hexagon grid, a bevelled brass frame,
// rivets in the corners and a chrome ring around a glowing plasma core. It reads as a
// shape from far away and as a surface from close up.
IndexedPicture MakePanelPicture() {
    Canvas canvas(320, 200);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const double brushed = Fractal(x * 0.01, y * 0.9, 4, 41);
            Rgb colour = Rgb{0.17, 0.19, 0.24} * (0.7 + 0.6 * brushed);
            // Hexagon grid lines.
            const double hx = x / 18.0;
            const double hy = y / 18.0 * 1.1547;
            const double q = hx - hy * 0.5;
            const double rq = std::round(q);
            const double rr = std::round(hy);
            const double fq = q - rq;
            const double fr = hy - rr;
            const double hexDistance = std::max({std::abs(fq), std::abs(fr), std::abs(fq + fr)});
            const double line = SmoothStep(0.42, 0.5, hexDistance);
            colour = colour + Rgb{0.05, 0.3, 0.38} * (line * 0.55);

            // The brass frame with its bevel.
            const int edge = std::min({x, y, 319 - x, 199 - y});
            if (edge < 14) {
                const double shine = Fractal(x * 0.05, y * 0.05, 3, 43);
                Rgb brass =
                    Ramp({{0, {0.35, 0.18, 0.05}}, {0.5, {0.85, 0.6, 0.25}}, {1, {1.0, 0.9, 0.6}}},
                         0.3 + 0.5 * shine + 0.2 * (1 - edge / 14.0));
                if (edge < 3) {
                    const bool lit = (x < 3 || y < 3) && !(319 - x < 3 || 199 - y < 3);
                    brass = lit ? Mix(brass, Rgb{1, 0.97, 0.85}, 0.6) : brass * 0.45;
                } else if (edge >= 11) {
                    const bool lit = (319 - x < 14 || 199 - y < 14);
                    brass = lit ? Mix(brass, Rgb{1, 0.95, 0.8}, 0.4) : brass * 0.35;
                }
                colour = brass;
            } else if (edge < 17) {
                colour = colour * 0.35;
            }

            // Corner rivets: small lit spheres.
            const double rivets[4][2] = {{28, 28}, {291, 28}, {28, 171}, {291, 171}};
            for (const auto& rivet : rivets) {
                const double rx = (x - rivet[0]) / 7.0;
                const double ry = (y - rivet[1]) / 7.0;
                const double d2 = rx * rx + ry * ry;
                if (d2 < 1) {
                    const double nz = std::sqrt(1 - d2);
                    const double light = Clamp01(-0.5 * rx - 0.5 * ry + 0.7 * nz);
                    colour = Rgb{0.25, 0.27, 0.32} + Rgb{0.75, 0.75, 0.7} * std::pow(light, 3);
                } else if (d2 < 1.6) {
                    colour = colour * (0.5 + 0.5 * (d2 - 1) / 0.6);
                }
            }

            // Chrome ring and plasma core.
            const double cx = x - 159.5;
            const double cy = y - 99.5;
            const double r = std::sqrt(cx * cx + cy * cy);
            const double angle = std::atan2(cy, cx);
            if (r < 56) {
                const double p = std::sin(x * 0.11) + std::sin(y * 0.13 + 1.0) +
                                 std::sin((x + y) * 0.07) + std::sin(r * 0.23 - angle * 2);
                const double t = 0.5 + 0.5 * std::sin(p * 1.6);
                Rgb plasma = Ramp({{0, {0.05, 0.0, 0.25}},
                                   {0.3, {0.0, 0.55, 0.9}},
                                   {0.5, {0.85, 1.0, 1.0}},
                                   {0.7, {0.95, 0.2, 0.75}},
                                   {1, {1.0, 0.6, 0.1}}},
                                  t);
                const double vignette = 1 - 0.55 * SmoothStep(30, 56, r);
                colour = plasma * vignette;
            } else if (r < 72) {
                const double across = (r - 56) / 16.0; // 0 inner, 1 outer
                const double facing = std::cos(angle + kPi * 0.75);
                const double profile = std::sin(across * kPi);
                const double light =
                    Clamp01(0.45 + 0.4 * facing * (across - 0.5) * 2 + 0.35 * profile);
                colour = Ramp({{0, {0.05, 0.05, 0.1}},
                               {0.45, {0.45, 0.55, 0.75}},
                               {0.8, {0.85, 0.9, 1.0}},
                               {1, {1, 1, 1}}},
                              light);
            } else if (r < 80) {
                colour = Screen(colour, Rgb{0.1, 0.6, 0.9} * ((80 - r) / 8.0 * 0.5));
            }
            canvas.At(x, y) = colour;
        }
    }
    return Quantise(canvas, {0, 256, false, 0.6});
}

// The title picture. Top half: a starry nebula with the name in chrome letters in its
// top right corner. Bottom half: a striped sun sinking behind mountains over a glowing
// grid. Colour 0 is black, and 253..255 stay free for the text greys.
IndexedPicture MakeTitlePicture() {
    Canvas canvas(320, 200);
    const double horizon = 160;
    const double sunX = 160;
    const double sunY = 138;
    const double sunR = 46;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            Rgb colour;
            if (y < horizon) {
                const double t = y / horizon;
                colour = Ramp({{0, {0.0, 0.0, 0.03}},
                               {0.45, {0.05, 0.01, 0.14}},
                               {0.8, {0.3, 0.04, 0.35}},
                               {1, {0.85, 0.25, 0.4}}},
                              t);
                const double cloud = Fractal(x * 0.012, y * 0.03, 5, 61);
                const double wisps = SmoothStep(0.5, 0.85, cloud) * (1 - t * 0.5);
                colour = Screen(colour, Rgb{0.15, 0.35, 0.6} * wisps);
                const double red = SmoothStep(0.55, 0.9, Fractal(x * 0.02 + 9, y * 0.05, 4, 67));
                colour = Screen(colour, Rgb{0.55, 0.08, 0.4} * (red * 0.6));
                // The sun and its halo.
                const double dx = x - sunX;
                const double dy = y - sunY;
                const double d = std::sqrt(dx * dx + dy * dy);
                colour = Screen(colour, Rgb{1.0, 0.35, 0.45} * (0.5 * std::exp(-(d - sunR) / 14.0) *
                                                                (d > sunR ? 1 : 0)));
                if (d < sunR) {
                    const double s = (y - (sunY - sunR)) / (2 * sunR);
                    Rgb sun = Ramp(
                        {{0, {1.0, 0.97, 0.55}}, {0.45, {1.0, 0.65, 0.2}}, {1, {0.95, 0.15, 0.55}}},
                        s);
                    // Horizontal cuts that widen toward the bottom.
                    const double band = y - (sunY - 6);
                    if (band > 0) {
                        const double period = 7.0;
                        const double gap = 1.0 + band / 12.0;
                        if (std::fmod(band, period) < gap) {
                            sun = colour;
                        }
                    }
                    colour = sun;
                }
                // Mountain silhouettes in front of the sun.
                const double ridge = horizon - 4 -
                                     22 * std::pow(Fractal(x * 0.02, 3.5, 5, 71), 2.2) *
                                         (0.35 + 0.65 * SmoothStep(0, 110, std::abs(x - 160.0)));
                if (y > ridge) {
                    const double rim = std::exp(-(y - ridge) / 2.0);
                    colour = Rgb{0.04, 0.01, 0.1} + Rgb{0.9, 0.3, 0.6} * (rim * 0.6);
                }
            } else {
                // The grid plane: lines in perspective, brighter toward the viewer.
                const double depth = 1.0 / (y - horizon + 1.5);
                const double gx = (x - 160) * depth * 2.2;
                const double gz = depth * 60.0;
                const double lineX = std::abs(gx - std::round(gx));
                const double lineZ = std::abs(gz - std::round(gz));
                const double widthX = depth * 4.0 + 0.03;
                const double glowX = std::exp(-lineX / widthX);
                const double glowZ =
                    std::exp(-lineZ / (gz * 0.06 + 0.02)) * SmoothStep(0, 14, y - horizon);
                const double fade = SmoothStep(0, 25, y - horizon);
                colour = Rgb{0.03, 0.0, 0.08} + Rgb{0.1, 0.0, 0.15} * fade;
                colour = Screen(colour, Rgb{1.0, 0.25, 0.8} *
                                            (std::max(glowX, glowZ) * (0.35 + 0.65 * fade)));
                // The sun's reflection: a soft streak of rippled light.
                const double reflect = std::exp(-std::abs(x - sunX) / 16.0) *
                                       (0.5 + 0.5 * std::sin(y * 2.1)) * (1 - fade * 0.7);
                colour = Screen(colour, Rgb{1.0, 0.5, 0.3} * (reflect * 0.6));
            }
            canvas.At(x, y) = colour;
        }
    }
    // Stars only in the dark part of the sky.
    Canvas stars(320, 200);
    AddStars(stars, 77, 0.005, 1.0);
    for (int y = 0; y < 115; ++y) {
        for (int x = 0; x < 320; ++x) {
            const double dx = x - sunX;
            const double dy = y - sunY;
            if (dx * dx + dy * dy > (sunR + 6) * (sunR + 6)) {
                canvas.At(x, y) = Screen(canvas.At(x, y), stars.At(x, y) * (1 - y / 130.0));
            }
        }
    }

    // The name in chrome, narrow letters in the top right corner. The words scene later
    // writes its greetings heading across the top left (to column 138) and its lines from
    // row 36 down, and a name under them would make both unreadable.
    const double capHeight = 33;
    const double capTop = 2;
    Field letters = RenderWord(kCondensedBoldFont, "VURIDER", 30, capHeight / 0.729, 1.5, 320, 200,
                               242, capTop + capHeight);
    Field outline = letters;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            double m = 0;
            for (int k = -2; k <= 2; ++k) {
                for (int j = -2; j <= 2; ++j) {
                    if (k * k + j * j <= 5) {
                        m = std::max(m, letters.Clamped(x + j, y + k));
                    }
                }
            }
            outline.At(x, y) = m;
        }
    }
    const Field glow = Glow(outline, 7);
    Field soft = letters;
    Blur(soft, 1);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            Rgb colour = canvas.At(x, y);
            colour = Screen(colour, Rgb{0.8, 0.2, 1.0} * (glow.At(x, y) * 0.9));
            colour = Mix(colour, Rgb{0.02, 0.0, 0.05}, outline.At(x, y));
            const double cover = letters.At(x, y);
            if (cover > 0) {
                const double t = (y - capTop) / capHeight;
                Rgb chrome = Ramp({{0, {0.97, 0.99, 1.0}},
                                   {0.25, {0.7, 0.85, 1.0}},
                                   {0.5, {0.2, 0.35, 0.85}},
                                   {0.53, {0.06, 0.03, 0.18}},
                                   {0.58, {1.0, 0.85, 0.5}},
                                   {0.8, {0.95, 0.45, 0.2}},
                                   {1, {0.45, 0.1, 0.15}}},
                                  t);
                const double bevel = soft.Clamped(x - 1, y - 1) - soft.Clamped(x + 1, y + 1);
                chrome = bevel > 0 ? Mix(chrome, Rgb{1, 1, 1}, Clamp01(bevel * 1.4))
                                   : chrome * (1 + std::max(-0.7, bevel));
                colour = Mix(colour, chrome, cover);
            }
            canvas.At(x, y) = colour;
        }
    }
    IndexedPicture picture = Quantise(canvas, {1, 252, true, 0.7});
    SetTextGreys(picture);
    return picture;
}
