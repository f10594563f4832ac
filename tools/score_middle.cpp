// bgm2, the middle of play: E dorian at 140 bpm, a syncopated groove, a
// bridge round the circle of fifths and a clipped sixteenth-note riff.

#include "score.h"

// The tables are laid out by hand, beat by beat.
// clang-format off

score::Song score::middleSong() {
    // Each phrase is four bars, one per chord, and each lead bar needs 16 tokens, rests included:
    // I2 stays silent for half a bar before its B4. The order plays 28 phrases, so 112 bars or 192
    // seconds at 140 bpm. Pattern lines of two bars alternate, so the float bass opens bars 1 and
    // 3 on the root and bars 2 and 4 on the fifth. The intro groove gives no fill and keeps its
    // drum line through the last bar. The riff groove leaves the arpeggio empty. The +2 entries
    // lift Em G D A to F#m A E B for one pass, then D1 returns untransposed.
    return {
        "bgm2", 140.0, 0.125,
        {
            {"I1", "Em7 A Em7 A", ""},
            {"I2", "Em7 A Em7 A", R"(
                .   .  .  .    .   .  .  .    B4  -  -  -    E5  -  F#5 - |
                G5  -  -  -    -   -  -  -    F#5 -  -  -    E5  -  C#5 - |
                B4  -  -  -    -   -  -  -    E5  -  -  -    G5  -  B5  - |
                A5  -  -  -    -   -  -  -    .   .  .  .    .   .  .   .)"},
            {"A1", "Em G D A", R"(
                E5  -  -  -    B4  -  E5 -    F#5 -  G5 -    -   -  F#5 - |
                D5  -  -  -    -   -  B4 -    D5  -  G5 -    -   -  A5  - |
                F#5 -  -  -    -   -  E5 -    D5  -  -  -    A4  -  D5  - |
                C#5 -  -  -    -   -  -  -    E5  -  -  -    A5  -  -   -)"},
            {"A2", "Em G D A", R"(
                G5  -  -  -    F#5 -  E5 -    B4  -  -  -    E5  -  F#5 - |
                G5  -  -  -    A5  -  B5 -    D6  -  -  -    B5  -  G5  - |
                A5  -  -  -    F#5 -  D5 -    E5  -  F#5 -   A5  -  -   - |
                E5  -  -  -    C#5 -  -  -    A4  -  -  -    .   .  .   .)"},
            {"B1", "C D Bm Em", R"(
                E5  -  -  G5   -   -  E5 -    C6  -  -  -    B5  -  G5  - |
                F#5 -  -  A5   -   -  F#5 -   D6  -  -  -    C6  -  A5  - |
                B5  -  -  -    A5  -  F#5 -   D5  -  -  -    F#5 -  A5  - |
                G5  -  -  -    -   -  -  -    E5  -  -  -    -   -  -   -)"},
            {"B2", "C D B7 B7", R"(
                E5  -  -  G5   -   -  E5 -    C6  -  -  -    B5  -  G5  - |
                A5  -  -  -    B5  -  C6 -    D6  -  -  -    E6  -  F#6 - |
                D#6 -  -  -    -   -  B5 -    A5  -  -  -    F#5 -  D#5 - |
                B4  -  -  -    -   -  -  -    .   .  .  .    .   .  .   .)"},
            // The bridge walks the circle of fifths back to E.
            {"C1", "Am7 D7 Gmaj7 Cmaj7", R"(
                C6  -  -  -    B5  -  A5 -    G5  -  -  -    E5  -  -   - |
                F#5 -  -  -    A5  -  C6 -    -   -  B5 -    A5  -  -   - |
                B5  -  -  -    -   -  -  -    F#5 -  -  -    D5  -  -   - |
                E5  -  -  -    G5  -  B5 -    -   -  -  -    .   .  .   .)"},
            {"C2", "F#m7b5 B7 Em Em", R"(
                A5  -  -  -    -   -  C6 -    -   -  A5 -    F#5 -  E5  - |
                D#5 -  -  -    F#5 -  A5 -    B5  -  -  -    D#6 -  -   - |
                E6  -  -  -    -   -  -  -    B5  -  -  -    G5  -  -   - |
                E5  -  -  -    -   -  -  -    .   .  .  .    .   .  .   .)"},
            // A clipped riff, call and answer.
            {"D1", "Em Em C D", R"(
                E5  .  E5 G5   .   E5 A5 .    G5  E5 D5 .    E5  -  -   - |
                E5  .  E5 G5   .   E5 B5 .    A5  G5 E5 .    D5  -  -   - |
                C5  .  E5 G5   .   C6 .  B5   -   G5 .  E5   G5  -  -   - |
                D5  .  F#5 A5  .   D6 .  C6   -   A5 .  F#5  A5  -  -   -)"},
            {"D2", "Em Em C B7", R"(
                B5  .  B5 G5   .   B5 E6 .    D6  B5 A5 .    B5  -  -   - |
                G5  .  G5 E5   .   G5 B5 .    A5  G5 F#5 .   E5  -  -   - |
                E5  .  G5 C6   .   E6 .  D6   -   C6 .  G5   C6  -  -   - |
                B5  .  A5 F#5  .   D#5 . F#5  -   A5 .  B5   D#6 -  -   -)"},
        },
        {
            {"intro", "R--R--R-R--R--O-", "1.3.4.5.1.3.4.5.", "k.......k..k....", "..h...h...h...h."},
            {"groove", "R--R--O-R--R--O-", "1.3.4.3.1.3.4.3.", "c...s..k..k.s...|k...s..k..k.s...",
             "h.hhh.hhh.hhh.hh", "k...s..k.ss.sTTt"},
            {"float", "R-------R-------|F-------R-------", "1.2.3.4.5.4.3.2.", "k.......s.......",
             "h...h...h...h...", "k.......s..ss.ss"},
            {"riff", "R.RO.RO.R.RO.FO.", "", "c...s..kk...s...|k...s..kk...s...", "hhhhhhhhhhhhhhho",
             "k...s..kk.s.sTTt"},
        },
        R"(
            I1:intro    I2:intro
            A1:groove   A2:groove   A1:groove   A2:groove
            B1:groove   B2:groove
            A1:groove   A2:groove
            C1:float    C2:float    C1:float    C2:float
            D1:riff     D2:riff     D1:riff     D2:riff
            B1:groove   B2:groove
            A1:groove   A2:groove   A1:groove+2 A2:groove+2
            D1:riff     D2:riff
            I1:intro    I2:intro
        )",
    };
}
// clang-format on
