#pragma once

#include <cstdint>
#include <optional>
#include <string>

class SceneMain;

// How one game of a run ended, or where it stood when the run did. The one
// home of when a game has ended and how its time reads: the verifier's lines
// and JSON, the game's outcome file (which the browser page reads) and the
// launcher (which reads the verifier's JSON) all come from here.
struct GameOutcome {
    // "GAME OVER" or "GAME CLEAR" once the end screen shows; for the game
    // the run leaves unfinished, the scene's state: "TITLE", "PLAY",
    // "GAMEOVER_DELAY" or "CLEAR_DELAY".
    std::string result;
    int playTime = 0;    // frames, as the timer counts them
    uint32_t frame = 0;  // the frame the end screen first shows, or the run's last frame

    // The outcome of a game whose end screen first shows in this frame, given
    // the state before the frame's logic; nothing otherwise.
    static std::optional<GameOutcome> endedIn(int stateBefore, const SceneMain& scene,
                                              uint32_t frame);
    // Where a game stands when the run stops at this frame; nothing on an end
    // screen, whose outcome endedIn gave when it first showed.
    static std::optional<GameOutcome> unfinished(const SceneMain& scene, uint32_t frame);
    static bool isEndScreen(int state);

    // The timer's reading: "00:53:516", and as milliseconds, 53516.
    std::string time() const;
    int ms() const;
    // One line for a person: "GAME CLEAR 00:53:516 frame 3271".
    std::string line() const;
    // One JSON object for a program, on one line:
    // {"result":"GAME CLEAR","time":"00:53:516","ms":53516,"playTime":3211,"frame":3271}
    std::string json() const;
    bool operator==(const GameOutcome&) const = default;
};
