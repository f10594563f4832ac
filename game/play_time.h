#pragma once

#include <array>

// The frames of a second, as the timer counts them.
inline constexpr int FRAMES_PER_SECOND = 60;

// How the timer reads a count of play frames, at 60 frames a second: the
// one home of that arithmetic, for the scene's timer, the verifier's lines
// and the outcomes that the page and the launcher read.
struct PlayTime {
    int minutes = 0;
    int seconds = 0;
    int milliseconds = 0;

    static PlayTime of(int frames);
    // What the timer reads, as milliseconds: a time to rank by.
    int totalMs() const { return (minutes * 60 + seconds) * 1000 + milliseconds; }
    // "mm:ss:mmm", as the timer shows it after "TIME ".
    std::array<char, 24> text() const;
};
