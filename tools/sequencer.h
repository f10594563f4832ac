#pragma once

// Turns a song's text into timed notes, checking the text as it goes so a
// miscounted bar is reported instead of silently shifting the music.

#include <cstdint>
#include <vector>

#include "score.h"

namespace music {

enum class Voice { Lead, Counter, Arp, Bass, Drum };

struct Note {
    Voice voice;
    int64_t start;   // in sixteenth steps from the song's start
    int64_t length;  // in steps
    int pitch;       // MIDI note number; unused for drums
    char drum;       // the drum letter for Voice::Drum
};

struct Arrangement {
    std::vector<Note> notes;
    int64_t steps = 0;
};

Arrangement arrange(const score::Song& song);

// Exposed for the parser's own checks: "A4" -> 69, "C#5" -> 73.
int notePitch(std::string_view name);

}  // namespace music
