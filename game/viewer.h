#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/replay.h"
#include "game/controls.h"
#include "game/game_outcome.h"
#include "game/game_run.h"

class TraceWriter;

// The speeds, slowest first, in quarters of a frame of the run per drawn
// frame: 1/4x, 1/2x, 1x, 2x, 4x and 8x.
inline constexpr int VIEWER_SPEEDS[] = {1, 2, 4, 8, 16, 32};
inline constexpr int NORMAL_SPEED = 2;  // the index of 1x

// A run watched with a player's controls over it: pause, steps, speeds and
// seeks. The core keeps its state at module level and cannot be copied, so a
// frame behind the one shown is reached by playing the run again from frame
// 0, silently and without drawing (the committed clear, start to end, in a
// few milliseconds). Sounds and music are heard only while playing at 1x:
// after a seek, a pause or another speed, the music the game last started
// (and has not stopped since) starts again from its beginning.
//
// The trace, when one is kept, gets a line for every frame the viewer plays
// forward and for the frame each seek or step back lands on; the frames a
// seek plays on the way get none.
class Viewer {
public:
    // Plays the run through once to learn where it ends (as the verifier
    // does: Escape held, or its last line) and where each game ends, then
    // shows frame 0, playing at 1x. An observer, when given, follows every
    // frame played from then on, the frames of seeks too.
    Viewer(ReplayScript run, uint32_t seed, TraceWriter* trace,
           FrameObserver* observer = nullptr);

    void command(ViewerCommand command);
    // Shows `frame`, or the last frame for one past it.
    void seek(uint32_t frame);
    // One drawn frame: plays as many frames of the run as the speed gives
    // (none while paused, one every fourth drawn frame at 1/4x), resting on
    // the last.
    void advance();

    // The outcomes of the games whose end screens showed in the frames
    // played forward (advance() and steps) since the last call, each once;
    // a seek's own frames report none.
    std::vector<GameOutcome> takeOutcomesPlayed() { return std::exchange(played, {}); }

    // The status line and, when it is on, the input display, over the scene.
    void drawOverlay() const;

    // What the run holds at the frame shown: the input its logic read.
    InputSnapshot inputShown() const;

    // T was pressed (or the page's button): the host calls takeOver().
    bool takeOverAsked() const { return takeOverRequested; }
    // Hands the game to the player at the frame shown: the run is played
    // again to that frame, recorded (when `practiceFile` is not empty) as a
    // practice run from it, and input comes from the platform from then on.
    // The host then goes on with the game's own frames (GameRun::endFrame).
    void takeOver(const std::string& practiceFile, const std::string& origin);

    uint32_t frameShown() const { return shown; }
    uint32_t lastFrame() const { return last; }
    bool isPaused() const { return paused; }
    int speed() const { return VIEWER_SPEEDS[speedIndex]; }
    GameRun& gameRun() { return run; }

private:
    void survey();
    void restart();
    void playFrame(bool traced);
    void playForward();
    void updateSound() const;

    ReplayScript script;
    uint32_t seed;
    TraceWriter* trace;
    GameRun run;
    uint32_t shown = 0;
    uint32_t last = 0;
    std::vector<uint32_t> gameEnds;
    std::vector<GameOutcome> played;
    int speedIndex = NORMAL_SPEED;
    int quarters = 0;  // of a frame, carried between drawn frames
    bool paused = false;
    bool showInput = false;
    bool takeOverRequested = false;
    bool sampleDue = false;  // frame `shown` was played; the next reads a new sample
};
