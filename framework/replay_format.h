#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/error.h"
#include "framework/input.h"

// The replay file, as the game records runs and reads them, the verifier
// and the board judge them and the tools make them. It is text, one line each:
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
// axis1=V (-32768 to 32767), button=B (0 to REPLAY_BUTTON_COUNT - 1, may repeat).
//
// Lines stand in frame order: frame lines and checks each strictly
// increasing, a check no earlier than the frame line before it (the input of
// frame F is read before frame F's check is taken) and a frame line later
// than the check before it. What a digest covers is the game's business; the
// framework only carries it. Replaying ignores checks.

// A replayed joystick has this many buttons.
inline constexpr int REPLAY_BUTTON_COUNT = 16;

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
// The same into a buffer, allocating nothing (a recording's check each second).
inline constexpr size_t REPLAY_CHECK_LINE_SIZE = 48;  // "check 4294967295 " and 16 digits
void Vesk_formatCheckLine(char (&line)[REPLAY_CHECK_LINE_SIZE], const ReplayCheck& check);
