// Full-colour drawing surface and the procedural building blocks of the pictures:
// hashed noise, fractal sums, colour ramps and blurs. Everything is a pure function of
// its arguments and fixed seeds, so a picture comes out the same on every run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

struct Rgb {
    double r = 0, g = 0, b = 0;
};

inline Rgb operator+(Rgb a, Rgb b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
inline Rgb operator-(Rgb a, Rgb b) {
    return {a.r - b.r, a.g - b.g, a.b - b.b};
}
inline Rgb operator*(Rgb a, double k) {
    return {a.r * k, a.g * k, a.b * k};
}
inline Rgb operator*(Rgb a, Rgb b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b};
}
Rgb Mix(Rgb a, Rgb b, double t);
// Screen blend: brightens without passing white.
Rgb Screen(Rgb a, Rgb b);

// A picture in linear-ish 0..1 RGB, row after row.
struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
    Canvas(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w * h)) {}
    Rgb& At(int x, int y) { return pixels[static_cast<size_t>(y * width + x)]; }
    const Rgb& At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

// A single-channel map (coverage, height, glow), same layout as Canvas.
struct Field {
    int width = 0;
    int height = 0;
    std::vector<double> values;
    Field(int w, int h) : width(w), height(h), values(static_cast<size_t>(w * h), 0.0) {}
    double& At(int x, int y) { return values[static_cast<size_t>(y * width + x)]; }
    double At(int x, int y) const { return values[static_cast<size_t>(y * width + x)]; }
    // Clamped read: outside the field the nearest edge value.
    double Clamped(int x, int y) const;
};

double Clamp01(double v);
double SmoothStep(double edge0, double edge1, double v);

// A well-mixed 32-bit hash of a lattice point and a seed.
uint32_t Hash(int32_t x, int32_t y, uint32_t seed);
// Hash as a number in [0, 1).
double HashUnit(int32_t x, int32_t y, uint32_t seed);
// Smooth value noise in [0, 1]; with period > 0 it repeats every period lattice cells.
double ValueNoise(double x, double y, uint32_t seed, int period = 0);
// Fractal sum of value noise, normalised to [0, 1].
double Fractal(double x, double y, int octaves, uint32_t seed, int period = 0);

// A colour ramp of stops at positions 0..1 in ascending order.
struct RampStop {
    double at;
    Rgb colour;
};
Rgb Ramp(std::initializer_list<RampStop> stops, double t);

// Box blur repeated three times (close to a Gaussian), radius in pixels.
void Blur(Field& field, int radius);

// Stars: scattered points of varying brightness with a soft glow, added to the canvas.
void AddStars(Canvas& canvas, uint32_t seed, double density, double brightness);
