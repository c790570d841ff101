// The fixed-point library. Every product is formed in 64 bits and reduced on its own
// before it is added; sums wrap modulo 2^32 and screen results modulo 2^16.
#include "vector/fixed_point.h"

#include "maths/wrap.h"
#include "vector/fixed_point_tables.h"

namespace {

// Sum of already reduced products, wrapping like the 32-bit registers.
Fixed Sum(Fixed a, Fixed b) {
    // Both sums go through Add32, so they wrap modulo 2^32 like the 32-bit registers instead of
    // overflowing.
    return Add32(a, b);
}
Fixed Sum(Fixed a, Fixed b, Fixed c) {
    return Add32(Add32(a, b), c);
}

// Index of the highest set bit of a non-zero n.
int HighestBit(uint32_t n) {
    // The scan runs down from bit 31, so the first set bit it meets is the highest; ISqrt only
    // calls it after ruling out n == 0.
    int k = 31;
    while ((n & (uint32_t{1} << k)) == 0) {
        --k;
    }
    return k;
}

Fixed Negate(Fixed a) {
    // Subtracting from 0 through Sub32 wraps, so the lowest value negates to itself instead of
    // overflowing.
    return Sub32(0, a);
}

} // namespace

Fixed FixMul(Fixed a, Fixed b) {
    // The 64-bit product cannot overflow before the arithmetic shift, which floors: 768 * 1024 =
    // 786432, shifted by 9 gives 1536 (1.5 * 2.0 = 3.0), while -1 * 1 gives -1, not 0.
    return Wrap32(Sar(int64_t{a} * int64_t{b}, 9));
}

Fixed FixDiv(Fixed a, Fixed b) {
    if (b == 0) {
        return 0;
    }
    // The dividend is widened before scaling by 512, and the quotient truncates toward zero:
    // FixDiv(1, 1024) = 512 / 1024 = 0 and FixDiv(-1, 512) = -1.
    return Wrap32(int64_t{a} * 512 / int64_t{b});
}

Fixed FixSquare(Fixed a) {
    return FixMul(a, a);
}

uint32_t ISqrt(uint32_t n) {
    if (n == 0) {
        return 0;
    }
    uint32_t x = RootSeedTable[static_cast<size_t>(HighestBit(n))];
    uint32_t prev = 0;
    for (;;) {
        // A Newton step averages x and n / x. For n = 15 from x = 4 it gives 3, then 3 gives 4
        // again, which equals prev, so 3 is returned.
        const uint32_t next = static_cast<uint32_t>(n / x + x) / 2;
        // Stopping on the previous value catches the two-value cycle just below a square.
        if (next == x || next == prev) {
            return x;
        }
        prev = x;
        x = next;
    }
}

Fixed Sin4096(int16_t angle) {
    // Masking the low 12 bits maps negative angles into 0 to 4095; the table covers one quarter, 0
    // to 1024 inclusive, and the other quarters mirror or negate it: 1500 reads entry 548, 3000
    // reads -entry 952, 3500 reads -entry 596.
    const int i = angle & 4095;
    if (i < 2048) {
        return i <= 1024 ? FineSineTable[static_cast<size_t>(i)]
                         : FineSineTable[static_cast<size_t>(2048 - i)];
    }
    const int j = i - 2048;
    return j < 1024 ? -FineSineTable[static_cast<size_t>(j)]
                    : -FineSineTable[static_cast<size_t>(2048 - j)];
}

Fixed Cos4096(int16_t angle) {
    // A quarter turn is 1024, so the cosine is the sine a quarter turn further on, wrapped back
    // into 16 bits.
    return Sin4096(Wrap16(int32_t{angle} + 1024));
}

Fixed Sin512(int16_t angle) {
    // Same folding as Sin4096 with 512 per turn: quarter 128, half 256.
    const int i = angle & 511;
    if (i < 256) {
        return i <= 128 ? CoarseSineTable[static_cast<size_t>(i)]
                        : CoarseSineTable[static_cast<size_t>(256 - i)];
    }
    const int j = i - 256;
    return j < 128 ? -CoarseSineTable[static_cast<size_t>(j)]
                   : -CoarseSineTable[static_cast<size_t>(256 - j)];
}

Fixed Cos512(int16_t angle) {
    return Sin512(Wrap16(int32_t{angle} + 128));
}

void VecClear(Vector3& v) {
    v = Vector3{};
}

void VecSet(Fixed x, Fixed y, Fixed z, Vector3& v) {
    v = Vector3{x, y, z};
}

void VecGet(const Vector3& v, Fixed& x, Fixed& y, Fixed& z) {
    x = v.x;
    y = v.y;
    z = v.z;
}

void VecAdd(const Vector3& a, const Vector3& b, Vector3& r) {
    r = Vector3{Add32(a.x, b.x), Add32(a.y, b.y), Add32(a.z, b.z)};
}

