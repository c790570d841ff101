// The tables built at start-up: the arcsine tables around the screen centre and the
// sine and cosine tables (1024 steps a turn, scaled by 256).
#pragma once

#include <array>
#include <cstdint>

extern std::array<int16_t, 257> AsinTableX;
extern std::array<int16_t, 257> AsinTableY;
// 1024 entries each, allocated by BuildSinCosTables.
extern int16_t* SinTable;
extern int16_t* CosTable;

void BuildAsinTables();
void BuildSinCosTables();
void ReleaseSinCosTables();
