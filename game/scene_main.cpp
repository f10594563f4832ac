#include "game/scene_main.h"

#include <cstdio>
#include <string>

#include "framework/draw.h"
#include "framework/error.h"
#include "framework/sound.h"
#include "game/grid.h"
#include "game/level.h"
#include "game/play_time.h"
#include "game/pools.h"

namespace {

// Built once, so that drawing and music changes make no string during play.
const std::string PLAY_MUSIC = "resource/sound/bgm1.ogg";
const std::string TITLE_TEXT = "MOSS FALCON <ASCII>";
const std::string PUSH_TEXT = "+PUSH SPACE+";
const std::string GAMEOVER_TEXT = "GAME OVER";
const std::string CLEAR_TEXT = "GAME CLEAR";
constexpr int MUSIC_FADE_OUT_MS = 2000;
constexpr float SHIP_START_X = columnCentre(0);
constexpr float SHIP_START_Y = laneCentre(0);
constexpr float REFLECTION_SPEED = 20.0f;

[[noreturn]] void unknownState(const char* operation, int state) {
    throw VeskError(std::string(operation) + ": unknown state " + std::to_string(state));
}

void drawCentred(const std::string& text, float x, float y) {
    Vesk_drawString(text, x, y, 2.0f, 255, 255, 255, 255);
}

}  // namespace

std::array<char, 32> timerText(int frames) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "TIME %s", PlayTime::of(frames).text().data());
    return text;
}

std::string stateName(int state) {
    switch (state) {
        case SceneMain::TITLE:
            return "TITLE";
        case SceneMain::PLAY:
            return "PLAY";
        case SceneMain::GAMEOVER_DELAY:
            return "GAMEOVER_DELAY";
        case SceneMain::GAMEOVER:
            return "GAMEOVER";
        case SceneMain::CLEAR_DELAY:
            return "CLEAR_DELAY";
        case SceneMain::CLEAR:
            return "CLEAR";
    }
    return "unknown state " + std::to_string(state);
}

SceneMain::SceneMain() { createPools(); }

// The music is left alone: a fade-out still running goes on to its end.
void SceneMain::start() {
    shots->clearAll();
    reflections->clearAll();
    bullets->clearAll();
    enemies->clearAll();
    particles->clearAll();
    Level::init();
    back.reset();
    player.spawn(SHIP_START_X, SHIP_START_Y);
    state = TITLE;
    counter = 0;
    playTime = 0;
}

void SceneMain::move() {
    // Explosions go on over the frozen end screens too.
    particles->updateAll();
    switch (state) {
        case TITLE:
            counter += 1;
            back.move();
            if (pressedFire()) {
                counter = 0;
                state = PLAY;
                Vesk_playBgm(PLAY_MUSIC, 0, 0);
            }
            break;
        case PLAY:
            playTime += 1;
            // Read here only: a boss killed in the frame the ship is hit
            // still ends in game over.
            if (Level::bossDestroyed) {
                state = CLEAR_DELAY;
                counter = END_DELAY;
                Vesk_stopBgm(MUSIC_FADE_OUT_MS);
            } else {
                movePlay();
            }
            break;
        case GAMEOVER_DELAY:
            counter -= 1;
            if (counter < 1) state = GAMEOVER;
            break;
        case GAMEOVER:
            if (pressedFire()) start();
            break;
        case CLEAR_DELAY:
            counter -= 1;
            if (counter < 1) state = CLEAR;
            break;
        case CLEAR:
            if (pressedFire()) start();
            break;
        default:
            unknownState("SceneMain::move", state);
    }
}

void SceneMain::movePlay() {
    back.move();
    player.update();
    shots->updateAll();
    reflections->updateAll();
    bullets->updateAll();
    enemies->updateAll();
    // Enemies placed now are first updated in the next frame.
    Level::update();
    testContacts();
}

void SceneMain::testContacts() {
    // The enemy's `alive` is not looked at again between reflections: two
    // reflections on one enemy in a frame kill it twice and both leave play.
    for (Enemy& enemy : enemies->getArray()) {
        if (!enemy.alive) continue;
        for (Reflection& reflection : reflections->getArray()) {
            if (reflection.alive && reflection.overlaps(enemy)) {
                enemy.kill();
                reflection.kill();
            }
        }
    }
    // A bullet turned by the shot is gone before the ship is tested; the
    // scan goes on after a hit, so a second bullet kills the ship again.
    for (Bullet& bullet : bullets->getArray()) {
        if (!bullet.alive) continue;
        for (Shot& shot : shots->getArray()) {
            if (shot.alive && shot.overlaps(bullet)) {
                // A full reflection pool still takes the bullet away.
                addReflection(bullet.x, bullet.y, 0.0f, REFLECTION_SPEED);
                bullet.kill();
            }
        }
        if (bullet.alive && player.overlaps(bullet)) {
            Vesk_stopBgm(MUSIC_FADE_OUT_MS);
            state = GAMEOVER_DELAY;
            counter = END_DELAY;
            player.kill();
        }
    }
}

void SceneMain::draw() {
    back.draw();
    player.draw();
    shots->drawAll();
    reflections->drawAll();
    enemies->drawAll();
    bullets->drawAll();
    particles->drawAll();
    // The state texts keep whatever blend mode the objects left: additive
    // after a particle was drawn this frame.
    switch (state) {
        case TITLE:
            drawCentred(TITLE_TEXT, 320.0f, 200.0f);
            if (counter % 120 < 90) drawCentred(PUSH_TEXT, 320.0f, 280.0f);
            break;
        case GAMEOVER:
            drawCentred(GAMEOVER_TEXT, 320.0f, 240.0f);
            break;
        case CLEAR:
            drawCentred(CLEAR_TEXT, 320.0f, 240.0f);
            break;
        case PLAY:
        case GAMEOVER_DELAY:
        case CLEAR_DELAY:
            break;
        default:
            unknownState("SceneMain::draw", state);
    }
    Vesk_setBlendMode(BLEND_ALPHA);
    Vesk_drawText(320, 100, 4.0f, 255, 255, 255, 255, "%s", timerText(playTime).data());
    Level::draw();
}
