#pragma once

#include <cstdint>

// The one generator behind all of the game's randomness, seedable so that a
// run can be played again exactly.

// A pseudo-random integer in [min, max), or -1 when max <= min.
int Vesk_randInt(int min, int max);
// Seeds the generator; at start-up it is seeded from a clock.
void Vesk_seedRandom(uint32_t seed);
// The seed the generator was last seeded with.
uint32_t Vesk_getSeed();
