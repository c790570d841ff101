// The tables built once at start-up so that no frame ever evaluates a trigonometric
// function: the arcsine tables around the screen centre, cut from a 21-term series, and
// the sine and cosine tables of 1024 steps a turn, scaled by 256.
#include "maths/startup_tables.h"

#include <cmath>
#include <memory>
#include <numbers>

std::array<int16_t, 257> AsinTableX{};
std::array<int16_t, 257> AsinTableY{};
int16_t* SinTable = nullptr;
int16_t* CosTable = nullptr;

namespace {
// The heap blocks behind SinTable and CosTable; released at shutdown.
std::unique_ptr<int16_t[]> sinBlock;
std::unique_ptr<int16_t[]> cosBlock;

// The arcsine of x in radians from its power series cut after the 21st term. The cut
// is part of the table: near x = 1 it falls short of the true arcsine (76, 78, 80, 82
// degrees for the last four entries), so no library arcsine may take its place.
double CutArcsineSeries(double x) {
    double sum = x;
    double coefficient = 1.0;
    for (int n = 1; n <= 20; ++n) {
        coefficient = (2.0 * n - 1.0) * coefficient / (2.0 * n);
        double power = x;
        for (int k = 0; k < 2 * n; ++k) {
            power *= x;
        }
        sum += coefficient * power / (2.0 * n + 1.0);
    }
    return sum;
}
} // namespace

// Indexes 255 and 256 are never written and keep the zero they start with.
void BuildAsinTables() {
    for (int16_t i = 0; i <= 127; ++i) {
        double degrees = CutArcsineSeries(i / 127.0) * 57.3;
        auto whole = static_cast<int16_t>(degrees); // truncated toward zero
        size_t above = static_cast<size_t>(127 + i);
        size_t below = static_cast<size_t>(127 - i);
        AsinTableX[above] = static_cast<int16_t>(160 + whole);
        AsinTableY[above] = static_cast<int16_t>(100 + whole);
        AsinTableX[below] = static_cast<int16_t>(160 - whole);
        AsinTableY[below] = static_cast<int16_t>(100 - whole);
    }
}

void BuildSinCosTables() {
    sinBlock = std::make_unique<int16_t[]>(1024);
    cosBlock = std::make_unique<int16_t[]>(1024);
    SinTable = sinBlock.get();
    CosTable = cosBlock.get();
    for (int j = 0; j < 1024; ++j) {
        double angle = j * std::numbers::pi / 512.0;
        // std::round takes halves away from zero; no entry falls on a half anyway.
        SinTable[j] = static_cast<int16_t>(std::round(256.0 * std::sin(angle)));
        CosTable[j] = static_cast<int16_t>(std::round(256.0 * std::cos(angle)));
    }
}

void ReleaseSinCosTables() {
    sinBlock.reset();
    cosBlock.reset();
    SinTable = nullptr;
    CosTable = nullptr;
}
