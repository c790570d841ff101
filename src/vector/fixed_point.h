// The fixed-point arithmetic of the textured vector object: 32-bit numbers with 9
// fraction bits (512 = 1.0), vectors, 4x4 matrices and screen points. Two groups of
// operations: the matrix group works in angles of 4096 per turn, the vector group in
// angles of 512 per turn. No floating point: every sine comes from a stored table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// value / 512; the range is -2^22 to just below 2^22 in steps of 1/512.
using Fixed = int32_t;

inline constexpr Fixed kFixedOne = 512;

struct Vector3 {
    Fixed x = 0;
    Fixed y = 0;
    Fixed z = 0;
};

// Sixteen values, row after row; a point is a column vector (x, y, z, 1) transformed as
// M * p, and the translation lies in column 3.
struct Matrix4 {
    std::array<Fixed, 16> element{};

    Fixed& At(int row, int col) { return element[static_cast<size_t>(4 * row + col)]; }
    Fixed At(int row, int col) const { return element[static_cast<size_t>(4 * row + col)]; }
};

// A screen position in pixels, y growing downward.
struct ScreenPoint {
    int16_t x = 0;
    int16_t y = 0;
};

// Products are exact 64-bit products shifted right arithmetically by 9 (the floor of
// a*b/512), keeping the low 32 bits.
Fixed FixMul(Fixed a, Fixed b);
// (a * 512) / b truncated toward zero, keeping the low 32 bits. A zero divisor gives 0.
Fixed FixDiv(Fixed a, Fixed b);
Fixed FixSquare(Fixed a);
// Newton's root from a seed chosen by the highest set bit: floor(sqrt(n)), except for a
// few m*m - 1 where the iteration settles on m.
uint32_t ISqrt(uint32_t n);

// Sines of the matrix group (4096 per turn, low 12 bits) and of the vector group (512
// per turn, low 9 bits); results -512..512.
Fixed Sin4096(int16_t angle);
Fixed Cos4096(int16_t angle);
Fixed Sin512(int16_t angle);
Fixed Cos512(int16_t angle);

void VecClear(Vector3& v);
void VecSet(Fixed x, Fixed y, Fixed z, Vector3& v);
void VecGet(const Vector3& v, Fixed& x, Fixed& y, Fixed& z);
void VecAdd(const Vector3& a, const Vector3& b, Vector3& r);
void VecSub(const Vector3& a, const Vector3& b, Vector3& r);
Fixed VecDot(const Vector3& a, const Vector3& b);
void VecCross(const Vector3& a, const Vector3& b, Vector3& r);
Fixed VecLengthSquared(const Vector3& v);
// A multiple of 16; exact to that step for lengths below 2048.0.
Fixed VecLength(const Vector3& v);
void VecScale(Fixed k, const Vector3& v, Vector3& r);
// Scales v to a length of about 1.0. A vector whose length comes out as 0 has no
// direction and is left as it is.
void VecNormalize(Vector3& v);

void MatClear(Matrix4& m);
// r must be a different matrix from a and from b.
void MatMultiply(const Matrix4& a, const Matrix4& b, Matrix4& r);
// M * (x, y, z, 1) without reading row 3 and without a division by a fourth coordinate.
void MatTransform(const Vector3& v, const Matrix4& m, Vector3& r);
void MatShiftToOrigin(Fixed x, Fixed y, Fixed z, Matrix4& m);
void MatScaling(Fixed sx, Fixed sy, Fixed sz, Matrix4& m);
// Right-handed rotation about axis 1 (x), 2 (y) or 3 (z), 4096 per turn. Any other axis
// number gives the identity.
void MatAxisRotation(int16_t axis, int16_t angle, Matrix4& m);
// S * Rz * Rx * Ry * (p - c), built as S * ((Rz * (Rx * Ry)) * T): the order of the
// products fixes the rounding.
void BuildViewMatrix(Fixed cx, Fixed cy, Fixed cz, Fixed sx, Fixed sy, Fixed sz, int16_t ax,
                     int16_t ay, int16_t az, Matrix4& m);
// Rz(az) * Ry(ay) * Rx(ax), 512 per turn.
void MatRotation512(int16_t ax, int16_t ay, int16_t az, Matrix4& m);
// S * (R * p + t), 512 per turn.
void MatPlacement512(Fixed tx, Fixed ty, Fixed tz, Fixed sx, Fixed sy, Fixed sz, int16_t ax,
                     int16_t ay, int16_t az, Matrix4& m);

// Perspective with a focal length of 512 pixels around the centre (160, 100): x = 160 +
// vx / (vz div 512), y = 100 - vy / (vz div 512), low 16 bits. A point nearer than 1.0
// (vz div 512 = 0) is projected as if that divisor were 1.
void ProjectPoint(const Vector3& v, ScreenPoint& p);
void PointAdd(const ScreenPoint& p, const ScreenPoint& q, ScreenPoint& r);
void PointSub(const ScreenPoint& p, const ScreenPoint& q, ScreenPoint& r);
