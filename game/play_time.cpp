/*
 * Splits a count of play frames into timer fields with integer arithmetic and formats them into a
 * fixed array, without a heap string.
 */
#include "game/play_time.h"

#include <cstdio>

// The milliseconds are truncated, never rounded: 31 frames read 516, not 517.
PlayTime PlayTime::of(int frames) {
    constexpr int PER_MINUTE = FRAMES_PER_SECOND * 60;
    // For 3691 frames: 3691 / 3600 is 1 minute, 61 % 60 is 1 second, and the 31 frames left give
    // 31000 / 60 = 516 milliseconds.
    return {frames / PER_MINUTE, frames / FRAMES_PER_SECOND % 60,
            frames % FRAMES_PER_SECOND * 1000 / FRAMES_PER_SECOND};
}

std::array<char, 24> PlayTime::text() const {
    std::array<char, 24> result{};
    std::snprintf(result.data(), result.size(), "%02d:%02d:%03d", minutes, seconds, milliseconds);
    return result;
}
