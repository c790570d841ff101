// The vertex transform. Every product and sum is signed 32-bit and wraps; every rotation
// step is shifted back by 8 on its own, so the intermediate values carry the rounding of
// the step before, as the object's look depends on.
#include "mesh/vertex_transform.h"

#include "intro/startup_tables.h"
#include "intro/wrap.h"

int16_t AngleX = 0;
int16_t AngleY = 0;
int16_t AngleZ = 0;
int16_t CentreX = 0;
int16_t CentreY = 0;
int16_t ViewDistance = 0;

namespace {

// (a x b + c x d) >> 8 and (a x b - c x d) >> 8, in 32-bit arithmetic that wraps.
int32_t TurnSum(int32_t a, int32_t b, int32_t c, int32_t d) {
    return static_cast<int32_t>(Sar(Add32(Mul32(a, b), Mul32(c, d)), 8));
}
int32_t TurnDifference(int32_t a, int32_t b, int32_t c, int32_t d) {
    return static_cast<int32_t>(Sar(Sub32(Mul32(a, b), Mul32(c, d)), 8));
}

} // namespace

void RotateMesh(const MeshVertex* source, MeshVertex* destination, int16_t count, int16_t angleX,
                int16_t angleY, int16_t angleZ) {
    const int32_t sA = SinTable[angleX & 1023];
    const int32_t cA = CosTable[angleX & 1023];
    const int32_t sB = SinTable[angleY & 1023];
    const int32_t cB = CosTable[angleY & 1023];
    const int32_t sC = SinTable[angleZ & 1023];
    const int32_t cC = CosTable[angleZ & 1023];
    for (int32_t k = 0; k < count; ++k) {
        const MeshVertex& v = source[k];
        const int32_t y1 = TurnSum(v.y, cA, v.z, sA);
        const int32_t z1 = TurnDifference(v.z, cA, v.y, sA);
        const int32_t x1 = TurnSum(v.x, cB, z1, sB);
        MeshVertex& out = destination[k];
        out.z = TurnDifference(z1, cB, v.x, sB);
        out.x = TurnSum(x1, cC, y1, sC);
        out.y = TurnDifference(y1, cC, x1, sC);
    }
}

void ProjectMesh(MeshVertex* vertices, int16_t count, int shift, int32_t distance) {
    for (int32_t k = 0; k < count; ++k) {
        MeshVertex& v = vertices[k];
        const int32_t depth = Add32(v.z, distance);
        if (depth == 0) {
            continue;
        }
        // The shift keeps only 32 bits; the quotient is taken in 64 bits so that the one
        // quotient that does not fit (-2^31 / -1) wraps instead of trapping.
        const int32_t x = Wrap32(int64_t{v.x} * (int64_t{1} << shift));
        const int32_t y = Wrap32(int64_t{v.y} * (int64_t{1} << shift));
        v.x = Wrap32(int64_t{x} / depth);
        v.y = Wrap32(int64_t{y} / depth);
    }
}

void TranslateMesh(MeshVertex* vertices, int16_t count, int32_t dx, int32_t dy, int32_t dz) {
    for (int32_t k = 0; k < count; ++k) {
        MeshVertex& v = vertices[k];
        v.x = Add32(v.x, dx);
        v.y = Add32(v.y, dy);
        v.z = Add32(v.z, dz);
    }
}

int16_t TurnAngle(int16_t angle, int16_t step) {
    int16_t turned = Add16(angle, step);
    if (turned > 1023) {
        turned = Sub16(turned, 1023);
    }
    return turned;
}
