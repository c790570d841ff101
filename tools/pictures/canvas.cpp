// Procedural building blocks shared by the pictures.
#include "canvas.h"

#include <algorithm>
#include <cmath>

// Linear blend from a at t = 0 to b at t = 1; t is not clamped, so values outside 0..1 extrapolate
// past either end.
Rgb Mix(Rgb a, Rgb b, double t) {
    return a + (b - a) * t;
}

// Each channel is 1 - (1 - a)(1 - b), so for inputs in 0..1 the result is at least the larger
// input and at most 1; for example 0.5 and 0.5 give 0.75.
Rgb Screen(Rgb a, Rgb b) {
    return {1 - (1 - a.r) * (1 - b.r), 1 - (1 - a.g) * (1 - b.g), 1 - (1 - a.b) * (1 - b.b)};
}

// Coordinates are clamped separately, so (-3, 5) reads (0, 5) and a point past a corner reads that
// corner.
double Field::Clamped(int x, int y) const {
    return At(std::clamp(x, 0, width - 1), std::clamp(y, 0, height - 1));
}

double Clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

// The position is normalised and clamped to 0..1, then shaped by 3t² - 2t³, which is flat at both
// edges; a quarter of the way gives 0.15625.
double SmoothStep(double edge0, double edge1, double v) {
    const double t = Clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

// Seed, x and y are each multiplied by odd constants and folded together with a rotation,
// xor-shifts and multiplies, so neighbouring lattice points get unrelated values; negative
// coordinates are reinterpreted as unsigned.
uint32_t Hash(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = seed * 0x9E3779B9u;
    h ^= static_cast<uint32_t>(x) * 0x85EBCA6Bu;
    h = (h << 13) | (h >> 19);
    h ^= static_cast<uint32_t>(y) * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// Keeps the top 24 bits and divides by 2^24, so the largest result is (2^24 - 1) / 2^24, just
// below 1, in steps of 2^-24.
double HashUnit(int32_t x, int32_t y, uint32_t seed) {
    return static_cast<double>(Hash(x, y, seed) >> 8) / 16777216.0;
}

namespace {

// C++ % keeps the sign of v, so -1 % 8 is -1; adding the period turns it into 7. A period of zero
// or less disables wrapping.
int Wrapped(int v, int period) {
    if (period <= 0) {
        return v;
    }
    const int m = v % period;
    return m < 0 ? m + period : m;
}

// 6t⁵ - 15t⁴ + 10t³ has zero first and second derivatives at 0 and 1, so the noise shows no
// creases at cell borders; Fade(0.5) is 0.5.
double Fade(double t) {
    return t * t * t * (t * (t * 6 - 15) + 10);
}

} // namespace

// Hashes the four lattice corners of the cell around (x, y) and blends them with faded weights.
// Wrapping corner indices makes the lattice repeat: with period 4, the right corner of cell 3 is
// lattice column 0, so x = 4 matches x = 0.
double ValueNoise(double x, double y, uint32_t seed, int period) {
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const int ix = static_cast<int>(fx);
    const int iy = static_cast<int>(fy);
    const double tx = Fade(x - fx);
    const double ty = Fade(y - fy);
    const int x0 = Wrapped(ix, period);
    const int x1 = Wrapped(ix + 1, period);
    const int y0 = Wrapped(iy, period);
    const int y1 = Wrapped(iy + 1, period);
    const double a = HashUnit(x0, y0, seed);
    const double b = HashUnit(x1, y0, seed);
    const double c = HashUnit(x0, y1, seed);
    const double d = HashUnit(x1, y1, seed);
    // Interpolates along the top edge (a, b) and the bottom edge (c, d) by tx, then between the
    // two by ty; as a convex blend of values in [0, 1) it stays in that range.
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Each octave doubles the frequency, halves the weight and uses its own seed. Dividing by the
// weight total keeps the result in range: three octaves weigh 1 + 0.5 + 0.25 = 1.75.
double Fractal(double x, double y, int octaves, uint32_t seed, int period) {
    double sum = 0;
    double weight = 1;
    double total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += ValueNoise(x, y, seed + static_cast<uint32_t>(i) * 7919u, period) * weight;
        total += weight;
        weight *= 0.5;
        x *= 2;
        y *= 2;
        if (period > 0) {
            // Coordinates were doubled, so doubling the period keeps the repeat at the same
            // distance in input units: period 4 at octave 0 and period 8 at octave 1 both span 4
            // units.
            period *= 2;
        }
    }
    return sum / total;
}

// Values at or below the first stop take its colour, and values past the last stop take the last
// colour. Between stops the colour is mixed: for stops 0, 0.6 and 1, t = 0.3 lies halfway from the
// first stop to the second. If two stops share a position, the span is zero and the later colour
// is used.
Rgb Ramp(std::initializer_list<RampStop> stops, double t) {
    const RampStop* previous = stops.begin();
    if (t <= previous->at) {
        return previous->colour;
    }
    for (const RampStop& stop : stops) {
        if (t <= stop.at) {
            const double span = stop.at - previous->at;
            return Mix(previous->colour, stop.colour, span > 0 ? (t - previous->at) / span : 1);
        }
        previous = &stop;
    }
    return previous->colour;
}

// Each pass is a horizontal then a vertical box of width 2 × radius + 1. Positions outside the
// field clamp to the edge, so a constant field stays constant. A radius of zero or less leaves the
// field untouched.
void Blur(Field& field, int radius) {
    if (radius <= 0) {
        return;
    }
    std::vector<double> line;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < field.height; ++y) {
            // The row is copied first because the results are written back into the field; summing
            // in place would feed already blurred neighbours into the next sums.
            line.assign(field.values.begin() + y * field.width,
                        field.values.begin() + (y + 1) * field.width);
            for (int x = 0; x < field.width; ++x) {
                double sum = 0;
                for (int k = -radius; k <= radius; ++k) {
                    sum += line[static_cast<size_t>(std::clamp(x + k, 0, field.width - 1))];
                }
                field.At(x, y) = sum / (2 * radius + 1);
            }
        }
        for (int x = 0; x < field.width; ++x) {
            // The buffer last held a row of width values, so it is resized to one column.
            line.resize(static_cast<size_t>(field.height));
            for (int y = 0; y < field.height; ++y) {
                line[static_cast<size_t>(y)] = field.At(x, y);
            }
            for (int y = 0; y < field.height; ++y) {
                double sum = 0;
                for (int k = -radius; k <= radius; ++k) {
                    sum += line[static_cast<size_t>(std::clamp(y + k, 0, field.height - 1))];
                }
                field.At(x, y) = sum / (2 * radius + 1);
            }
        }
    }
}

