#pragma once

#include <string_view>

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
};

// One letter per lettered placement, in placement order; kept by hand in
// step with the timetable.
inline constexpr std::string_view STAGE_LETTERS = "WWWWWWWWWWWWXXXXWWWWYWWWWYZ";
