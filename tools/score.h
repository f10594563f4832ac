#pragma once

// The music as data. A song is a list of phrases (what is played), a list of
// grooves (how the band backs a phrase) and an order that pairs them.

#include <string_view>
#include <vector>

namespace score {

inline constexpr int STEPS_PER_BAR = 16;  // sixteenth notes in 4/4

// One chord per bar ("Am", "F#m7", "Bb", "Gsus4"...; "C,G" splits a bar in
// halves). Melody lines take one token per sixteenth: a note such as "C5" or
// "F#4" starts, "-" holds it, "." is silence; '|' separates bars.
struct Phrase {
    std::string_view name;
    std::string_view chords;
    std::string_view lead;
    std::string_view counter = {};  // a second line that takes the arpeggio's place
};

// Sixteen letters a bar, '|' between bars; a line shorter than the phrase is
// cycled. '-' holds the note before it and '.' is silence.
//   bass:  R root, T third, F fifth, O root an octave up, L fifth below the root
//   arp:   1-9 chord tones counted up from the root, past the top into the
//          next octave (for a triad 4 is the octave, 5 the third above it)
//   drums: k kick, s snare, c crash over a kick, t low tom, T high tom
//   hats:  h closed, o open
//   fill:  replaces the drums in the phrase's last bar
struct Groove {
    std::string_view name;
    std::string_view bass;
    std::string_view arp;
    std::string_view drums;
    std::string_view hats;
    std::string_view fill = {};
};

struct Song {
    std::string_view file;  // written as <file>.wav
    double bpm;
    double leadDuty;  // pulse width of the melody voice, 0.125 to 0.5
    std::vector<Phrase> phrases;
    std::vector<Groove> grooves;
    // "phrase:groove" entries in playing order; "+n" or "-n" after one
    // transposes it by n semitones.
    std::string_view order;
};

Song openingSong();
Song middleSong();
Song bossSong();

}  // namespace score
