// The fixed-point library: the edge cases of each operation as one table, the square
// root against a plain floor root, and the matrix builders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vector/fixed_point.h"

namespace {

// actual is called only inside the loop, so each result is checked next to the case name that
// explains it.
struct ValueCase {
    const char* name;
    std::function<int64_t()> actual;
    int64_t expected;
};

Vector3 Transformed(const Vector3& v, const Matrix4& m) {
    Vector3 r;
    MatTransform(v, m, r);
    return r;
}

ScreenPoint Projected(Vector3 v) {
    ScreenPoint p;
    ProjectPoint(v, p);
    return p;
}

// 512 stands for one in this fixed-point format (FixMul(512, 512) is 512), so equal scales of 512
// give the identity.
Matrix4 Identity() {
    Matrix4 m;
    MatScaling(512, 512, 512, m);
    return m;
}

TEST(FixedPoint, EdgeCases) {
    Matrix4 quarterAboutZ;
    // Axis 3 is z, and 1024 of a 4096-step turn is a quarter turn.
    MatAxisRotation(3, 1024, quarterAboutZ);
    const Vector3 turned = Transformed(Vector3{512, 0, 0}, quarterAboutZ);
    const ScreenPoint projected = Projected(Vector3{512, 512, 2560});

    // FixMul shifts the product right by 9 with floor: −1 × 1 gives −1, and 2^30 × 2^12 >> 9 =
    // 2^33, whose low 32 bits are 0. FixSquare(−768) = 589824 >> 9 = 1152. FixDiv(512, 256) = 512
    // × 512 / 256 = 1024. The sines have an amplitude of 512, so 1536 (135°) gives 362.
    const std::vector<ValueCase> cases = {
        {"FixMul one by one", [] { return FixMul(512, 512); }, 512},
        {"FixMul floors negative products", [] { return FixMul(-1, 1); }, -1},
        {"FixMul floors positive products", [] { return FixMul(1, 1); }, 0},
        {"FixMul keeps low 32 bits", [] { return FixMul(1 << 30, 1 << 12); }, 0},
        {"FixDiv two", [] { return FixDiv(512, 256); }, 1024},
        {"FixDiv truncates positive", [] { return FixDiv(1, 1024); }, 0},
        {"FixDiv truncates negative toward zero", [] { return FixDiv(-1, 1024); }, 0},
        {"FixDiv negative exact", [] { return FixDiv(-1536, 512); }, -1536},
        {"FixDiv by zero gives zero", [] { return FixDiv(512, 0); }, 0},
        {"FixDiv lowest by minus tiny wraps", [] { return FixDiv(INT32_MIN, -1); }, 0},
        {"FixSquare", [] { return FixSquare(-768); }, 1152},
        {"Sin4096 quarter", [] { return Sin4096(1024); }, 512},
        {"Sin4096 half", [] { return Sin4096(2048); }, 0},
        {"Sin4096 three quarters", [] { return Sin4096(3072); }, -512},
        {"Sin4096 whole turn", [] { return Sin4096(4096); }, 0},
        {"Sin4096 minus one is 4095", [] { return Sin4096(-1); }, -1},
        {"Sin4096 4095", [] { return Sin4096(4095); }, -1},
        {"Sin4096 second quarter folds", [] { return Sin4096(1536); }, 362},
        {"Cos4096 zero", [] { return Cos4096(0); }, 512},
        {"Cos4096 half", [] { return Cos4096(2048); }, -512},
        {"Sin512 eighth", [] { return Sin512(64); }, 362},
        {"Sin512 quarter", [] { return Sin512(128); }, 512},
        {"Sin512 five eighths", [] { return Sin512(320); }, -362},
        {"Sin512 looks at low 9 bits", [] { return Sin512(512 + 128); }, 512},
        {"Cos512 zero", [] { return Cos512(0); }, 512},
        {"ISqrt 0", [] { return ISqrt(0); }, 0},
        {"ISqrt 1", [] { return ISqrt(1); }, 1},
        {"ISqrt 3", [] { return ISqrt(3); }, 1},
        {"ISqrt 15 settles on 4", [] { return ISqrt(15); }, 4},
        {"ISqrt 16", [] { return ISqrt(16); }, 4},
        {"ISqrt 24", [] { return ISqrt(24); }, 4},
        {"ISqrt largest", [] { return ISqrt(UINT32_MAX); }, 65535},
        {"VecLength x",
         [] {
             return VecLength(Vector3{512, 0, 0});
         },
         512},
        {"VecLength minus z",
         [] {
             return VecLength(Vector3{0, 0, -512});
         },
         512},
        {"VecLength 3-4-5 in steps of 16",
         [] {
             // An exact length would be 500. The result 496 is 16 × 31, as the case name's steps
             // of 16 say.
             return VecLength(Vector3{300, 400, 0});
         },
         496},
        {"VecLengthSquared of lowest value",
         [] {
             // The expected 0 matches the same wrap as FixMul above: (2^31)^2 >> 9 = 2^53, whose
             // low 32 bits are 0.
             return VecLengthSquared(Vector3{INT32_MIN, 0, 0});
         },
         0},
        {"VecDot",
         [] {
             // 512 × 256 >> 9 = 256, 1024 × 512 >> 9 = 1024 and −512 × 512 >> 9 = −512, which sum
             // to 768.
             return VecDot(Vector3{512, 1024, -512}, Vector3{256, 512, 512});
         },
         768},
        {"quarter turn about z: x", [&] { return turned.x; }, 0},
        {"quarter turn about z: y", [&] { return turned.y; }, 512},
        {"quarter turn about z: z", [&] { return turned.z; }, 0},
        {"ProjectPoint x", [&] { return projected.x; }, 262},
        {"ProjectPoint y", [&] { return projected.y; }, -2},
        {"ProjectPoint near limit x",
         [] {
             // Same x and z as the point above, so the same screen x of 262 results whatever y is.
             return Projected(Vector3{512, 0, 2560}).x;
         },
         262},
        {"ProjectPoint divisor 0 taken as 1 x",
         [] {
             // Both z = 511 and z = −511 make the divisor 0, which is then taken as 1.
             return Projected(Vector3{40, 30, 511}).x;
         },
         200},
        {"ProjectPoint divisor 0 taken as 1 y",
         [] {
             return Projected(Vector3{40, 30, -511}).y;
         },
         70},
        {"ProjectPoint keeps low 16 bits",
         [] {
             // Only the low 16 bits of the result are kept, so this lands on 160, the same as for
             // an x of 0.
             return Projected(Vector3{65536 * 5, 0, 2560}).x;
         },
         160},
        {"ProjectPoint lowest x by minus one",
         [] {
             return Projected(Vector3{INT32_MIN, 0, -512}).x;
         },
         160},
    };
    for (const ValueCase& c : cases) {
        EXPECT_EQ(c.actual(), c.expected) << c.name;
    }
}

// The double root is only a starting guess. Both loops correct it in 64 bits, so (r + 1)^2 cannot
// overflow for n up to UINT32_MAX.
uint32_t FloorRoot(uint32_t n) {
    uint64_t r = static_cast<uint64_t>(std::sqrt(static_cast<double>(n)));
    while (r * r > n) {
        --r;
    }
    while ((r + 1) * (r + 1) <= n) {
        ++r;
    }
    return static_cast<uint32_t>(r);
}

TEST(FixedPoint, ISqrtIsTheFloorRootExceptJustBelowSomeSquares) {
    // Every number just below a square, and the squares themselves.
    std::vector<uint32_t> settledHigh;
    for (uint64_t m = 1; m <= 65536; ++m) {
        // For m = 65536, m × m − 1 is UINT32_MAX, which still fits. m × m itself does not fit,
        // hence the m < 65536 guard below.
        const uint32_t below = static_cast<uint32_t>(m * m - 1);
        const uint32_t root = ISqrt(below);
        if (root != FloorRoot(below)) {
            // Where ISqrt differs from the floor root (m − 1) just below a square, it must be
            // exactly m, e.g. ISqrt(15) = 4.
            ASSERT_EQ(root, m) << below;
            settledHigh.push_back(below);
        }
        if (m < 65536) {
            ASSERT_EQ(ISqrt(static_cast<uint32_t>(m * m)), m);
        }
    }
    ASSERT_EQ(settledHigh.size(), 28U);
    const std::vector<uint32_t> firstSeven = {15, 63, 120, 224, 440, 840, 1599};
    EXPECT_EQ(std::vector<uint32_t>(settledHigh.begin(), settledHigh.begin() + 7), firstSeven);

    // All numbers below 2^22, then a stride through the whole range.
    auto isSettledHigh = [&](uint32_t n) {
        for (uint32_t s : settledHigh) {
            if (s == n) {
                return true;
            }
        }
        return false;
    };
    // All 4,194,304 values below 2^22 are checked exhaustively.
    for (uint32_t n = 0; n < (1U << 22); ++n) {
        if (!isSettledHigh(n)) {
            ASSERT_EQ(ISqrt(n), FloorRoot(n)) << n;
        }
    }
    // The 64-bit counter means n += 997 cannot wrap past UINT32_MAX and loop forever.
    for (uint64_t n = 1U << 22; n <= UINT32_MAX; n += 997) {
        const auto value = static_cast<uint32_t>(n);
        if (!isSettledHigh(value)) {
            ASSERT_EQ(ISqrt(value), FloorRoot(value)) << value;
        }
    }
}

TEST(FixedPoint, VecNormalizeScalesToOneAndLeavesAZeroLengthAlone) {
    Vector3 v{3 * 512, 4 * 512, 0};
    // 1536 × 512 / 2560 = 307.2 and 2048 × 512 / 2560 = 409.6 both truncate, giving 307 and 409.
    VecNormalize(v);
    // Length 2560, so 1536 * 512 / 2560 and 2048 * 512 / 2560.
    EXPECT_EQ(v.x, 307);
    EXPECT_EQ(v.y, 409);
    EXPECT_EQ(v.z, 0);

    Vector3 tiny{10, -20, 0}; // squares floored to 0: length 0
    VecNormalize(tiny);
    EXPECT_EQ(tiny.x, 10);
    EXPECT_EQ(tiny.y, -20);
    EXPECT_EQ(tiny.z, 0);
}

TEST(FixedPoint, VectorOperationsWrapAndFloor) {
    Vector3 r;
    VecAdd(Vector3{INT32_MAX, 1, 2}, Vector3{1, 2, 3}, r);
    EXPECT_EQ(r.x, INT32_MIN);
    EXPECT_EQ(r.z, 5);
    VecSub(Vector3{INT32_MIN, 0, 0}, Vector3{1, 0, 0}, r);
    EXPECT_EQ(r.x, INT32_MAX);
    VecCross(Vector3{512, 0, 0}, Vector3{0, 512, 0}, r);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.z, 512);
    // 256 is one half: −1 × 256 >> 9 floors to −1, and 3 × 256 >> 9 = 768 >> 9 = 1.
    VecScale(256, Vector3{-1, 1024, 3}, r);
    EXPECT_EQ(r.x, -1); // floored
    EXPECT_EQ(r.y, 512);
    EXPECT_EQ(r.z, 1);
    ScreenPoint p;
    // Screen points wrap at 16 bits: 32767 + 1 becomes −32768.
    PointAdd(ScreenPoint{32767, 1}, ScreenPoint{1, -2}, p);
    EXPECT_EQ(p.x, -32768);
    EXPECT_EQ(p.y, -1);
    PointSub(ScreenPoint{-32768, 0}, ScreenPoint{1, 0}, p);
    EXPECT_EQ(p.x, 32767);
}

