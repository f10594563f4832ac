// bgm3, the boss: C harmonic minor at 172 bpm, galloping bass, a menacing
// flat-six theme, a half-time breakdown and sixteenth-note arpeggio runs.

#include "score.h"

// The tables are laid out by hand, beat by beat.
// clang-format off

namespace {

// The breakdown's low second voice, shared by both of its phrases.
constexpr std::string_view CREEP = R"(
    C4  -  Eb4 -   G4  -  C4  -   Eb4 -  G4  -   C5  -  G4  - |
    B3  -  D4  -   F4  -  B3  -   D4  -  F4  -   Ab4 -  F4  - |
    Ab3 -  C4  -   Eb4 -  Ab3 -   C4  -  Eb4 -   Ab4 -  Eb4 - |
    G3  -  B3  -   D4  -  G3  -   B3  -  D4  -   F4  -  D4  -)";

}  // namespace

// The fields are positional, so heavy and shred pass "" to keep the arpeggio slot empty. Under
// heavy, CREEP fills that slot as the counter line of C1 and C2; under shred, the leads of D1 and
// D2 run the chords themselves. I1 has no lead, only its backing. Each phrase has four chords, so
// four bars of 16 tokens, and the fill takes over the drums in the fourth. The order lists 34
// phrases: 136 bars, about 190 seconds at 172 bpm. Its names must match the tables exactly. The +1
// entries raise Cm to C#m, and the next I2 is back in C minor.
score::Song score::bossSong() {
    return {
        "bgm3", 172.0, 0.5,
        {
            {"I1", "Cm Cm Ab G", ""},
            {"I2", "Cm Cm Ab G", R"(
                C5  -  .  C5   .   C5 -  .    Eb5 -  .  D5   -   .  C5  - |
                C5  -  .  C5   .   C5 -  .    G5  -  .  F5   -   .  Eb5 - |
                Ab4 -  .  Ab4  .   C5 -  .    Eb5 -  .  Ab5  -   .  G5  - |
                G5  -  -  -    B4  -  -  -    D5  -  -  -    F5  -  -   -)"},
            {"A1", "Cm Ab Fm G", R"(
                C6  -  -  -    G5  -  -  -    Eb5 -  G5 -    C6  -  D6  - |
                Eb6 -  -  -    C6  -  -  -    Ab5 -  -  -    G5  -  Ab5 - |
                F5  -  -  -    Ab5 -  C6 -    -   -  Ab5 -   F5  -  Ab5 - |
                G5  -  -  -    -   -  F5 -    -   -  D5 -    B4  -  D5  -)"},
            {"A2", "Cm Ab Db G", R"(
                C6  -  -  -    G5  -  -  -    Eb6 -  D6 -    C6  -  G5  - |
                Eb6 -  -  -    F6  -  Eb6 -   C6  -  Bb5 -   Ab5 -  -   - |
                Db6 -  -  -    Ab5 -  F5 -    Db5 -  F5 -    Ab5 -  Db6 - |
                B5  -  -  -    -   -  -  -    D6  -  -  -    F6  -  -   -)"},
            {"B1", "Fm Cm Fm G", R"(
                Ab5 -  G5 -    Ab5 -  C6 -    B5  -  C6 -    F5  -  -   - |
                G5  -  F#5 -   G5  -  C6 -    Eb6 -  D6 -    C6  -  -   - |
                Ab5 -  G5 -    Ab5 -  F6 -    Eb6 -  D6 -    C6  -  Ab5 - |
                B5  -  -  -    C6  -  -  -    D6  -  -  -    G5  -  -   -)"},
            {"B2", "Ab Bb Gsus4 G", R"(
                C6  -  -  -    Eb6 -  -  -    Ab6 -  -  -    G6  -  Eb6 - |
                D6  -  -  -    F6  -  -  -    Bb6 -  -  -    Ab6 -  F6  - |
                G6  -  -  -    -   -  -  -    C6  -  -  -    D6  -  -   - |
                B5  -  -  -    -   -  -  -    G5  -  F5 -    D5  -  B4  -)"},
            {"C1", "Cm Bdim Ab G", R"(
                G5  -  -  -    -   -  -  -    -   -  -  -    Ab5 -  G5  - |
                F5  -  -  -    -   -  -  -    D5  -  -  -    -   -  -   - |
                Eb5 -  -  -    -   -  -  -    C5  -  -  -    Eb5 -  Ab5 - |
                G5  -  -  -    -   -  -  -    -   -  -  -    .   .  .   .)", CREEP},
            {"C2", "Cm Bdim Ab G", R"(
                C6  -  -  -    -   -  Bb5 -   -   -  G5 -    -   -  Eb5 - |
                D5  -  -  -    F5  -  -  -    Ab5 -  -  -    B5  -  -   - |
                C6  -  -  -    Eb6 -  -  -    Ab6 -  -  -    G6  -  F6  - |
                G6  -  -  -    D6  -  -  -    B5  -  -  -    G5  -  -   -)", CREEP},
            {"D1", "Cm Ab Fm G", R"(
                C5  Eb5 G5 C6  Eb6 C6 G5 Eb5  C5  Eb5 G5 C6  Eb6 -  D6  - |
                C5  Eb5 Ab5 C6 Eb6 C6 Ab5 Eb5 C5  Eb5 Ab5 C6 Eb6 -  F6  - |
                C5  F5 Ab5 C6  F6  C6 Ab5 F5  C5  F5 Ab5 C6  F6  -  Eb6 - |
                D6  B5 G5 D5   B4  D5 G5 B5   D6  -  -  -    .   .  .   .)"},
            {"D2", "Cm Ab Db G", R"(
                G5  F5 Eb5 D5  C5  D5 Eb5 F5  G5  -  C6 -    Eb6 -  G6  - |
                Ab6 G6 F6 Eb6  C6  Eb6 F6 G6  Ab6 -  Eb6 -   C6  -  Ab5 - |
                Db6 C6 Ab5 F5  Db5 F5 Ab5 C6  Db6 -  F6 -    Ab6 -  F6  - |
                G6  -  -  -    F6  -  -  -    D6  -  -  -    B5  -  G5  -)"},
        },
        {
            {"riff", "R.RRR.RRR.RRR.RR", "1.4.3.4.1.4.3.4.", "c.k.s..kk.k.s.kk|k.k.s..kk.k.s.kk",
             "h.h.h.h.h.h.h.h.", "k.k.s.s.ssssTTtt"},
            {"pound", "R.RRR.RRR.RRO.RO", "1345134513451345", "c.k.s.kkk.k.s.k.|k.k.s.kkk.k.s.k.",
             "h.hhh.hhh.hhh.hh", "k.k.s.s.ssssTTtt"},
            {"heavy", "R-------R---L---", "", "c.......s.......|k..k....s...t.t.", "o.......o.......",
             "t.t.T.T.s.s.ssss"},
            {"shred", "R.ROR.ROR.ROR.RO", "", "k.kks.kkk.kks.kk", "hhhhhhhhhhhhhhhh",
             "kkkks.s.ssssTTtt"},
        },
        R"(
            I1:riff     I2:riff
            A1:pound    A2:pound    A1:pound    A2:pound
            B1:pound    B2:pound
            D1:shred    D2:shred
            A1:pound    A2:pound
            C1:heavy    C2:heavy    C1:heavy    C2:heavy
            D1:shred    D2:shred    D1:shred    D2:shred
            B1:pound    B2:pound    B1:pound    B2:pound
            A1:pound+1  A2:pound+1  D1:shred+1  D2:shred+1
            I2:riff     A1:pound    A2:pound    B1:pound    B2:pound    I1:riff
        )",
    };
}
// clang-format on
