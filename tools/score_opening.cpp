// bgm1, the opening of play: A minor at 150 bpm, a bright climbing theme
// over driving octave bass, a half-time bridge and a sixteenth-note solo.

#include "score.h"

// The tables are laid out by hand, beat by beat.
// clang-format off

score::Song score::openingSong() {
    // Builds a song purely as text of the kind that arrange in tools/sequencer.cpp reads. The
    // phrases come first, pairing chord names with a lead line and sometimes a second voice; the
    // grooves follow with their bass, arp, drum, hat and fill patterns. The closing order string
    // joins the two by name, one phrase:groove entry after another, so a phrase can return over a
    // different groove or in another key. Renaming a phrase or groove therefore means changing the
    // order string too, since an entry that matches nothing stops the arrangement with an error.
    return {
        "bgm1", 150.0, 0.25,
        {
            {"I1", "Am Am F G", ""},
            {"I2", "Am Am F E", R"(
                .   .  .  .    .  .  .  .    .   .  .  .    .   .  .  . |
                .   .  .  .    .  .  .  .    .   .  .  .    .   .  .  . |
                A4  -  -  -    C5 -  -  -    F5  -  -  -    A5  -  -  - |
                G#5 -  -  -    -  -  -  -    B5  -  -  -    E6  -  -  -)"},
            // The theme, asked...
            {"A1", "Am F C G", R"(
                A4  -  C5 -    E5 -  -  A5   -   -  G5 -    E5  -  C5 - |
                F5  -  -  -    E5 -  C5 -    A4  -  -  -    C5  -  D5 - |
                E5  -  -  G5   -  -  E5 -    C5  -  -  -    G4  -  C5 - |
                D5  -  -  -    -  -  B4 -    G4  -  -  -    -   -  .  .)"},
            // ...answered, first leaving it open on E...
            {"A2", "Am F G E", R"(
                A4  -  C5 -    E5 -  -  A5   -   -  B5 -    C6  -  B5 - |
                A5  -  -  -    F5 -  -  -    C5  -  F5 -    A5  -  G5 - |
                G5  -  -  -    D5 -  G5 -    B5  -  -  -    A5  -  G5 - |
                G#5 -  -  -    -  -  -  -    B4  -  -  -    E5  -  -  -)"},
            // ...then coming home.
            {"A3", "Am F E7 Am", R"(
                C6  -  -  B5   -  -  A5 -    E5  -  -  -    A5  -  B5 - |
                C6  -  -  -    A5 -  F5 -    C5  -  -  -    F5  -  A5 - |
                B5  -  -  -    G#5 - E5 -    D5  -  -  -    B4  -  G#4 - |
                A4  -  -  -    -  -  -  -    -   -  -  -    .   .  .  .)"},
            {"B1", "F G Em Am", R"(
                C6  -  -  -    -  -  A5 -    -   -  F5 -    -   -  A5 - |
                B5  -  -  -    -  -  G5 -    -   -  D5 -    -   -  G5 - |
                E5  -  -  -    G5 -  -  -    B5  -  -  -    E6  -  D6 - |
                C6  -  -  -    -  -  -  -    B5  -  A5 -    -   -  -  -)"},
            {"B2", "Dm G C E", R"(
                D6  -  -  -    -  -  C6 -    -   -  A5 -    -   -  F5 - |
                G5  -  -  -    A5 -  B5 -    D6  -  -  -    B5  -  G5 - |
                C6  -  -  -    -  -  G5 -    E5  -  G5 -    C6  -  E6 - |
                D6  -  -  -    B5 -  -  -    G#5 -  -  -    E5  -  -  -)"},
            // The bridge: long notes over a walking second voice.
            {"C1", "Dm Am Dm E", R"(
                D5  -  -  -    -  -  -  -    F5  -  -  -    E5  -  D5 - |
                C5  -  -  -    -  -  -  -    E5  -  -  -    -   -  -  - |
                F5  -  -  -    -  -  -  -    A5  -  -  -    G5  -  F5 - |
                E5  -  -  -    -  -  -  -    G#4 -  -  -    B4  -  -  -)", R"(
                A4  -  .  A4   F4 -  .  D4   A4  -  .  A4   F4  -  D4 - |
                E4  -  .  E4   C4 -  .  A3   E4  -  .  E4   C4  -  A3 - |
                A4  -  .  A4   F4 -  .  D4   A4  -  .  A4   F4  -  D4 - |
                G#4 -  .  G#4  E4 -  .  B3   G#4 -  .  B4   D5  -  E5 -)"},
            {"C2", "F C Dm E", R"(
                A5  -  -  -    -  -  G5 -    F5  -  -  -    C5  -  -  - |
                E5  -  -  -    -  -  D5 -    C5  -  -  -    G4  -  -  - |
                F5  -  -  -    -  -  E5 -    D5  -  -  -    F5  -  A5 - |
                G#5 -  -  -    -  -  -  -    B5  -  -  -    -   -  -  -)", R"(
                C5  -  .  C5   A4 -  .  F4   C5  -  .  C5   A4  -  F4 - |
                G4  -  .  G4   E4 -  .  C4   G4  -  .  G4   E4  -  C4 - |
                A4  -  .  A4   F4 -  .  D4   A4  -  .  A4   F4  -  D4 - |
                B4  -  .  B4   G#4 - .  E4   B4  -  .  D5   E5  -  G#5 -)"},
            // The solo, down the minor steps and back up.
            {"D1", "Am G F E", R"(
                A5  G5 E5 A5   G5 E5 D5 E5   C5  -  E5 -    A5  -  -  - |
                G5  F5 D5 G5   F5 D5 B4 D5   G5  -  B5 -    D6  -  -  - |
                C6  A5 F5 C6   A5 F5 C5 F5   A5  -  C6 -    F6  -  E6 - |
                D6  -  B5 -    G#5 - E5 -    D5  -  B4 -    G#4 -  -  -)"},
            {"D2", "Am G F E", R"(
                E5  -  A5 -    C6 -  B5 A5   E5  -  A5 -    C6  -  E6 - |
                D6  -  B5 -    G5 -  B5 D6   G6  -  -  -    F6  E6 D6 B5 |
                C6  -  A5 -    F5 -  A5 C6   F6  -  -  -    E6  D6 C6 A5 |
                B5  -  -  -    G#5 - -  -    E5  -  G#5 -   B5  -  E6 -)"},
        },
        {
            {"intro", "R-------R-------", "", "k.......k.......", "....h.......h..."},
            {"build", "R-O-R-O-R-O-R-O-", "1.2.3.4.1.2.3.4.", "k...s...k...s...",
             "h.h.h.h.h.h.h.h.", "k...s...k.s.ssss"},
            {"drive", "R-O-R-O-R-O-R-O-|R-O-R-O-R-O-F-O-", "1345134513451345",
             "c...s...k.k.s...|k...s...k.k.s..k", "h.h.h.h.h.h.h.o.", "k...s...s.ssTTtt"},
            {"half", "R-------F---R-O-", "", "c.......s.......|k.......s.....k.",
             "h.h.h.h.h.h.h.h.", "k.......s...s.ss"},
            {"halfup", "R-O-R-O-R-O-R-O-", "", "k...s...k...s...", "hhhhhhhhhhhhhhhh",
             "s.s.s.s.ssssssss"},
            {"solo", "R-RO-RR-OR-RO-RO", "1.3.4.3.1.3.4.3.", "c..ks..kk..ks...|k..ks..kk..ks.s.",
             "h.hhh.hhh.hhh.hh", "k..ks..ks.ssTTtt"},
        },
        R"(
            I1:intro   I2:build
            A1:drive   A2:drive   A1:drive   A3:drive
            B1:drive   B2:drive
            A1:drive   A3:drive
            C1:half    C2:half    C1:half    C2:halfup
            D1:solo    D2:solo    D1:solo    D2:solo
            B1:drive   B2:drive
            A1:drive+2 A2:drive+2 A1:drive+2 A3:drive+2
            B1:drive   B2:drive
            A1:drive   A3:drive
            I1:intro   I2:build
        )",
    };
}
// clang-format on
