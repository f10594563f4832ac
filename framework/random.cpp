#include "framework/random.h"

#include <chrono>
#include <random>

namespace {

// Seeded once from a clock so that runs differ; the seed is kept so that a
// recording can name it.
uint32_t seedInUse =
    static_cast<uint32_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
std::mt19937 generator(seedInUse);

}  // namespace

int Vesk_randInt(int min, int max) {
    // Widened so that a range wider than int's half cannot overflow.
    int64_t diff = static_cast<int64_t>(max) - min;
    if (diff < 1) return -1;
    uint32_t number = generator();
    return static_cast<int>(min + static_cast<int64_t>(number % static_cast<uint64_t>(diff)));
}

void Vesk_seedRandom(uint32_t seed) {
    seedInUse = seed;
    generator.seed(seed);
}

uint32_t Vesk_getSeed() { return seedInUse; }
