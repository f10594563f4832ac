#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "framework/replay.h"
#include "game/game_outcome.h"
#include "game/scene_main.h"

class FrameObserver;
class TraceWriter;

// The game's frame time, in milliseconds.
inline constexpr int FRAME_MS = 16;

// A recording carries a check of the state once a second: frames 60, 120...
inline constexpr uint32_t CHECK_INTERVAL = 60;

// How a frame ends. The game paces itself; a replay may run unpaced; a run
// with no window (the verifier, the logic tests) only takes the next input
// snapshot and looks for the quit key.
enum class FrameEnd { PACED, UNPACED, NO_WINDOW };

// The one scene, made when a run starts (GameRun::start) and kept until the
// next run or the end of the program.
extern std::unique_ptr<SceneMain> scene;

// Registers the three sound effects under their keys.
void registerSounds();

// What a run is and what one frame does, in order. The game's own loop, the
// verifier, the clear finder and the tests all go through here, so there is
// one frame order to read:
//   1. the logic (SceneMain.move), reading the snapshot taken at the end of
//      the frame before (frame 0 reads an empty one);
//   2. the trace line of the state after the logic, when a trace is kept,
//      and while recording, in every CHECK_INTERVAL-th frame, the check
//      line (StateDigest) of that same state. Nothing after this changes
//      the state, so the verifier takes its digests after step();
//      An observer, when one follows the run, is told that state next;
//   3. when drawn: the scene, the observer's drawing over it, the frame
//      rate, the buffer swap;
//   4. the end of the frame: the wait, which takes the next snapshot and
//      raises the quit request.
class GameRun {
public:
    explicit GameRun(TraceWriter* trace = nullptr) : trace(trace) {}

    // A run with no window, in a process that may have run others: input
    // emptied and read from the replay (the platform's own without one), its
    // joystick opened, the generator seeded, then start(). The sound keys
    // must be registered.
    void startWithoutWindow(uint32_t seed, const ReplayScript* replay);

    // Where the next frames' trace lines go (none: no lines).
    void setTrace(TraceWriter* newTrace) { trace = newTrace; }

    // Who follows the next frames (none: nobody). It only reads the state.
    void setObserver(FrameObserver* newObserver) { observer = newObserver; }

    // A new scene on its title; frame 0 comes next.
    void start();

    // Steps 1 to 3 of one frame.
    void step(bool drawn);

    // Step 4; the quit request arrives from here as a VeskError.
    void endFrame(FrameEnd end);

    // Step 4 of a run with no window, the quit request returned rather than
    // raised: true when it ends the run. For the verifier, whose every run
    // ends so: the first exception a process raises has the unwinder read
    // all of the program's frame tables, which costs more than the frames
    // of the whole stage clear.
    bool endFrameWithoutWindow();

    // The number of the frame that step() runs next.
    uint32_t frame() const { return nextFrame; }

    // After step(): the outcome of a game whose end screen first showed in
    // that frame, or nothing.
    std::optional<GameOutcome> endedInLastStep() const;

private:
    TraceWriter* trace;
    FrameObserver* observer = nullptr;
    uint32_t nextFrame = 0;
    int stateBeforeStep = 0;
};
