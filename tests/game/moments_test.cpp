#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "framework/input.h"
#include "framework/random.h"
#include "framework/sound.h"
#include "game/game_run.h"
#include "game/level.h"
#include "game/pools.h"
#include "tests/support/fake_platform.h"

// Key moments of the stage, played from power-on through the whole game,
// each worked out by hand from the timetable, the speeds and periods, the
// 26-pixel cells (lanes 201, 227, 253, 279) and the order of work in a
// frame. The expected numbers are written out, never asked of the game: the
// recorded traces come from the game itself, these rows do not.
//
// Frame numbers: the title's first frame is -1 (it reads an empty input
// snapshot), fire is pressed for frame 0, which starts play, so frame p is
// also the p-th frame of play (playTime p). Counting goes on after play ends.

namespace {

using namespace VeskKey;

enum class Run {
    // Fire on the title, one press of down in frame 1, nothing more.
    LEFT_IN_LANE_1,
    // Four shots, each placed in the lane of the next gunner's first bullet,
    // so that the four gunners of times 0 to 210 fall to their own bullets.
    FOUR_MIRRORS,
    // The ship idles in lane 0; whenever the script has waited 40 frames the
    // test empties the field (enemies and bullets), so the clock runs
    // through the whole timetable without a shot fired.
    FIELD_SWEPT,
};

constexpr int SWEEP_AFTER = 40;

enum class Look { STATE, CLOCK, LETTERS, SOUNDS, MUSIC, GONE, BULLETS, ESCORTS, COUNT };

// Sounds, music and the enemies that left play are events of their frame;
// the other looks describe what stands after the frame.
bool isEvent(Look look) {
    return look == Look::SOUNDS || look == Look::MUSIC || look == Look::GONE;
}

struct Press {
    int frame;
    int key;
};

struct Script {
    std::vector<Press> presses;
    bool sweep;
    int lastFrame;
};

Script scriptOf(Run run) {
    switch (run) {
        case Run::LEFT_IN_LANE_1:
            return {{{1, SDLK_DOWN}}, false, 175};
        case Run::FOUR_MIRRORS:
            // Lane 1, shot; down twice to lane 3, shot; up three times to
            // lane 0, shot; down twice to lane 2, shot.
            return {{{1, SDLK_DOWN},
                     {130, SDLK_SPACE},
                     {150, SDLK_DOWN},
                     {160, SDLK_DOWN},
                     {220, SDLK_SPACE},
                     {230, SDLK_UP},
                     {240, SDLK_UP},
                     {250, SDLK_UP},
                     {280, SDLK_SPACE},
                     {290, SDLK_DOWN},
                     {300, SDLK_DOWN},
                     {340, SDLK_SPACE}},
                    false,
                    475};
        case Run::FIELD_SWEPT:
            return {{}, true, 1673};
    }
    return {};
}

using Frame = std::array<std::string, static_cast<size_t>(Look::COUNT)>;

// Frames from -1 on: frames[0] is frame -1.
using Recording = std::vector<Frame>;

std::string heardSounds, heardMusic;

void listen(bool music, std::string_view what) {
    std::string& heard = music ? heardMusic : heardSounds;
    if (!heard.empty()) heard += ", ";
    heard += what;
}

std::string point(float x, float y) {
    char text[64];
    snprintf(text, sizeof text, "%g,%g", x, y);
    return text;
}

std::string joined(std::vector<std::tuple<float, float, std::string>> items) {
    std::sort(items.begin(), items.end());
    std::string text;
    for (const auto& [y, x, rest] : items) {
        if (!text.empty()) text += " | ";
        text += point(x, y) + rest;
    }
    return text;
}

std::string bulletsText() {
    std::vector<std::tuple<float, float, std::string>> items;
    for (const Bullet& b : bullets->getArray()) {
        if (!b.alive) continue;
        char rest[32];
        snprintf(rest, sizeof rest, " %g/%d", b.angle, b.period);
        items.emplace_back(b.y, b.x, rest);
    }
    return joined(items);
}

std::string escortsText() {
    std::vector<std::tuple<float, float, std::string>> items;
    for (const Enemy& e : enemies->getArray()) {
        if (e.alive && e.kind == Enemy::ESCORT) items.emplace_back(e.y, e.x, "");
    }
    return joined(items);
}

std::string goneText(const std::vector<bool>& aliveBefore) {
    std::string text;
    int i = 0;
    for (const Enemy& e : enemies->getArray()) {
        if (aliveBefore[i++] && !e.alive) {
            if (!text.empty()) text += " | ";
            text += std::string(1, "WXYZW"[e.kind]) + " " + point(e.x, e.y);
        }
    }
    return text;
}

std::vector<bool> aliveEnemies() {
    std::vector<bool> alive;
    for (const Enemy& e : enemies->getArray()) alive.push_back(e.alive);
    return alive;
}

Frame describe(const std::vector<bool>& aliveBefore) {
    Frame frame;
    auto at = [&frame](Look look) -> std::string& { return frame[static_cast<size_t>(look)]; };
    at(Look::STATE) = std::to_string(scene->state);
    at(Look::CLOCK) = Level::waiting ? "holds at " + std::to_string(Level::time) : "runs";
    at(Look::LETTERS) = std::to_string(Level::remaining.size());
    at(Look::SOUNDS) = heardSounds;
    at(Look::MUSIC) = heardMusic;
    at(Look::GONE) = goneText(aliveBefore);
    at(Look::BULLETS) = bulletsText();
    at(Look::ESCORTS) = escortsText();
    return frame;
}

// Leaves the platform and the sound observer as it found them, also when a
// frame throws.
struct Session {
    Session() {
        installFakePlatform();
        Vesk_setSoundObserver(listen);
    }
    ~Session() {
        Vesk_setSoundObserver(nullptr);
        restorePlatform();
    }
};

Recording play(Run run) {
    const Script script = scriptOf(run);
    Session session;
    Vesk_seedRandom(7);
    registerSounds();
    GameRun().start();
    Recording recording;
    std::vector<bool> aliveBefore = aliveEnemies();
    int held = 0;
    for (int frame = -1; frame <= script.lastFrame; ++frame) {
        heardSounds.clear();
        heardMusic.clear();
        scene->move();
        recording.push_back(describe(aliveBefore));
        held = Level::waiting ? held + 1 : 0;
        if (script.sweep && held == SWEEP_AFTER) {
            enemies->clearAll();
            bullets->clearAll();
            held = 0;
        }
        aliveBefore = aliveEnemies();
        std::vector<int> keys;
        if (frame + 1 == 0) keys.push_back(SDLK_SPACE);
        for (const Press& press : script.presses) {
            if (press.frame == frame + 1) keys.push_back(press.key);
        }
        sampleWithKeys(keys);
    }
    return recording;
}

const Recording& recordingOf(Run run) {
    static std::map<Run, Recording> played;
    auto found = played.find(run);
    if (found == played.end()) found = played.emplace(run, play(run)).first;
    return found->second;
}

using Story = std::vector<std::pair<int, std::string>>;

// Within frames [from, to]: every event, or every change of what stands.
Story storyOf(const Recording& recording, Look look, int from, int to) {
    Story story;
    const size_t index = static_cast<size_t>(look);
    for (int frame = std::max(from, -1); frame <= to; ++frame) {
        const size_t at = static_cast<size_t>(frame + 1);
        if (at >= recording.size()) break;
        const std::string& text = recording[at][index];
        if (isEvent(look) ? !text.empty() : at > 0 && text != recording[at - 1][index]) {
            story.emplace_back(frame, text);
        }
    }
    return story;
}

struct Moment {
    const char* name;
    Run run;
    Look look;
    int from, to;
    Story expected;
};

void PrintTo(const Moment& moment, std::ostream* os) { *os << moment.name; }

constexpr int END = INT_MAX;

const std::string BGM1 = "play resource/sound/bgm1.ogg loops 0 fadeIn 0";
const std::string BGM2 = "play resource/sound/bgm2.ogg loops 0 fadeIn 0";
const std::string BGM3 = "play resource/sound/bgm3.ogg loops 0 fadeIn 0";
const std::string FALCON = "play falcon loops 0 channel -1";
const std::string DESTROY = "halt channel 7, play destroy1 loops 0 channel 7";
const std::string DAMAGE = "play damage loops 0 channel -1";

// Common ground of the rows. Without waits the entry of time T is performed
// in frame T + 1. A gunner placed in frame n is first updated, and fires, in
// n + 1; its bullet is first updated in n + 2 (bullets move before enemies)
// and steps 26 to the left in frames n + 1 + 6k. From column 23 (x = 611) it
// stands in the shot's cell (x = 39) after 22 steps and in the ship's cell
// (x = 13) after 23. A reflection born at x = 39 moves 20 a frame and meets
// an enemy at 611 once 611 - x < 26 + 13, i.e. after its 27th move (x = 579).
const std::vector<Moment>& moments() {
    static const std::vector<Moment> table = {
        // Gunner at time 0 placed in frame 1 at (611, 227), fires in 2; step
        // 23 in 2 + 6 * 23 = 140, x = 611 - 598 = 13: the ship, in lane 1
        // since frame 1, is hit. 30 frames of delay: GAMEOVER in 170.
        {"FirstBulletHitsShipLeftInLane1",
         Run::LEFT_IN_LANE_1,
         Look::STATE,
         -1,
         END,
         {{0, "1"}, {140, "4"}, {170, "5"}}},
        // Play music on the press; the hit fades it out over 2000 ms.
        {"HitFadesThePlayMusic",
         Run::LEFT_IN_LANE_1,
         Look::MUSIC,
         -1,
         END,
         {{0, BGM1}, {140, "stop fadeOut 2000"}}},
        // Gunners placed in frames 1, 91, 151, 211 (lanes 1, 3, 0, 2) fire in
        // 2, 92, 152, 212; bullets reach x = 39 in 2 + 132 = 134, 224, 284,
        // 344, where shots placed in 130, 220, 280, 340 turn them; each
        // reflection kills its gunner 27 frames later: 161, 251, 311, 371.
        {"EachMirrorKillsTheGunnerOfItsLane",
         Run::FOUR_MIRRORS,
         Look::GONE,
         -1,
         END,
         {{161, "W 611,227"}, {251, "W 611,279"}, {311, "W 611,201"}, {371, "W 611,253"}}},
        // Shots 60 frames apart at the least (220 + 60 = 280, 280 + 60 = 340)
        // each sound once; each kill restarts channel 7. The last gunner fired
        // again at age 120 (frame 332) while alive: that bullet reaches x = 13
        // in lane 2 at 332 + 138 = 470, where the ship has stood since 300.
        {"ShotsKillsAndTheLastGunnersSecondBullet",
         Run::FOUR_MIRRORS,
         Look::SOUNDS,
         -1,
         END,
         {{130, FALCON},
          {161, DESTROY},
          {220, FALCON},
          {251, DESTROY},
          {280, FALCON},
          {311, DESTROY},
          {340, FALCON},
          {371, DESTROY},
          {470, DAMAGE}}},
        // Entry 210 in frame 211 waits: the clock stands at 211 while the
        // gunners live. The last dies in 371 after the script ran, so 372
        // finds the field empty and runs on (212). Entry 300 then comes in
        // 372 + (300 - 211) = 461 and waits at 301.
        {"ClockHoldsForAClearField",
         Run::FOUR_MIRRORS,
         Look::CLOCK,
         -1,
         END,
         {{211, "holds at 211"}, {372, "runs"}, {461, "holds at 301"}}},
        // 27 letters; one each at 1, 91, 151, 211 (times 0, 90, 150, 210); two
        // at 372 + 29 = 401 (time 240) and two at 461 (time 300).
        {"RowOfLettersShortensAsEntriesArePlaced",
         Run::FOUR_MIRRORS,
         Look::LETTERS,
         -1,
         END,
         {{1, "26"}, {91, "25"}, {151, "24"}, {211, "23"}, {401, "21"}, {461, "19"}}},
        // Each wait lasts 40 frames here, 39 more than an empty field would
        // need, so entry T comes in T + 1 + 39 * (waits before T). Waits:
        // 210, 300, 390, 420, 560, 810, 840, 1140, 1170. 420: 421 + 3 * 39 =
        // 538; 560: 561 + 4 * 39 = 717; 1140: 1141 + 7 * 39 = 1414; 1170:
        // 1171 + 8 * 39 = 1483.
        {"MusicChangesOfTheTimetable",
         Run::FIELD_SWEPT,
         Look::MUSIC,
         -1,
         END,
         {{0, BGM1},
          {538, "stop fadeOut 5000"},
          {717, BGM2},
          {1414, "stop fadeOut 2000"},
          {1483, BGM3}}},
        // X gunners of time 420 placed in 538 at (247, 201) and (247, 279),
        // fire at 135 with period 30 in 539; first step 30 updates later, in
        // 569: x 221, the top one bounces from 175 back to 201 and turns to
        // 225, the bottom one goes up to 253.
        {"DiagonalGunnersFirstStep",
         Run::FIELD_SWEPT,
         Look::BULLETS,
         569,
         569,
         {{569, "221,201 225/30 | 221,253 135/30"}}},
        // Hopper of time 840 placed in 841 + 6 * 39 = 1075 at (611, 227),
        // fires at 135 with period 10 in 1076; steps in 1086 (585, 201),
        // 1096 (559, 175 -> 201, turns to 225), 1106 (533, 227).
        {"HoppersFirstBulletAfterItsBounce",
         Run::FIELD_SWEPT,
         Look::BULLETS,
         1106,
         1106,
         {{1106, "533,227 225/10"}}},
        // Boss placed in 1201 + 9 * 39 = 1552 into an empty pool (index 0).
        // In 1553 (age 0) it places an escort at (637, 201) in index 1, which
        // the same pass moves to 636; at 1 a frame it is at 636 - 120 = 516 in
        // 1673, when the boss (age 120) places the next one in lane 3 (index
        // 3: the gunner of time 1240, placed in 1592, holds 2), also moved
        // once.
        {"BossPlacesEscortsInLane0ThenLane3",
         Run::FIELD_SWEPT,
         Look::ESCORTS,
         1673,
         1673,
         {{1673, "516,201 | 636,279"}}},
    };
    return table;
}

class MomentTest : public ::testing::TestWithParam<Moment> {};

TEST_P(MomentTest, HappensAsWorkedOut) {
    const Moment& moment = GetParam();
    EXPECT_EQ(storyOf(recordingOf(moment.run), moment.look, moment.from, moment.to),
              moment.expected);
}

INSTANTIATE_TEST_SUITE_P(Moments, MomentTest, ::testing::ValuesIn(moments()),
                         [](const ::testing::TestParamInfo<Moment>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
