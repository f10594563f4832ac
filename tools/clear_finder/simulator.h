#pragma once

#include <cstdint>
#include <vector>

#include "framework/replay_format.h"
#include "game/game_run.h"
#include "game/grid.h"

// What the search needs of one frame, read after that frame's logic.
struct FrameView {
    int state = 0;
    int levelTime = 0;
    int lettersLeft = 0;
    int kills = 0;  // enemy destructions so far
    int shipLane = 0;
    bool shotFree = false;   // a press in the next frame would place the mirror
    uint8_t catchLanes = 0;  // bit L: a bullet in lane L touches the cell in front of the ship
    uint8_t enemyLanes = 0;  // bit L: an enemy is in lane L
};

struct Playout {
    uint32_t recordFrom = 0;
    std::vector<FrameView> frames;  // frames[i] is frame recordFrom + i
    uint32_t lastFrame = 0;         // the last frame played
    bool shipLost = false;          // lastFrame is the frame the ship was hit
    bool cleared = false;           // lastFrame shows the clear screen

    const FrameView& at(uint32_t frame) const { return frames[frame - recordFrom]; }
};

// Plays scripts through the real scene from power-on, through the game's own
// frame loop without a window: frame f's logic reads the input sampled after
// frame f - 1. Needs the sound keys registered (silent sound will do).
class Simulator {
public:
    explicit Simulator(uint32_t seed);

    // Stops at the ship's loss, at the clear screen, or after frame stopAt
    // (played past while the boss's fall is counting down to the clear screen).
    Playout play(const ReplayScript& script, uint32_t recordFrom, uint32_t stopAt);

    long framesPlayed() const { return totalFrames; }
    long playouts() const { return totalPlayouts; }

private:
    void restart(const ReplayScript& script);
    FrameView view() const;

    uint32_t seed;
    GameRun run;
    long totalFrames = 0;
    long totalPlayouts = 0;
};
