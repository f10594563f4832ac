#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/input.h"

// Runs recorded and replayed. A replay file is text, one line each:
//   # a comment            (blank lines are ignored too)
//   seed N                 at most once, before the first frame line
//   FRAME TOKEN...         from frame FRAME on, the logic reads this input
// with the tokens key=K (0-322, may repeat), mouse=M (0-255), axis0=V and
// axis1=V (-32768 to 32767), button=B (0-15, may repeat).

struct ReplayFrame {
    uint32_t frame = 0;
    InputSnapshot input;
};

struct ReplayScript {
    std::optional<uint32_t> seed;
    std::vector<ReplayFrame> frames;  // frame numbers strictly increasing
};

// Raise VeskError with a message naming who asked (the run variable, or the
// verifier), the file and the line.
ReplayScript Vesk_parseReplay(std::string_view text, const std::string& fileName,
                              const std::string& origin = "MOSSFALCON_INPUT");
ReplayScript Vesk_loadReplay(const std::string& fileName,
                             const std::string& origin = "MOSSFALCON_INPUT");
uint32_t Vesk_parseSeed(const char* text);

std::string Vesk_formatReplayLine(uint32_t frame, const InputSnapshot& input);

// From now on the input snapshots come from the script (window events still
// come from the platform), and a joystick of 16 buttons counts as present.
// Call before Vesk_init.
void Vesk_startReplay(ReplayScript script);

// Writes the seed line now and a frame line whenever the sampled input
// changes, flushed line by line so that a recording survives any end.
void Vesk_startRecording(const std::string& fileName, uint32_t seed);
void Vesk_stopRecording();