TEST(FixedPoint, IdentityProductsAndPlainViewMatrix) {
    Matrix4 any;
    for (int i = 0; i < 16; ++i) {
        // Distinct values ranging from −120000 to 236355, so any mixed-up element would show in
        // the identity products.
        any.element[static_cast<size_t>(i)] = (i * 7919 - 40000) * 3;
    }
    Matrix4 product;
    MatMultiply(any, Identity(), product);
    EXPECT_EQ(product.element, any.element);
    MatMultiply(Identity(), any, product);
    EXPECT_EQ(product.element, any.element);

    Matrix4 view;
    // With scales of one and zero angles, the view only subtracts the position: 5000 − 1000, 6000
    // + 2000 and −7000 − 3000.
    BuildViewMatrix(1000, -2000, 3000, 512, 512, 512, 0, 0, 0, view);
    const Vector3 moved = Transformed(Vector3{5000, 6000, -7000}, view);
    EXPECT_EQ(moved.x, 4000);
    EXPECT_EQ(moved.y, 8000);
    EXPECT_EQ(moved.z, -10000);
}

TEST(FixedPoint, RotationsTurnRightHanded) {
    struct RotationCase {
        const char* name;
        int16_t axis;
        Vector3 from;
        Vector3 to;
    };
    const RotationCase cases[] = {
        {"about x, y toward z", 1, {0, 512, 0}, {0, 0, 512}},
        {"about y, z toward x", 2, {0, 0, 512}, {512, 0, 0}},
        {"about z, x toward y", 3, {512, 0, 0}, {0, 512, 0}},
        {"unknown axis is the identity", 4, {512, 7, 9}, {512, 7, 9}},
    };
    for (const RotationCase& c : cases) {
        Matrix4 m;
        MatAxisRotation(c.axis, 1024, m);
        const Vector3 r = Transformed(c.from, m);
        EXPECT_EQ(r.x, c.to.x) << c.name;
        EXPECT_EQ(r.y, c.to.y) << c.name;
        EXPECT_EQ(r.z, c.to.z) << c.name;
        // The homogeneous corner element stays at one (512) for every axis, including the unknown
        // one.
        EXPECT_EQ(m.At(3, 3), 512) << c.name;
    }
}