void VecSub(const Vector3& a, const Vector3& b, Vector3& r) {
    r = Vector3{Sub32(a.x, b.x), Sub32(a.y, b.y), Sub32(a.z, b.z)};
}

Fixed VecDot(const Vector3& a, const Vector3& b) {
    // Each product is floored on its own before the wrapping sum, so the rounding depends on the
    // terms and not only on their total.
    return Sum(FixMul(a.x, b.x), FixMul(a.y, b.y), FixMul(a.z, b.z));
}

void VecCross(const Vector3& a, const Vector3& b, Vector3& r) {
    const Fixed x = Sub32(FixMul(a.y, b.z), FixMul(a.z, b.y));
    const Fixed y = Sub32(FixMul(a.z, b.x), FixMul(a.x, b.z));
    const Fixed z = Sub32(FixMul(a.x, b.y), FixMul(a.y, b.x));
    r = Vector3{x, y, z};
}

Fixed VecLengthSquared(const Vector3& v) {
    // The squares are taken of magnitudes in unsigned arithmetic, and the sum wraps modulo 2^32.
    uint32_t sum = 0;
    for (const Fixed c : {v.x, v.y, v.z}) {
        const uint64_t magnitude =
            c < 0 ? uint64_t{0} - static_cast<uint64_t>(int64_t{c}) : static_cast<uint64_t>(c);
        sum += static_cast<uint32_t>((magnitude * magnitude) >> 9);
    }
    return static_cast<Fixed>(sum);
}

Fixed VecLength(const Vector3& v) {
    // For a length L the squared length is L^2 * 512, so sqrt(2 * L^2 * 512) * 16 = L * 512. For
    // (512, 0, 0): 512 * 2 = 1024, ISqrt gives 32, times 16 gives 512. Doubling wraps once L
    // reaches 2048.0.
    const uint32_t twice = static_cast<uint32_t>(VecLengthSquared(v)) * 2U;
    return static_cast<Fixed>(16U * ISqrt(twice));
}

void VecScale(Fixed k, const Vector3& v, Vector3& r) {
    r = Vector3{FixMul(v.x, k), FixMul(v.y, k), FixMul(v.z, k)};
}

void VecNormalize(Vector3& v) {
    const Fixed length = VecLength(v);
    // A very short vector such as (1, 0, 0) has a floored squared length of 0 and comes back
    // unchanged.
    if (length == 0) {
        return;
    }
    v.x = FixDiv(v.x, length);
    v.y = FixDiv(v.y, length);
    v.z = FixDiv(v.z, length);
}

void MatClear(Matrix4& m) {
    m.element.fill(0);
}

void MatMultiply(const Matrix4& a, const Matrix4& b, Matrix4& r) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            Fixed sum = 0;
            for (int k = 0; k < 4; ++k) {
                sum = Sum(sum, FixMul(a.At(i, k), b.At(k, j)));
            }
            r.At(i, j) = sum;
        }
    }
}

void MatTransform(const Vector3& v, const Matrix4& m, Vector3& r) {
    Fixed out[3];
    for (int row = 0; row < 3; ++row) {
        // The three rotation products are summed first, then the translation in column 3 is added,
        // which stands for the implied fourth coordinate of 1.
        out[row] = Sum(
            Sum(FixMul(v.x, m.At(row, 0)), FixMul(v.y, m.At(row, 1)), FixMul(v.z, m.At(row, 2))),
            m.At(row, 3));
    }
    r = Vector3{out[0], out[1], out[2]};
}

void MatShiftToOrigin(Fixed x, Fixed y, Fixed z, Matrix4& m) {
    MatClear(m);
    // The loop also sets (3, 3), so the matrix keeps 1.0 in its corner.
    for (int d = 0; d < 4; ++d) {
        m.At(d, d) = kFixedOne;
    }
    m.At(0, 3) = Negate(x);
    m.At(1, 3) = Negate(y);
    m.At(2, 3) = Negate(z);
}

void MatScaling(Fixed sx, Fixed sy, Fixed sz, Matrix4& m) {
    MatClear(m);
    m.At(0, 0) = sx;
    m.At(1, 1) = sy;
    m.At(2, 2) = sz;
    m.At(3, 3) = kFixedOne;
}

