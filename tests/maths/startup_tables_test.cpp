// The start-up tables: the cut arcsine series, the untouched tail of the arcsine tables
// and the rounding of the sine and cosine tables.
#include <gtest/gtest.h>

#include <array>

#include "maths/startup_tables.h"

namespace {
// The arcsine in whole degrees for i = 0..127, as the cut series gives it.
constexpr std::array<int16_t, 128> kCutArcsineDegrees = {
    0,  0,  0,  1,  1,  2,  2,  3,  3,  4,  4,  4,  5,  5,  6,  6,  7,  7,  8,  8,  9,  9,
    9,  10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15, 15, 16, 16, 17, 17, 18, 18, 19, 19,
    20, 20, 21, 21, 22, 22, 23, 23, 24, 24, 25, 25, 26, 26, 27, 27, 28, 28, 29, 29, 30, 30,
    31, 31, 32, 32, 33, 33, 34, 35, 35, 36, 36, 37, 37, 38, 39, 39, 40, 40, 41, 42, 42, 43,
    43, 44, 45, 45, 46, 47, 47, 48, 49, 49, 50, 51, 51, 52, 53, 54, 54, 55, 56, 57, 58, 59,
    60, 60, 61, 62, 63, 64, 65, 67, 68, 69, 70, 72, 73, 75, 76, 78, 80, 82};

class StartupTables : public ::testing::Test {
  protected:
    void SetUp() override {
        AsinTableX.fill(0);
        AsinTableY.fill(0);
        BuildAsinTables();
        BuildSinCosTables();
    }
    void TearDown() override { ReleaseSinCosTables(); }
};
} // namespace

TEST_F(StartupTables, ArcsineTablesFollowTheCutSeriesOnBothSidesOfTheCentre) {
    for (size_t i = 0; i < 128; ++i) {
        int16_t t = kCutArcsineDegrees[i];
        EXPECT_EQ(AsinTableX[127 + i], 160 + t) << "i " << i;
        EXPECT_EQ(AsinTableX[127 - i], 160 - t) << "i " << i;
        EXPECT_EQ(AsinTableY[127 + i], 100 + t) << "i " << i;
        EXPECT_EQ(AsinTableY[127 - i], 100 - t) << "i " << i;
    }
}

TEST_F(StartupTables, ArcsineEndsFallShortOfTheTrueArcsine) {
    // A library arcsine would give 77, 79, 82, 90 here.
    EXPECT_EQ(AsinTableX[127 + 124], 160 + 76);
    EXPECT_EQ(AsinTableX[127 + 125], 160 + 78);
    EXPECT_EQ(AsinTableX[127 + 126], 160 + 80);
    EXPECT_EQ(AsinTableX[127 + 127], 160 + 82);
    EXPECT_EQ(AsinTableX[0], 78);
    EXPECT_EQ(AsinTableX[254], 242);
    EXPECT_EQ(AsinTableY[0], 18);
    EXPECT_EQ(AsinTableY[254], 182);
    for (size_t i = 125; i <= 129; ++i) {
        EXPECT_EQ(AsinTableX[i], 160) << "i " << i;
    }
}

TEST_F(StartupTables, ArcsineTailPastTheLastEntryStaysZero) {
    EXPECT_EQ(AsinTableX[255], 0);
    EXPECT_EQ(AsinTableX[256], 0);
    EXPECT_EQ(AsinTableY[255], 0);
    EXPECT_EQ(AsinTableY[256], 0);
}

TEST_F(StartupTables, SineAndCosineAtTheQuarterTurns) {
    struct Case {
        int index;
        int16_t sine;
        int16_t cosine;
    };
    const Case cases[] = {
        {0, 0, 256},    {128, 181, 181}, {256, 256, 0},   {512, 0, -256},
        {768, -256, 0}, {1, 2, 256},     {1023, -2, 256},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SinTable[c.index], c.sine) << "index " << c.index;
        EXPECT_EQ(CosTable[c.index], c.cosine) << "index " << c.index;
    }
}

TEST_F(StartupTables, CosineIsTheSineAQuarterTurnOn) {
    for (int j = 0; j < 1024; ++j) {
        EXPECT_EQ(CosTable[j], SinTable[(j + 256) % 1024]) << "j " << j;
    }
}

TEST_F(StartupTables, SineIsOddBecauseItRoundsToNearest) {
    // Rounding to the nearest integer keeps sin(-a) the exact negation of sin(a);
    // flooring the product would break the pairing on most entries.
    for (int j = 1; j < 512; ++j) {
        EXPECT_EQ(SinTable[1024 - j], -SinTable[j]) << "j " << j;
    }
}