TEST(FixedPoint, ViewMatrixTurnsAboutYThenXThenZAndScales) {
    // A quarter turn about y takes z to x; the following quarter turn about z takes x
    // to y; the y scale of 432 then shrinks it.
    Matrix4 view;
    BuildViewMatrix(0, 0, 0, 512, 432, 512, 0, 1024, 1024, view);
    const Vector3 r = Transformed(Vector3{0, 0, 1024}, view);
    EXPECT_EQ(r.x, 0);
    // After the two turns, z = 1024 has become y = 1024, and the y scale gives 1024 × 432 / 512 =
    // 864.
    EXPECT_EQ(r.y, 864);
    EXPECT_EQ(r.z, 0);
}

TEST(FixedPoint, Rotation512AndPlacement) {
    Matrix4 m;
    // MatRotation512 takes angles in 512 steps per turn, so 128 is a quarter turn.
    MatRotation512(0, 0, 128, m); // a quarter turn about z
    Vector3 r = Transformed(Vector3{512, 0, 0}, m);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 512);
    MatRotation512(128, 0, 0, m); // about x: y toward z
    r = Transformed(Vector3{0, 512, 0}, m);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.z, 512);
    // Rotate, translate, then scale by two.
    MatPlacement512(512, 0, 0, 1024, 1024, 1024, 0, 0, 128, m);
    // (512, 0, 0) turns to (0, 512, 0), the translation moves it to (512, 512, 0), and the scale
    // of 1024 (two) doubles it to (1024, 1024, 0).
    r = Transformed(Vector3{512, 0, 0}, m);
    EXPECT_EQ(r.x, 1024);
    EXPECT_EQ(r.y, 1024);
    EXPECT_EQ(r.z, 0);
}

} // namespace
