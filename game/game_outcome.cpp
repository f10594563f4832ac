/*
 * Turns a scene's state into the result of a game and formats that as text or JSON. endedIn
 * answers only on the change to an end screen, unfinished only while no end screen shows, so a
 * game is not reported by both for one frame.
 */
#include "game/game_outcome.h"

#include "game/play_time.h"
#include "game/scene_main.h"

namespace {

constexpr const char* GAMEOVER_RESULT = "GAME OVER";
constexpr const char* CLEAR_RESULT = "GAME CLEAR";

}  // namespace

bool GameOutcome::isEndScreen(int state) {
    return state == SceneMain::GAMEOVER || state == SceneMain::CLEAR;
}

std::optional<GameOutcome> GameOutcome::endedIn(int stateBefore, const SceneMain& scene,
                                                uint32_t frame) {
    // CLEAR_DELAY to CLEAR gives an outcome, CLEAR to CLEAR gives none; the delay states do not
    // count as an end yet.
    if (!isEndScreen(scene.state) || isEndScreen(stateBefore)) return std::nullopt;
    // What the player sees: the end screens' own words.
    const char* result = scene.state == SceneMain::CLEAR ? CLEAR_RESULT : GAMEOVER_RESULT;
    return GameOutcome{result, scene.playTime, frame};
}

std::optional<GameOutcome> GameOutcome::unfinished(const SceneMain& scene, uint32_t frame) {
    if (isEndScreen(scene.state)) return std::nullopt;
    return GameOutcome{stateName(scene.state), scene.playTime, frame};
}

// The returned string copies the characters before the temporary text is gone.
std::string GameOutcome::time() const { return PlayTime::of(playTime).text().data(); }

int GameOutcome::ms() const { return PlayTime::of(playTime).totalMs(); }

std::string GameOutcome::line() const {
    return result + " " + time() + " frame " + std::to_string(frame);
}

// The result is one of the fixed words above, which need no escaping.
std::string GameOutcome::json() const {
    return "{\"result\":\"" + result + "\",\"time\":\"" + time() +
           "\",\"ms\":" + std::to_string(ms()) + ",\"playTime\":" + std::to_string(playTime) +
           ",\"frame\":" + std::to_string(frame) + "}";
}
