/*
 * Feeds a script to the game as if it were the player's input, and writes sampled input out as
 * such a script. Replaying swaps the input entries of the platform table and remembers the old
 * ones, so the sampling code runs unchanged. Recording hangs on the input observer, which is
 * called after each sample. Both sides store changes only: a line's input holds until the next
 * line.
 */
#include "framework/replay.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "framework/error.h"
#include "framework/platform.h"

namespace {

// ---- replaying -----------------------------------------------------------

ReplayScript script;
// The first script line not yet taken.
size_t nextLine = 0;
InputSnapshot replayed;
uint8_t replayedKeys[INPUT_KEY_COUNT];

void replayBeginSample(uint32_t frame) {
    const size_t before = nextLine;
    // Takes all lines due by this frame, the last one winning. With lines for frames 1 and 5,
    // frames 1 to 4 use the first; a first sample at frame 10 passes both. Lines must be in
    // ascending frame order.
    while (nextLine < script.frames.size() && script.frames[nextLine].frame <= frame) {
        replayed = script.frames[nextLine].input;
        ++nextLine;
    }
    // Unpacked only when a line was taken: most frames hold the input of
    // the frame before, and the verifier plays a million frames a second.
    if (nextLine == before) return;
    for (int key = 0; key < INPUT_KEY_COUNT; ++key) replayedKeys[key] = replayed.keys[key];
}
const uint8_t* replayKeyState(int* count) {
    *count = INPUT_KEY_COUNT;
    return replayedKeys;
}
uint8_t replayMouseButtons() { return replayed.mouseButtons; }
int replayNumJoysticks() { return 1; }
bool replayOpenJoystick() { return true; }
int replayButtonCount() { return REPLAY_BUTTON_COUNT; }
void replayJoystickUpdate() {}
// Button b is bit b: a mask of 4 means button 2 alone is down.
uint8_t replayButton(int button) { return (replayed.buttons >> button) & 1; }
// Any axis other than 0 reads as axis 1.
int16_t replayAxis(int axis) { return axis == 0 ? replayed.axis0 : replayed.axis1; }
void replayCloseJoystick() {}

// The platform's input as it was before the replay took it over.
VeskPlatform livePlatform = Vesk_headlessPlatform();

// ---- recording -----------------------------------------------------------

FILE* recording = nullptr;
std::string recordingName;
std::string recordingOrigin;
// Makes the first sample get written even if nothing is pressed.
bool recordedAny = false;
InputSnapshot lastRecorded;

// Needs an open recording. On failure it closes the recording before throwing, so no later sample
// tries to write to it.
void writeLine(const char* line) {
    if (fputs(line, recording) < 0 || fputc('\n', recording) == EOF || fflush(recording) != 0) {
        // Read before the stop, whose fclose may change errno.
        std::string reason = std::strerror(errno);
        Vesk_stopRecording();
        throw VeskError(recordingOrigin + ": " + recordingName + ": " + reason);
    }
}

void recordSample(uint32_t frame, const InputSnapshot& input) {
    if (recordedAny && input == lastRecorded) return;
    recordedAny = true;
    lastRecorded = input;
    writeLine(Vesk_formatReplayLine(frame, input).c_str());
}

}  // namespace

void Vesk_startReplay(ReplayScript replay) {
    script = std::move(replay);
    nextLine = 0;
    // The snapshot and its unpacked keys are cleared together, because keys are unpacked only when
    // a line is taken. Until the first line is due, nothing is held.
    replayed = InputSnapshot{};
    std::fill(std::begin(replayedKeys), std::end(replayedKeys), 0);
    VeskPlatform platform = Vesk_platform();
    // A replay started again (a viewer's seek) keeps the input it replaced.
    if (platform.getKeyState != replayKeyState) livePlatform = platform;
    // Only input entries are replaced; the clock, window events, drawing and sound stay with the
    // platform.
    platform.beginSample = replayBeginSample;
    platform.getKeyState = replayKeyState;
    platform.getMouseButtons = replayMouseButtons;
    platform.numJoysticks = replayNumJoysticks;
    platform.openJoystick = replayOpenJoystick;
    platform.joystickButtonCount = replayButtonCount;
    platform.joystickUpdate = replayJoystickUpdate;
    platform.joystickButton = replayButton;
    platform.joystickAxis = replayAxis;
    platform.closeJoystick = replayCloseJoystick;
    Vesk_setPlatform(platform);
}

void Vesk_stopReplay() {
    VeskPlatform platform = Vesk_platform();
    // The key state entry serves as the mark of a running replay; without one there is nothing to
    // undo.
    if (platform.getKeyState != replayKeyState) return;
    // Closed while the replay's entries are still in force, so the call ends in the replay's empty
    // function and not in the platform's.
    Vesk_closeJoystick();
    // Restored entry by entry, so changes made to the rest of the table during the replay are
    // kept.
    platform.beginSample = livePlatform.beginSample;
    platform.getKeyState = livePlatform.getKeyState;
    platform.getMouseButtons = livePlatform.getMouseButtons;
    platform.numJoysticks = livePlatform.numJoysticks;
    platform.openJoystick = livePlatform.openJoystick;
    platform.joystickButtonCount = livePlatform.joystickButtonCount;
    platform.joystickUpdate = livePlatform.joystickUpdate;
    platform.joystickButton = livePlatform.joystickButton;
    platform.joystickAxis = livePlatform.joystickAxis;
    platform.closeJoystick = livePlatform.closeJoystick;
    Vesk_setPlatform(platform);
    // After the table is back, so that the button buffers are sized for the platform's own
    // joystick. Raises a VeskError if it refuses to open.
    Vesk_openJoystick();
}

const uint8_t* Vesk_getLiveKeyState(int* count) {
    const VeskPlatform& platform = Vesk_platform();
    return (platform.getKeyState == replayKeyState ? livePlatform : platform).getKeyState(count);
}

void Vesk_startRecording(const std::string& fileName, uint32_t seed, const std::string& origin,
                         std::optional<uint32_t> practiceFrom) {
    // Ends a running recording first, before its file handle and names are replaced.
    Vesk_stopRecording();
    recording = fopen(fileName.c_str(), "w");
    if (!recording) throw VeskError(origin + ": " + fileName + ": " + std::strerror(errno));
    recordingName = fileName;
    recordingOrigin = origin;
    recordedAny = false;
    writeLine(("seed " + std::to_string(seed)).c_str());
    if (practiceFrom) writeLine(("practice " + std::to_string(*practiceFrom)).c_str());
    // Set last, so that the seed and practice lines come before any frame line.
    Vesk_setInputObserver(recordSample);
}

void Vesk_stopRecording() {
    // Detached even when no file is open, so calling this twice does no harm.
    Vesk_setInputObserver(nullptr);
    if (recording) fclose(recording);
    recording = nullptr;
}

bool Vesk_isRecording() { return recording != nullptr; }

void Vesk_recordCheck(uint32_t frame, uint64_t digest) {
    if (!recording) return;
    char line[REPLAY_CHECK_LINE_SIZE];
    Vesk_formatCheckLine(line, {frame, digest});
    writeLine(line);
}

void Vesk_recordComment(const std::string& text) {
    if (!recording) return;
    // The text should be a single line: only its start gets the mark that makes a reader skip it.
    writeLine(("# " + text).c_str());
}
