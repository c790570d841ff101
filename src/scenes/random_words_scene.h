// The program's pseudo-random generator, which only the random-words scene draws from:
// a 32-bit linear congruential seed that is 0 when the program starts, so every run
// shows the same placements.
#pragma once

#include <cstdint>

// Advances the seed and returns a number from 0 to n - 1.
uint16_t RandomBelow(uint16_t n);
// Puts the seed back to its start value (tests run several shows in one process).
void ResetRandomSeed();
