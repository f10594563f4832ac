#pragma once

#include <string>
#include <string_view>
#include <vector>

// A moment of the stage a run's time is taken at. It falls in the first frame
// after whose logic the stage clock reads more than `clockPast`: for a wait,
// the frame the field is empty and the clock runs on; for a placement, the
// frame it is made in. The clear has no clock: it is the clear screen's first
// frame.
struct StageSplit {
    std::string name;
    int clockPast;
    bool isClear;
};

// The one stage: a fixed timetable that places enemies, halts its clock at
// some entries until the field is empty and changes the music; and the row
// of letters of the enemies still to come. Class-level state only.
class Level {
public:
    Level() = delete;

    static void init();
    static void update();
    static void draw();
    static void popLetter();

    static int time;
    static bool waiting;
    static bool bossDestroyed;
    static std::string_view remaining;
    static int waveCount;

    // The stage's splits, named from the timetable: each entry that waits
    // ("wave 1", ...), the boss's placement ("boss"), in timetable order,
    // then "clear". Built at the first call.
    static const std::vector<StageSplit>& splits();
};

// One letter per lettered placement, in placement order; kept by hand in
// step with the timetable.
inline constexpr std::string_view STAGE_LETTERS = "WWWWWWWWWWWWXXXXWWWWYWWWWYZ";