// Every pixel is a star on its own when its hash is at or below density, so density is about the
// fraction of pixels lit: 0.002 on 320 × 200 gives about 128 stars. Seeds seed, seed + 1 and seed
// + 2 give each star its chance, power and hue.
void AddStars(Canvas& canvas, uint32_t seed, double density, double brightness) {
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            const double chance = HashUnit(x, y, seed);
            if (chance > density) {
                continue;
            }
            const double power = HashUnit(x, y, seed + 1);
            // Squaring the power makes dim stars more common. The level runs from 0.25 to 1 times
            // brightness; power 0.5 gives 0.4375.
            const double level = brightness * (0.25 + 0.75 * power * power);
            const double hue = HashUnit(x, y, seed + 2);
            const Rgb tint =
                Ramp({{0, {0.7, 0.8, 1.0}}, {0.6, {1, 1, 1}}, {1, {1.0, 0.85, 0.7}}}, hue);
            // Screen blending keeps overlapping light from passing white.
            canvas.At(x, y) = Screen(canvas.At(x, y), tint * level);
            if (power > 0.85) {
                // A bright star gets a small cross of light.
                const int arm = power > 0.95 ? 3 : 1;
                // Arm pixels at distance k get level × 0.5 / k, so the third pixel of a long arm
                // gets level / 6. Arm pixels that fall off the canvas are skipped.
                for (int k = 1; k <= arm; ++k) {
                    const double fall = level * 0.5 / k;
                    const int points[4][2] = {{x - k, y}, {x + k, y}, {x, y - k}, {x, y + k}};
                    for (const auto& p : points) {
                        if (p[0] >= 0 && p[0] < canvas.width && p[1] >= 0 && p[1] < canvas.height) {
                            canvas.At(p[0], p[1]) = Screen(canvas.At(p[0], p[1]), tint * fall);
                        }
                    }
                }
            }
        }
    }
}
