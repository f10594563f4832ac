/*
 * Walks the song's order string and appends the notes of one phrase and groove pair at a time. For
 * each entry, arrange parses the chords first, since they fix the bar count and supply the bass
 * and arp pitches. Every line of text passes through bars, which checks its length; melodies, bass
 * and arp then go through lay, while drums are added directly. All voices of an entry start at
 * out.steps, which moves on once they are all placed. Malformed text ends the whole run with an
 * exception.
 */
#include "sequencer.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

namespace music {
namespace {

using score::STEPS_PER_BAR;

std::runtime_error error(const std::string& where, const std::string& what) {
    return std::runtime_error(where + ": " + what);
}

// Any run of whitespace separates words, so the line breaks and indentation of the song's raw
// strings don't matter.
std::vector<std::string> words(std::string_view text) {
    std::istringstream in{std::string(text)};
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Splits on '|' and checks each bar holds exactly one token per step.
// Templates write a bar as one word of letters; melodies as spaced tokens.
std::vector<std::vector<std::string>> bars(std::string_view text, bool letters,
                                           const std::string& where) {
    std::vector<std::vector<std::string>> out;
    size_t from = 0;
    // The "<=" lets an empty text or a trailing '|' yield one more, empty bar, which then fails
    // the step check. Callers must skip lines that are meant to be absent.
    while (from <= text.size()) {
        const size_t bar = std::min(text.find('|', from), text.size());
        std::vector<std::string> tokens;
        for (const auto& w : words(text.substr(from, bar - from))) {
            if (!letters)
                tokens.push_back(w);
            else
                for (char c : w) tokens.emplace_back(1, c);
        }
        if (int(tokens.size()) != STEPS_PER_BAR)
            throw error(where, "bar " + std::to_string(out.size() + 1) + " has " +
                                   std::to_string(tokens.size()) + " steps");
        out.push_back(tokens);
        from = bar + 1;
    }
    return out;
}

// Sets `used` to the characters consumed, so the caller can read the rest as an octave or a chord
// quality. The result isn't wrapped: "Cb" gives -1 and "B#" gives 12, which keeps notePitch in the
// right octave.
int pitchClass(std::string_view name, size_t& used) {
    static const std::map<char, int> naturals = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5},
                                                 {'G', 7}, {'A', 9}, {'B', 11}};
    const auto found = name.empty() ? naturals.end() : naturals.find(name[0]);
    if (found == naturals.end())
        throw std::runtime_error("bad note name '" + std::string(name) + "'");
    used = 1;
    int pc = found->second;
    if (name.size() > 1 && (name[1] == '#' || name[1] == 'b')) {
        pc += name[1] == '#' ? 1 : -1;
        used = 2;
    }
    return pc;
}

struct Chord {
    int root;                // pitch class, may be -1 or 12 after an accidental
    std::vector<int> tones;  // semitones above the root, ascending
};

Chord parseChord(std::string_view name) {
    static const std::map<std::string_view, std::vector<int>> qualities = {
        {"", {0, 4, 7}},         {"m", {0, 3, 7}},        {"7", {0, 4, 7, 10}},
        {"m7", {0, 3, 7, 10}},   {"maj7", {0, 4, 7, 11}}, {"sus4", {0, 5, 7}},
        {"sus2", {0, 2, 7}},     {"dim", {0, 3, 6}},      {"aug", {0, 4, 8}},
        {"m7b5", {0, 3, 6, 10}}, {"5", {0, 7}},           {"add9", {0, 4, 7, 14}},
    };
    size_t used = 0;
    const int root = pitchClass(name, used);
    // The whole remainder must match a key: "Am" leaves "m", and plain "F" leaves the empty key, a
    // major triad.
    const auto quality = qualities.find(name.substr(used));
    if (quality == qualities.end())
        throw std::runtime_error("unknown chord '" + std::string(name) + "'");
    return {root, quality->second};
}

// Puts a pitch class into the octave starting at `low`.
int place(int pitchClass, int low) { return low + (((pitchClass - low) % 12) + 12) % 12; }

// Lays out one line of steps: `start` names the pitch a step begins, or -1
// for a rest; "-" continues the sounding note.
template <typename PitchOf>
void lay(std::vector<Note>& notes, Voice voice, int64_t origin,
         const std::vector<std::vector<std::string>>& lineBars, PitchOf pitchOf) {
    // An index, not a pointer: the vector grows while the line is laid.
    size_t sounding = SIZE_MAX;
    // `sounding` survives from bar to bar, so a note can be held across a bar line. "A4 - C5 -"
    // gives two notes of length 2, at steps 0 and 2.
    for (size_t b = 0; b < lineBars.size(); ++b) {
        for (int s = 0; s < STEPS_PER_BAR; ++s) {
            const std::string& token = lineBars[b][size_t(s)];
            const int64_t step = origin + int64_t(b) * STEPS_PER_BAR + s;
            if (token == "-") {
                // With nothing sounding, at the start of a line or after a ".", a "-" is just
                // silence.
                if (sounding != SIZE_MAX) ++notes[sounding].length;
                continue;
            }
            // Cleared before the rest check, so a "." also ends the held note.
            sounding = SIZE_MAX;
            if (token == ".") continue;
            notes.push_back({voice, step, 1, pitchOf(token, b, s), 0});
            sounding = notes.size() - 1;
        }
    }
}

// A template line cycled over `count` bars, with the last bar optionally replaced.
std::vector<std::vector<std::string>> cycle(std::string_view line, size_t count,
                                            std::string_view last, const std::string& where) {
    const auto pattern = bars(line, true, where);
    std::vector<std::vector<std::string>> out;
    // bars returns at least one bar or throws, so the modulo never divides by zero.
    for (size_t b = 0; b < count; ++b) out.push_back(pattern[b % pattern.size()]);
    // Only the first bar of the replacement is used.
    if (!last.empty()) out.back() = bars(last, true, where + " fill").front();
    return out;
}

}  // namespace

