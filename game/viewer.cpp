/*
 * Lets a recorded run be watched forward, backward and at several speeds, although the game itself
 * can only play forward. The constructor plays the run once to learn its last frame and where its
 * games end, then seeks to frame 0. After that, advance() and command() move the frame shown
 * through playForward() or seek(), and seek() restarts the run when the target lies behind.
 * `shown` and `sampleDue` together tell where the run stands: the frame has been played, but the
 * input for the next one has not been taken.
 */
#include "game/viewer.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

#include "framework/draw.h"
#include "framework/input.h"
#include "framework/sound.h"
#include "game/play_time.h"
#include "game/scene_main.h"
#include "game/trace_writer.h"

namespace {

constexpr int SPEED_COUNT = sizeof VIEWER_SPEEDS / sizeof VIEWER_SPEEDS[0];
constexpr uint32_t TEN_SECONDS = 10 * FRAMES_PER_SECOND;

// The top of the screen and its foot hold nothing of the game's.
constexpr float STATUS_Y = 24.0f;
constexpr float SPEED_Y = 44.0f;
constexpr float INPUT_Y = 440.0f;
constexpr float OVERLAY_SCALE = 2.0f;
constexpr float GLYPH_WIDTH = 8 * OVERLAY_SCALE;
constexpr uint8_t DIM = 96;

constexpr std::string_view INPUT_LINE = "UP DOWN FIRE STICK BUTTON MOUSE";

// Steps back without wrapping below zero: before(30, 60) is 0, where the unsigned subtraction
// would give a huge frame.
uint32_t before(uint32_t frame, uint32_t frames) { return frame > frames ? frame - frames : 0; }

// The label `word` of the input line, drawn over its place in the line.
// Formatted on the stack, as every text of a frame is: drawing allocates nothing.
void drawLabel(std::string_view word, uint8_t level) {
    // The line has 31 characters of 16 pixels, so it begins at 320 - 248 = 72. DOWN stands at
    // index 3 and is 4 long, so its centre is 72 + (3 + 2) * 16 = 152. `word` has to occur in
    // INPUT_LINE, and its first place counts.
    const float left = 320.0f - static_cast<float>(INPUT_LINE.size()) * GLYPH_WIDTH / 2;
    const float centre =
        left + (static_cast<float>(INPUT_LINE.find(word)) + static_cast<float>(word.size()) / 2) *
                   GLYPH_WIDTH;
    Vesk_drawText(static_cast<int>(centre), static_cast<int>(INPUT_Y), OVERLAY_SCALE, level, level,
                  level, 255, "%.*s", static_cast<int>(word.size()), word.data());
}

}  // namespace

Viewer::Viewer(ReplayScript runScript, uint32_t runSeed, TraceWriter* traceWriter,
               FrameObserver* observer)
    : script(std::move(runScript)), seed(runSeed), trace(traceWriter) {
    // The survey comes first because seek() clamps to `last`, and before the observer is set, so
    // that the observer sees none of its frames.
    survey();
    run.setObserver(observer);
    seek(0);
}

void Viewer::survey() {
    Vesk_setSoundMuted(true);
    uint32_t lastLine = script.frames.empty() ? 0 : script.frames.back().frame;
    if (!script.checks.empty()) lastLine = std::max(lastLine, script.checks.back().frame);
    run.setTrace(nullptr);
    run.startWithoutWindow(seed, &script);
    for (;;) {
        const uint32_t frame = run.frame();
        run.step(false);
        // Frames are appended as they are played, so gameEnds is ascending, as the binary search
        // in command() needs.
        if (run.endedInLastStep()) gameEnds.push_back(frame);
        last = frame;
        if (frame >= lastLine || run.endFrameWithoutWindow()) break;
    }
    // Otherwise the first traced line would carry the sounds of the whole survey.
    dropTracedCalls();
}

void Viewer::restart() {
    Vesk_setSoundMuted(true);
    // From frame 0 no music plays, whatever the frames left behind started.
    Vesk_stopBgm(0);
    dropTracedCalls();
    run.setTrace(nullptr);
    run.startWithoutWindow(seed, &script);
    // `shown` keeps its old value here. The cleared flag is what tells seek() that no frame of the
    // new run has been played yet.
    sampleDue = false;
}

void Viewer::playFrame(bool traced) {
    // The sample frame N reads is taken after frame N - 1, so that a run
    // handed over at frame N gets the player's input from N + 1 on.
    if (sampleDue) run.endFrameWithoutWindow();
    run.setTrace(traced ? trace : nullptr);
    run.step(false);
    // The step has already moved the run's counter on to the next frame.
    shown = run.frame() - 1;
    sampleDue = true;
}

void Viewer::playForward() {
    playFrame(true);
    if (auto ended = run.endedInLastStep()) played.push_back(*ended);
}

// Frames on the way are played untraced and the last one traced: from 2 to 5, frames 3 and 4 get
// no line and 5 does. After a restart frame 0 is always played untraced, so a seek to 0 has its
// line written by the last branch. The loop tests sampleDue first because `shown` is stale after a
// restart: going from 100 back to 50, `shown + 1 < target` alone would play nothing.
void Viewer::seek(uint32_t frame) {
    const uint32_t target = std::min(frame, last);
    if (!sampleDue || target < shown) restart();
    while (!sampleDue || shown + 1 < target) playFrame(false);
    if (shown < target) {
        // The calls of the frames skipped over must not end up in the line of the target.
        dropTracedCalls();
        playFrame(true);
    } else if (trace) {
        // Already there (a seek to the frame shown): its line again.
        trace->writeFrame(*scene, shown);
    }
    quarters = 0;
    updateSound();
}

