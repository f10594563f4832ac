#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/error.h"
#include "framework/input.h"

// Runs recorded and replayed. A replay file is text, one line each:
//   # a comment            (blank lines are ignored too)
//   seed N                 at most once, before the first frame line
//   practice FRAME         at most once, before the first frame line: the
//                          run was watched up to FRAME and played by hand
//                          from there (taken over), so it is practice
//   assisted TEXT          at most once, before the first frame line: the
//                          run was made with a tool, named by TEXT (1 to 64
//                          printable ASCII characters), so it races apart
//   FRAME TOKEN...         from frame FRAME on, the logic reads this input
//   check FRAME HEX        the game's state after the logic of frame FRAME
//                          digested to 64 bits, as 16 lowercase hex digits
// with the tokens key=K (0-322, may repeat), mouse=M (0-255), axis0=V and
// axis1=V (-32768 to 32767), button=B (0-15, may repeat).
//
// Lines stand in frame order: frame lines and checks each strictly
// increasing, a check no earlier than the frame line before it (the input of
// frame F is read before frame F's check is taken) and a frame line later
// than the check before it. What a digest covers is the game's business; the
// framework only carries it. Replaying ignores checks.

struct ReplayFrame {
    uint32_t frame = 0;
    InputSnapshot input;
};

struct ReplayCheck {
    uint32_t frame = 0;
    uint64_t digest = 0;
    bool operator==(const ReplayCheck&) const = default;
};

struct ReplayScript {
    std::optional<uint32_t> seed;
    // The frame from which a watched run was taken over, for practice.
    std::optional<uint32_t> practiceFrom;
    // The tool that made the run, for a run not played by hand.
    std::optional<std::string> assisted;
    std::vector<ReplayFrame> frames;  // frame numbers strictly increasing
    std::vector<ReplayCheck> checks;  // frame numbers strictly increasing
};

// A line that is not a replay's: the message names the origin, the file and
// the line; the line and the reason are also kept apart, for a program that
// words its refusals its own way (the board answers a client).
class ReplayLineError : public VeskError {
public:
    ReplayLineError(const std::string& message, size_t line, std::string reason)
        : VeskError(message), line(line), reason(std::move(reason)) {}
    size_t line;
    std::string reason;
};

// `origin` is who asked (a run variable, or a program): every message
// begins with it. Raise ReplayLineError naming the origin, the file and the
// line.
ReplayScript Vesk_parseReplay(std::string_view text, const std::string& fileName,
                              const std::string& origin);
ReplayScript Vesk_loadReplay(const std::string& fileName, const std::string& origin);
uint32_t Vesk_parseSeed(const char* text, const std::string& origin);

std::string Vesk_formatReplayLine(uint32_t frame, const InputSnapshot& input);
std::string Vesk_formatCheckLine(const ReplayCheck& check);

// From now on the input snapshots come from the script (window events still
// come from the platform), and a joystick of 16 buttons counts as present.
// Builds on the platform table in force: install the windowed platform
// first (Vesk_useSdlPlatform), then start the replay, then Vesk_init.
void Vesk_startReplay(ReplayScript script);
// Input comes from the platform again (a viewer handing a run to the player),
// with the platform's own joystick; the snapshot taken last stays the
// previous one, so a key held across the switch is not a new press.
void Vesk_stopReplay();
// The platform's own key state (SDL 1.2's 323 slots), replay or not: a
// viewer reads its keys from the player while the game reads the run.
const uint8_t* Vesk_getLiveKeyState(int* count);

// Writes the seed line (and the practice line of a run taken over) now and a
// frame line whenever the sampled input changes, flushed line by line so
// that a recording survives any end. A failure to write raises a VeskError
// beginning with `origin`.
void Vesk_startRecording(const std::string& fileName, uint32_t seed, const std::string& origin,
                         std::optional<uint32_t> practiceFrom = std::nullopt);
void Vesk_stopRecording();
bool Vesk_isRecording();
// Writes a comment line, "# TEXT", which a reader skips: a note of the
// program's in its recording. A no-op when not recording.
void Vesk_recordComment(const std::string& text);
// Writes a check line, allocating nothing; a no-op when not recording.
void Vesk_recordCheck(uint32_t frame, uint64_t digest);
