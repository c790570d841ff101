// The vertex transform. Every product and sum is 32-bit and wraps; every rotation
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

void ViewMesh(const MeshVertex* source, MeshVertex* destination, int16_t count,
              const ViewSettings& view) {
    const Turn turn = TurnFor(view.angleX, view.angleY, view.angleZ);
    for (int32_t k = 0; k < count; ++k) {
        MeshVertex v = Rotated(source[k], turn);
        Project(v, view.shift, view.distance);
        Translate(v, view.dx, view.dy, 0);
        destination[k] = v;
    }
}

int16_t TurnAngle(int16_t angle, int16_t step) {
    int16_t turned = Add16(angle, step);
    if (turned > 1023) {
        turned = Sub16(turned, 1023);
    }
    return turned;
}
