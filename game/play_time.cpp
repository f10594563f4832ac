#include "game/play_time.h"

#include <cstdio>

// The milliseconds are truncated, never rounded: 31 frames read 516, not 517.
PlayTime PlayTime::of(int frames) {
    return {frames / 3600, frames / 60 % 60, frames % 60 * 1000 / 60};
}

std::array<char, 24> PlayTime::text() const {
    std::array<char, 24> result{};
    std::snprintf(result.data(), result.size(), "%02d:%02d:%03d", minutes, seconds, milliseconds);
    return result;
}
