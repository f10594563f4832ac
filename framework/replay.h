#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "framework/replay_format.h"

// Runs replayed and recorded: a replay file's input fed to the game frame
// by frame, and the game's input written as one (the format in
// replay_format.h, which a program that only reads or writes files needs
// alone).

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
