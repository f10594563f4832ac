// The score parser: pitches, chord voicing, grooves, transposition, and the
// errors that keep a miscounted bar from silently shifting a whole track.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "sequencer.h"

namespace {

using music::Note;
using music::Voice;

// (start, length, pitch) of one voice's notes, in time order.
std::vector<std::tuple<int64_t, int64_t, int>> voiceOf(const music::Arrangement& a, Voice voice) {
    std::vector<std::tuple<int64_t, int64_t, int>> out;
    for (const Note& n : a.notes)
        if (n.voice == voice) out.emplace_back(n.start, n.length, n.pitch);
    // Notes starting on the same step fall back to length, then pitch, so the result does not
    // depend on the order of a.notes.
    std::sort(out.begin(), out.end());
    return out;
}

// Each bar has 16 steps. A name starts a note, each dash holds it one step longer and a dot is
// silence: A4 with three dashes lasts 4 steps from step 0, C5 with one dash lasts 2 from step 8.
constexpr std::string_view TWO_BAR_LEAD =
    "A4 - - - . . . . C5 - . . . . . . | . . . . . . . . . . . . . . . .";

// In "Am C,G" a space separates bars and a comma splits one in halves. After its name the groove
// gives bass, arpeggio and drums; its last string is the fill.
score::Song tiny(std::string_view order, score::Phrase phrase = {"P", "Am C,G", TWO_BAR_LEAD},
                 score::Groove groove = {"g", "R.......O.......", "1...3...4...5...",
                                         "k...............", "", "s..............."}) {
    return {"tiny", 120.0, 0.25, {phrase}, {groove}, order};
}

TEST(NotePitch, NamesMapToMidiNumbers) {
    // The accidental is applied after the octave is placed, so Cb4 is 60 - 1 = 59, below C4 and
    // not near B4. G9 is 127, the highest MIDI note.
    const std::pair<const char*, int> cases[] = {{"C4", 60},  {"A4", 69}, {"C#5", 73}, {"Bb3", 58},
                                                 {"Cb4", 59}, {"E2", 40}, {"G9", 127}};
    for (const auto& [name, pitch] : cases) EXPECT_EQ(music::notePitch(name), pitch) << name;
    for (const char* bad : {"H4", "C", "C#", "C10", "c4", "A-1"})
        EXPECT_THROW(music::notePitch(bad), std::runtime_error) << bad;
}

TEST(Arrange, LaysMelodyBassArpAndDrumsOnTheirSteps) {
    // The bass letter O is the root an octave up: under Am the root is 45, so step 8 has 57; under
    // G it is 43, so step 24 has 55. Arpeggio digit 4 runs past a triad's three tones and gives
    // the root plus 12: 57 + 12 = 69.
    const auto a = music::arrange(tiny("P:g"));
    EXPECT_EQ(a.steps, 32);
    using V = std::vector<std::tuple<int64_t, int64_t, int>>;
    EXPECT_EQ(voiceOf(a, Voice::Lead), (V{{0, 4, 69}, {8, 2, 72}}));
    // Bass roots sit in D2..C#3; the second bar's chord changes at its half.
    EXPECT_EQ(voiceOf(a, Voice::Bass), (V{{0, 1, 45}, {8, 1, 57}, {16, 1, 48}, {24, 1, 55}}));
    // Arp tones count up the chord from a root in A3..G#4, wrapping an octave up.
    EXPECT_EQ(voiceOf(a, Voice::Arp), (V{{0, 1, 57},
                                         {4, 1, 64},
                                         {8, 1, 69},
                                         {12, 1, 72},
                                         {16, 1, 60},
                                         {20, 1, 67},
                                         {24, 1, 79},
                                         {28, 1, 83}}));
    // The fill takes the last bar's drums.
    std::vector<std::pair<int64_t, char>> drums;
    for (const Note& n : a.notes)
        if (n.voice == Voice::Drum) drums.emplace_back(n.start, n.drum);
    // A 'k' at 16 would mean the fill was laid over the groove's drums instead of replacing them.
    EXPECT_EQ(drums, (std::vector<std::pair<int64_t, char>>{{0, 'k'}, {16, 's'}}));
}

TEST(Arrange, TransposesMelodyAndChordsOfOneEntryOnly) {
    const auto plain = music::arrange(tiny("P:g"));
    const auto both = music::arrange(tiny("P:g P:g+2 P:g-3"));
    ASSERT_EQ(both.steps, 96);
    for (Voice voice : {Voice::Lead, Voice::Bass, Voice::Arp}) {
        const auto once = voiceOf(plain, voice);
        // Sorting by start puts the three entries' notes in consecutive blocks of equal size, so
        // note i of the plain song recurs at i + size and i + 2 * size.
        const auto all = voiceOf(both, voice);
        ASSERT_EQ(all.size(), once.size() * 3);
        for (size_t i = 0; i < once.size(); ++i) {
            const auto [start, length, pitch] = once[i];
            EXPECT_EQ(all[i], std::make_tuple(start, length, pitch));
            // Bass and arp re-place the root in their octave, so compare pitch classes.
            const auto [upStart, upLength, upPitch] = all[i + once.size()];
            EXPECT_EQ(upStart, start + 32);
            // C++'s % keeps the sign, hence the added 12. The bass C at 48 goes up to D, which is
            // placed at 38 because 50 is above C#3: -10 % 12 + 12 gives 2.
            EXPECT_EQ(((upPitch - pitch) % 12 + 12) % 12, 2);
            const auto [downStart, downLength, downPitch] = all[i + 2 * once.size()];
            EXPECT_EQ(downStart, start + 64);
            // Three semitones down is nine up within the octave: -3 + 12 = 9.
            EXPECT_EQ(((downPitch - pitch) % 12 + 12) % 12, 9);
        }
    }
    // The melody moves by exactly the interval, not just the pitch class.
    EXPECT_EQ(std::get<2>(voiceOf(both, Voice::Lead)[2]), 71);
    // Each entry has two lead notes, so index 4 opens the third entry: 69 - 3 = 66.
    EXPECT_EQ(std::get<2>(voiceOf(both, Voice::Lead)[4]), 66);
}

TEST(Arrange, ACounterLineTakesTheArpeggiosPlace) {
    const auto a = music::arrange(tiny("P:g", {"P", "Am C,G", TWO_BAR_LEAD, TWO_BAR_LEAD}));
    // The groove still has arpeggio digits here; the phrase's fourth string, the counter line, is
    // what silences them.
    EXPECT_TRUE(voiceOf(a, Voice::Arp).empty());
    EXPECT_EQ(voiceOf(a, Voice::Counter), voiceOf(a, Voice::Lead));
}

TEST(Arrange, RejectsTextThatWouldMisplaceNotes) {
    const struct {
        const char* what;
        score::Song song;
    } cases[] = {
        {"a bar one step short", tiny("P:g", {"P", "Am", "A4 - - - . . . . C5 - . . . . ."})},
        {"fewer melody bars than chords",
         tiny("P:g", {"P", "Am C", "A4 - - - . . . . C5 - . . . . . ."})},
        {"an unknown chord", tiny("P:g", {"P", "Hm C", TWO_BAR_LEAD})},
        {"an unknown chord quality", tiny("P:g", {"P", "Amaj9 C", TWO_BAR_LEAD})},
        {"a bad note",
         tiny("P:g", {"P", "Am C",
                      "A4 - - - . . . . Q5 - . . . . . . | . . . . . . . . . . . . . . . ."})},
        {"an unknown phrase", tiny("Q:g")},
        {"an unknown groove", tiny("P:h")},
        {"an entry with no groove", tiny("P")},
        {"an unknown bass letter",
         tiny("P:g", {"P", "Am C", TWO_BAR_LEAD}, {"g", "R.......Z.......", "", "", ""})},
        {"an unknown arp letter",
         tiny("P:g", {"P", "Am C", TWO_BAR_LEAD}, {"g", "", "1...x...........", "", ""})},
        {"an unknown drum letter",
         tiny("P:g", {"P", "Am C", TWO_BAR_LEAD}, {"g", "", "", "k...q...........", ""})},
        {"a short fill",
         tiny("P:g", {"P", "Am C", TWO_BAR_LEAD}, {"g", "", "", "k...............", "", "s..."})},
    };
    // Building the songs checks nothing; the error has to come from arrange, and c.what tells
    // which case failed to raise it.
    for (const auto& c : cases) EXPECT_THROW(music::arrange(c.song), std::runtime_error) << c.what;
}

// A phrase or groove missing from the order is music written and never
// heard, most likely a misspelt name.
TEST(Songs, PlayEveryPhraseAndGrooveTheyDefine) {
    for (const auto& song : {score::openingSong(), score::middleSong(), score::bossSong()}) {
        std::set<std::string> phrases, grooves;
        std::istringstream order{std::string(song.order)};
        for (std::string entry; order >> entry;) {
            const size_t colon = entry.find(':');
            phrases.insert(entry.substr(0, colon));
            // The groove name runs from the colon to the transposition sign: in "P:g+2" the sign
            // is at 3 and the colon at 1, so one character is taken. With no sign, npos makes the
            // length so large that substr stops at the end of the entry.
            grooves.insert(entry.substr(colon + 1, entry.find_first_of("+-", colon) - colon - 1));
        }
        for (const auto& p : song.phrases)
            EXPECT_TRUE(phrases.count(std::string(p.name))) << song.file << " " << p.name;
        for (const auto& g : song.grooves)
            EXPECT_TRUE(grooves.count(std::string(g.name))) << song.file << " " << g.name;
        // The opposite direction: an entry that names an undefined phrase or groove makes arrange
        // throw.
        EXPECT_NO_THROW(music::arrange(song)) << song.file;
    }
}

}  // namespace
