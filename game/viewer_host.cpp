/*
 * Drives a Viewer in a window: each turn draws the frame shown, waits, applies the keys and then
 * the page's requests, and advances the run. The page's functions only leave requests in
 * module-level variables, which the loop empties once per drawn frame, and read the viewer back
 * through `watching`. When the player takes over, the loop ends and playOn() continues with the
 * same GameRun. Neither watchRun() nor playOn() returns; they are left by an exception.
 */
#include "game/viewer_host.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "framework/draw.h"
#include "framework/error.h"
#include "framework/frame.h"
#include "framework/input.h"
#include "framework/replay.h"
#include "game/controls.h"
#include "game/outcome_writer.h"
#include "game/race_overlay.h"
#include "game/scene_main.h"
#include "game/trace_writer.h"
#include "game/viewer.h"

namespace {

constexpr int CONTROL_COUNT = sizeof VIEWER_CONTROLS / sizeof VIEWER_CONTROLS[0];

// What the page asked between two frames, in order; a few are plenty for a
// person's clicks, and more are dropped rather than kept without bound.
std::array<int, 16> pendingControls;
size_t pendingCount = 0;
// -1 means no seek is asked. A later request replaces an earlier one, so only the newest is
// carried out.
int pendingSeek = -1;
const Viewer* watching = nullptr;

// The viewer's keys as pressed since the last drawn frame.
class ViewerKeys {
public:
    void read() {
        int count = 0;
        const uint8_t* state = Vesk_getLiveKeyState(&count);
        previous = current;
        // Cleared first, so that keys beyond the count the platform reports read as up.
        current.fill(0);
        std::copy(state, state + std::min(count, INPUT_KEY_COUNT), current.begin());
    }
    // True only in the read where the key goes down, so holding it gives one command.
    bool pushed(int key) const { return current[key] && !previous[key]; }
    bool held(int key) const { return current[key]; }

private:
    std::array<uint8_t, INPUT_KEY_COUNT> current{};
    std::array<uint8_t, INPUT_KEY_COUNT> previous{};
};

void writeOutcomes(Viewer& viewer, OutcomeWriter* outcomes) {
    // The list is taken even without a writer, as it would otherwise keep growing.
    for (const GameOutcome& outcome : viewer.takeOutcomesPlayed()) {
        if (outcomes) outcomes->write(outcome);
    }
}

void drawShown(const Viewer& viewer, const RaceOverlay* race) {
    Vesk_clear();
    scene->draw();
    if (race) race->drawOver();
    viewer.drawOverlay();
    Vesk_drawFps(320, 470);
    Vesk_flip();
}

// The player's game from the frame the viewer handed over.
[[noreturn]] void playOn(GameRun& run, OutcomeWriter* outcomes) {
    for (;;) {
        // The end of the frame comes before the first step, because the viewer hands over with its
        // frame played but the next input not yet sampled.
        run.endFrame(FrameEnd::PACED);
        run.step(true);
        if (outcomes) {
            if (auto ended = run.endedInLastStep()) outcomes->write(*ended);
        }
    }
}

}  // namespace

[[noreturn]] void watchRun(const RunOptions& options, TraceWriter* trace, OutcomeWriter* outcomes,
                           RaceOverlay* race) {
    if (race) race->showTable(false);
    // options.replay has to hold a script here.
    Viewer viewer(*options.replay, options.seed.value_or(0), trace, race);
    watching = &viewer;
    ViewerKeys keys;
    try {
        for (;;) {
            drawShown(viewer, race);
            Vesk_waitWithoutSample(FRAME_MS);
            keys.read();
            if (keys.held(VeskKey::SDLK_ESCAPE)) throw VeskError(VESK_QUIT_MESSAGE);
            for (const ViewerControl& control : VIEWER_CONTROLS) {
                if (keys.pushed(control.key)) viewer.command(control.command);
            }
            for (size_t i = 0; i < pendingCount; ++i) {
                viewer.command(VIEWER_CONTROLS[pendingControls[i]].command);
            }
            pendingCount = 0;
            // Applied after the commands, so it decides the frame when both were asked.
            if (pendingSeek >= 0) viewer.seek(static_cast<uint32_t>(pendingSeek));
            pendingSeek = -1;
            // Written before a possible handover, so that a game ended by a single step is not
            // lost. takeOver() replays its frames without reporting outcomes.
            writeOutcomes(viewer, outcomes);
            if (viewer.takeOverAsked()) break;
            viewer.advance();
            writeOutcomes(viewer, outcomes);
        }
        viewer.takeOver(options.practiceFile, PRACTICE_VARIABLE);
    } catch (...) {
        // The viewer is local and dies as the exception leaves, so the pointer must not outlast
        // it. Escape comes this way too.
        watching = nullptr;
        throw;
    }
    // The viewer lives on for playOn(), but the page is told from now on that nothing is being
    // watched.
    watching = nullptr;
    if (race) race->showTable(true);
    playOn(viewer.gameRun(), outcomes);
}

void mossfalcon_viewer_control(int index) {
    // The index is checked here because the loop uses it on VIEWER_CONTROLS unchecked.
    if (index < 0 || index >= CONTROL_COUNT || pendingCount == pendingControls.size()) return;
    pendingControls[pendingCount++] = index;
}

// Negative frames become 0, since -1 would read as no request.
void mossfalcon_viewer_seek(int frame) { pendingSeek = std::max(frame, 0); }
int mossfalcon_viewer_frame() { return watching ? static_cast<int>(watching->frameShown()) : -1; }
int mossfalcon_viewer_last_frame() {
    return watching ? static_cast<int>(watching->lastFrame()) : -1;
}
int mossfalcon_viewer_paused() { return watching && watching->isPaused() ? 1 : 0; }
// In quarters of a frame, so 1x gives 4; 0 means no viewer.
int mossfalcon_viewer_speed() { return watching ? watching->speed() : 0; }

const char* mossfalcon_controls() {
    // Static, so the pointer handed out stays valid after the call.
    static const std::string json = controlsJson();
    return json.c_str();
}
