#pragma once

#include <string>

// The one list of what each key does: the game's controls and, while a run
// is watched, the viewer's. The README's table, the launcher's help, the
// man page and the page's viewer buttons come from it or are held to it by
// a test (tests/docs).

// What the viewer can be told, by a key or by the page's buttons.
enum class ViewerCommand {
    PAUSE,
    FRAME_FORWARD,
    FRAME_BACK,
    SLOWER,
    FASTER,
    SECOND_BACK,
    SECOND_FORWARD,
    TEN_SECONDS_BACK,
    TEN_SECONDS_FORWARD,
    TO_START,
    TO_GAME_END,
    INPUT_DISPLAY,
    TAKE_OVER,
};

struct Control {
    const char* input;   // as a player reads it: "Page Up", "Z, Space, ..."
    const char* action;  // what it does, in a few words
};

struct ViewerControl {
    const char* input;
    const char* action;
    const char* button;  // the page's button for it
    int key;             // SDL 1.2 key symbol
    ViewerCommand command;
};

inline constexpr Control GAME_CONTROLS[] = {
    {"Up / Down arrows, joystick stick", "step one lane up or down"},
    {"Z, Space, joystick button 0, left mouse button",
     "start on the title; place the mirror; play again after the end"},
    {"Escape, or closing the window", "quit"},
    {"F5", "iconify the window"},
    {"F10", "show or hide the mouse cursor"},
    {"F12", "save a screenshot, `veskshot.bmp`"},
    {"any command-line argument", "play full screen (cursor hidden)"},
    {"Up, Down, Place the mirror (touch buttons)",
     "in the browser version on a touch screen: the arrows and Space"},
};

// Keys the game never reads from a player, so a watched run cannot hold them.
inline constexpr ViewerControl VIEWER_CONTROLS[] = {
    {"P", "pause or resume", "Pause", 112, ViewerCommand::PAUSE},
    {"Period (.)", "one frame forward, paused", "Frame +1", 46, ViewerCommand::FRAME_FORWARD},
    {"Comma (,)", "one frame back, paused", "Frame -1", 44, ViewerCommand::FRAME_BACK},
    {"Minus (-)", "slower: 8x, 4x, 2x, 1x, 1/2x, 1/4x", "Slower", 45, ViewerCommand::SLOWER},
    {"Equals (=)", "faster: 1/4x up to 8x", "Faster", 61, ViewerCommand::FASTER},
    {"Left arrow", "one second back", "-1 s", 276, ViewerCommand::SECOND_BACK},
    {"Right arrow", "one second forward", "+1 s", 275, ViewerCommand::SECOND_FORWARD},
    {"Page Up", "ten seconds back", "-10 s", 280, ViewerCommand::TEN_SECONDS_BACK},
    {"Page Down", "ten seconds forward", "+10 s", 281, ViewerCommand::TEN_SECONDS_FORWARD},
    {"Home", "to the start of the run", "Start", 278, ViewerCommand::TO_START},
    {"End", "to the end of the next game, then to the run's last frame", "End", 279,
     ViewerCommand::TO_GAME_END},
    {"I", "show or hide the input display", "Input", 105, ViewerCommand::INPUT_DISPLAY},
    {"T", "take over: play on from this frame yourself, as practice", "Take over", 116,
     ViewerCommand::TAKE_OVER},
};

// Both lists as JSON, {"game": [{"input","action"}...], "viewer":
// [{"input","action","button","command"}...]}, command being the index the
// page hands back.
std::string controlsJson();