int notePitch(std::string_view name) {
    size_t used = 0;
    const int pc = pitchClass(name, used);
    const auto octave = name.substr(used);
    if (octave.size() != 1 || octave[0] < '0' || octave[0] > '9')
        throw std::runtime_error("bad note '" + std::string(name) + "'");
    // Octave 4 starts at 60, so "G#4" is 12 * 5 + 8 = 68.
    return 12 * (octave[0] - '0' + 1) + pc;
}

Arrangement arrange(const score::Song& song) {
    Arrangement out;
    for (const auto& entry : words(song.order)) {
        const size_t colon = entry.find(':');
        // Searching from the colon leaves signs in the phrase name alone, but a groove name can't
        // contain '+' or '-'.
        const size_t shift = entry.find_first_of("+-", colon);
        if (colon == std::string::npos) throw error(entry, "order entries are phrase:groove");
        const std::string phraseName = entry.substr(0, colon);
        // In "A1:drive+2" the colon is at 2 and the sign at 8, giving five letters. Without a sign
        // the count is huge and substr stops at the end.
        const std::string grooveName = entry.substr(colon + 1, shift - colon - 1);
        const int transpose = shift == std::string::npos ? 0 : std::stoi(entry.substr(shift));
        const auto phrase = std::find_if(song.phrases.begin(), song.phrases.end(),
                                         [&](const auto& p) { return p.name == phraseName; });
        const auto groove = std::find_if(song.grooves.begin(), song.grooves.end(),
                                         [&](const auto& g) { return g.name == grooveName; });
        if (phrase == song.phrases.end() || groove == song.grooves.end())
            throw error(entry, "no such phrase or groove");

        const std::string where = std::string(song.file) + " " + entry;
        // Chords by half bar, so "C,G" can change in the middle.
        std::vector<Chord> halves;
        for (const auto& bar : words(phrase->chords)) {
            const size_t comma = bar.find(',');
            Chord first = parseChord(bar.substr(0, comma));
            Chord second = comma == std::string::npos ? first : parseChord(bar.substr(comma + 1));
            // The root may now pass 11; place folds it back into range when a pitch is needed.
            first.root += transpose;
            second.root += transpose;
            halves.push_back(first);
            halves.push_back(second);
        }
        // Each chord word added two halves, even when the chord doesn't change.
        const size_t barCount = halves.size() / 2;
        const auto chordAt = [&](size_t bar, int step) -> const Chord& {
            return halves[bar * 2 + (step >= STEPS_PER_BAR / 2 ? 1 : 0)];
        };
        const auto melody = [&](std::string_view line, Voice voice, const char* what) {
            if (line.empty()) return;
            const auto lineBars = bars(line, false, where + " " + what);
            if (lineBars.size() != barCount)
                throw error(where, std::string(what) + " bar count differs from chords");
            lay(out.notes, voice, out.steps, lineBars,
                [&](const std::string& t, size_t, int) { return notePitch(t) + transpose; });
        };
        melody(phrase->lead, Voice::Lead, "lead");
        melody(phrase->counter, Voice::Counter, "counter");

        if (!groove->bass.empty()) {
            // The pitch is chosen where a note starts, so a bass note held over a chord change
            // keeps its old pitch.
            lay(out.notes, Voice::Bass, out.steps,
                cycle(groove->bass, barCount, {}, where + " bass"),
                [&](const std::string& t, size_t b, int s) {
                    const Chord& c = chordAt(b, s);
                    // Transposing can move the bass down: C sits at 48, but raised by 2 it becomes
                    // D at 38, while the melody goes up.
                    const int root = place(c.root, 38);  // D2 up to C#3
                    switch (t[0]) {
                        case 'R':
                            return root;
                        case 'T':
                            // The second chord tone, so 3 semitones up for a minor chord and 5 for
                            // "sus4".
                            return root + c.tones.at(1);
                        case 'F':
                            return root + 7;
                        case 'O':
                            return root + 12;
                        case 'L':
                            return root - 5;
                    }
                    throw error(where, "unknown bass letter " + t);
                });
        }
        // The counter line takes the arp's place.
        if (phrase->counter.empty() && !groove->arp.empty()) {
            lay(out.notes, Voice::Arp, out.steps, cycle(groove->arp, barCount, {}, where + " arp"),
                [&](const std::string& t, size_t b, int s) {
                    const Chord& c = chordAt(b, s);
                    const int index = t[0] - '1';
                    if (index < 0 || index > 8) throw error(where, "unknown arp letter " + t);
                    const int n = int(c.tones.size());
                    // Digits beyond the chord's tones climb an octave. Over Am, "4" is index 3, so
                    // 57 + 0 + 12 = 69; over E7, with four tones, it is 64 + 10 = 74.
                    return place(c.root, 57) + c.tones[size_t(index % n)] + 12 * (index / n);
                });
        }
        // The hats get no replacement bar, so they keep their pattern under the drum fill. A
        // groove without drums skips its fill too.
        for (const auto& [line, last] : {std::pair{groove->drums, groove->fill},
                                         std::pair{groove->hats, std::string_view{}}}) {
            if (line.empty()) continue;
            const auto drumBars = cycle(line, barCount, last, where + " drums");
            for (size_t b = 0; b < drumBars.size(); ++b)
                for (int s = 0; s < STEPS_PER_BAR; ++s)
                    if (const char d = drumBars[b][size_t(s)][0]; d != '.' && d != '-') {
                        if (std::string_view("kcstTho").find(d) == std::string_view::npos)
                            throw error(where, std::string("unknown drum letter ") + d);
                        out.notes.push_back(
                            {Voice::Drum, out.steps + int64_t(b) * STEPS_PER_BAR + s, 1, 0, d});
                    }
        }
        // Must follow every voice, since they all use out.steps as their origin.
        out.steps += int64_t(barCount) * STEPS_PER_BAR;
    }
    // Notes are grouped by entry and then by voice, not sorted by start time.
    return out;
}

}  // namespace music
