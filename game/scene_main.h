#pragma once

#include <array>
#include <string>

#include "game/back.h"
#include "game/player.h"

// The timer exactly as the scene draws it: "TIME mm:ss:mmm".
std::array<char, 32> timerText(int frames);
// A state's name as the code writes it ("TITLE", "GAMEOVER_DELAY", ...), or
// "unknown state N".
std::string stateName(int state);

// The game's one scene: title, play, the two endings and back to the title.
class SceneMain {
public:
    static constexpr int TITLE = 0;
    static constexpr int PLAY = 1;
    static constexpr int GAMEOVER_DELAY = 4;
    static constexpr int GAMEOVER = 5;
    static constexpr int CLEAR_DELAY = 6;
    static constexpr int CLEAR = 7;
    static constexpr int END_DELAY = 30;

    // Creates the ship, the background and then the five pools.
    SceneMain();
    SceneMain(const SceneMain&) = delete;
    SceneMain& operator=(const SceneMain&) = delete;

    virtual void start();
    virtual void move();
    virtual void movePlay();
    virtual void draw();
    // Last, so that the operations above keep the first slots.
    virtual ~SceneMain() = default;

    Player player;
    Back back;
    int state = TITLE;
    int counter = 0;
    int playTime = 0;

private:
    void testContacts();
};
