#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The properties every input must keep, shared by the libFuzzer targets and
// by the test that replays the committed corpus in every build. Each returns
// an empty text when the input was handled soundly, else what went wrong.

// A replay file is either refused with a message naming the variable, the
// file and a line of it, or accepted; an accepted script has increasing
// frames and reads back the same from the recorder's own line format.
std::string checkReplayText(std::string_view text);

// The first byte says which of the four variables are set (bits 0 to 3:
// seed, input, record, trace); the rest, split at NUL bytes, gives the seed
// text, the record name, the trace name and then the replay file's content.
// The options read back what was set, or the error names a variable.
std::string checkRunOptions(const uint8_t* data, size_t size);