void MatAxisRotation(int16_t axis, int16_t angle, Matrix4& m) {
    MatClear(m);
    m.At(3, 3) = kFixedOne;
    if (axis < 1 || axis > 3) {
        for (int d = 0; d < 3; ++d) {
            m.At(d, d) = kFixedOne;
        }
        return;
    }
    m.At(axis - 1, axis - 1) = kFixedOne;
    // Axis 1 rotates the pair (y, z), axis 2 the pair (z, x), axis 3 the pair (x, y); this cyclic
    // order keeps every rotation right-handed.
    const int i = axis % 3;
    const int j = (axis + 1) % 3;
    // The lookups are taken at the negated angle, as the matrix was always built.
    const int16_t negated = Wrap16(-int32_t{angle});
    const Fixed cs = Cos4096(negated);
    const Fixed negSn = Sin4096(negated);
    m.At(i, i) = cs;
    m.At(j, j) = cs;
    // For axis 3 at a quarter turn (1024): cos 0 and negSn = Sin4096(-1024) = -512 give x' = -y,
    // y' = x.
    m.At(i, j) = negSn;
    m.At(j, i) = Negate(negSn);
}

void BuildViewMatrix(Fixed cx, Fixed cy, Fixed cz, Fixed sx, Fixed sy, Fixed sz, int16_t ax,
                     int16_t ay, int16_t az, Matrix4& m) {
    Matrix4 scaling, rotX, rotY, rotZ, shift;
    MatScaling(sx, sy, sz, scaling);
    MatAxisRotation(1, ax, rotX);
    MatAxisRotation(2, ay, rotY);
    MatAxisRotation(3, az, rotZ);
    MatShiftToOrigin(cx, cy, cz, shift);
    Matrix4 p1, p2, p3;
    // p1 = Rx * Ry, p2 = Rz * p1, p3 = p2 * T, and the result is S * p3.
    MatMultiply(rotX, rotY, p1);
    MatMultiply(rotZ, p1, p2);
    MatMultiply(p2, shift, p3);
    MatMultiply(scaling, p3, m);
}

namespace {

// The nine rotation elements of Rz * Ry * Rx in 512ths of a turn.
void Rotation512(int16_t ax, int16_t ay, int16_t az, Matrix4& m) {
    const Fixed snx = Sin512(ax), csx = Cos512(ax);
    const Fixed sny = Sin512(ay), csy = Cos512(ay);
    const Fixed snz = Sin512(az), csz = Cos512(az);
    // t1 and t2 are rounded once and reused in rows 0 and 1.
    const Fixed t1 = FixMul(csz, sny);
    const Fixed t2 = FixMul(snz, sny);
    MatClear(m);
    m.At(0, 0) = FixMul(csz, csy);
    m.At(0, 1) = Sub32(FixMul(t1, snx), FixMul(snz, csx));
    m.At(0, 2) = Add32(FixMul(t1, csx), FixMul(snz, snx));
    m.At(1, 0) = FixMul(snz, csy);
    m.At(1, 1) = Add32(FixMul(t2, snx), FixMul(csz, csx));
    m.At(1, 2) = Sub32(FixMul(t2, csx), FixMul(csz, snx));
    m.At(2, 0) = Negate(sny);
    m.At(2, 1) = FixMul(csy, snx);
    m.At(2, 2) = FixMul(csy, csx);
    m.At(3, 3) = kFixedOne;
}

} // namespace

void MatRotation512(int16_t ax, int16_t ay, int16_t az, Matrix4& m) {
    Rotation512(ax, ay, az, m);
}

void MatPlacement512(Fixed tx, Fixed ty, Fixed tz, Fixed sx, Fixed sy, Fixed sz, int16_t ax,
                     int16_t ay, int16_t az, Matrix4& m) {
    Rotation512(ax, ay, az, m);
    const Fixed scale[3] = {sx, sy, sz};
    const Fixed shift[3] = {tx, ty, tz};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            // Scaling each row after the rotation applies S after R, and the shift is scaled by
            // the same row factor, which gives S * (R * p + t).
            m.At(row, col) = FixMul(m.At(row, col), scale[row]);
        }
        m.At(row, 3) = FixMul(shift[row], scale[row]);
    }
}

void ProjectPoint(const Vector3& v, ScreenPoint& p) {
    // The division truncates toward zero, so any z between -512 and 512 gives 0 and is replaced.
    // Example: (1024, 512, 2048) gives d = 4, x = 160 + 256 = 416 and y = 100 - 128 = -28.
    int64_t d = v.z / 512;
    if (d == 0) {
        d = 1; // nearer than 1.0: no caller projects such a point
    }
    // 64-bit quotients: the lowest x divided by -1 stays defined.
    p.x = Wrap16(int64_t{v.x} / d + 160);
    p.y = Wrap16(100 - int64_t{v.y} / d);
}

void PointAdd(const ScreenPoint& p, const ScreenPoint& q, ScreenPoint& r) {
    // Add16 and Sub16 wrap the coordinates modulo 2^16.
    r = ScreenPoint{Add16(p.x, q.x), Add16(p.y, q.y)};
}

void PointSub(const ScreenPoint& p, const ScreenPoint& q, ScreenPoint& r) {
    r = ScreenPoint{Sub16(p.x, q.x), Sub16(p.y, q.y)};
}