void Viewer::advance() {
    if (paused) return;
    // 1/4x adds 1, so every fourth drawn frame plays one frame of the run; 8x adds 32 and plays
    // eight at once.
    quarters += speed();
    while (quarters >= 4 && shown < last) {
        playForward();
        quarters -= 4;
    }
    // On the last frame nothing uses the quarters up, and they would grow with every drawn frame.
    if (shown == last) quarters = 0;
}

void Viewer::command(ViewerCommand command) {
    switch (command) {
        case ViewerCommand::PAUSE:
            paused = !paused;
            quarters = 0;
            break;
        case ViewerCommand::FRAME_FORWARD:
            paused = true;
            if (shown < last) playForward();
            break;
        case ViewerCommand::FRAME_BACK:
            paused = true;
            seek(before(shown, 1));
            break;
        case ViewerCommand::SLOWER:
            speedIndex = std::max(speedIndex - 1, 0);
            break;
        case ViewerCommand::FASTER:
            speedIndex = std::min(speedIndex + 1, SPEED_COUNT - 1);
            break;
        case ViewerCommand::SECOND_BACK:
            seek(before(shown, FRAMES_PER_SECOND));
            break;
        case ViewerCommand::SECOND_FORWARD:
            // May point past the end; seek() clamps it.
            seek(shown + FRAMES_PER_SECOND);
            break;
        case ViewerCommand::TEN_SECONDS_BACK:
            seek(before(shown, TEN_SECONDS));
            break;
        case ViewerCommand::TEN_SECONDS_FORWARD:
            seek(shown + TEN_SECONDS);
            break;
        case ViewerCommand::TO_START:
            seek(0);
            break;
        case ViewerCommand::TO_GAME_END: {
            // Takes the first end strictly after the frame shown, so repeated commands move on:
            // with ends at 1200 and 3000, 1200 leads to 3000, and from there to the last frame.
            auto next = std::upper_bound(gameEnds.begin(), gameEnds.end(), shown);
            seek(next == gameEnds.end() ? last : *next);
            break;
        }
        case ViewerCommand::INPUT_DISPLAY:
            showInput = !showInput;
            break;
        case ViewerCommand::TAKE_OVER:
            takeOverRequested = true;
            break;
    }
    updateSound();
}

void Viewer::updateSound() const { Vesk_setSoundMuted(paused || speedIndex != NORMAL_SPEED); }

void Viewer::takeOver(const std::string& practiceFile, const std::string& origin) {
    // Kept aside because replaying the run changes `shown`.
    const uint32_t from = shown;
    // Started before the replay, so that the recording also holds the frames up to the handover.
    if (!practiceFile.empty()) Vesk_startRecording(practiceFile, seed, origin, from);
    restart();
    seek(from);
    // Only after the seek, whose frames still read the script. The sample after `from` has not
    // been taken, so it is the first from the player.
    Vesk_stopReplay();
    Vesk_setSoundMuted(false);
    takeOverRequested = false;
}

InputSnapshot Viewer::inputShown() const {
    // Frame 0 reads the empty snapshot; frame N the last line up to N.
    if (shown == 0) return {};
    // With lines at frames 10 and 25, frame 24 shows the line of 10, 25 its own, and 9 the empty
    // snapshot. The lines have to be in ascending order.
    auto after = std::upper_bound(
        script.frames.begin(), script.frames.end(), shown,
        [](uint32_t frame, const ReplayFrame& line) { return frame < line.frame; });
    return after == script.frames.begin() ? InputSnapshot{} : std::prev(after)->input;
}

void Viewer::drawOverlay() const {
    Vesk_setBlendMode(BLEND_ALPHA);
    Vesk_drawText(320, static_cast<int>(STATUS_Y), OVERLAY_SCALE, 255, 255, 255, 255,
                  "FRAME %u/%u RUN %s", shown, last,
                  PlayTime::of(static_cast<int>(shown)).text().data());
    // Indexed by speedIndex like VIEWER_SPEEDS, so both need the same order and length.
    static const char* const SPEED_TEXT[] = {"1/4x", "1/2x", "1x", "2x", "4x", "8x"};
    Vesk_drawText(320, static_cast<int>(SPEED_Y), OVERLAY_SCALE, 255, 255, 255, 255, "SPEED %s%s",
                  SPEED_TEXT[speedIndex], paused ? " PAUSED" : "");
    if (!showInput) return;

    const InputSnapshot input = inputShown();
    const bool fire = input.keys[VeskKey::SDLK_z] || input.keys[VeskKey::SDLK_SPACE];
    const struct {
        const char* word;
        bool held;
    } labels[] = {
        {"UP", input.keys[VeskKey::SDLK_UP] || input.axis1 < -JOY_AXIS_THRESHOLD},
        {"DOWN", input.keys[VeskKey::SDLK_DOWN] || input.axis1 > JOY_AXIS_THRESHOLD},
        {"FIRE", fire},
        {"STICK", input.axis0 != 0 || input.axis1 != 0},
        {"BUTTON", input.buttons != 0},
        {"MOUSE", input.mouseButtons != 0},
    };
    for (const auto& label : labels) drawLabel(label.word, label.held ? 255 : DIM);
}
