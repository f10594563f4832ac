#include "game/level.h"

#include <array>
#include <string>

#include "framework/draw.h"
#include "framework/sound.h"
#include "game/pools.h"

int Level::time = 0;
bool Level::waiting = false;
bool Level::bossDestroyed = false;
std::string_view Level::remaining = STAGE_LETTERS;
int Level::waveCount = 0;

namespace {

// Built once, so that changing the music makes no string during play.
const std::string BGM2 = "resource/sound/bgm2.ogg";
const std::string BGM3 = "resource/sound/bgm3.ogg";

enum class Music { NONE, STOP, PLAY };

struct Placement {
    int kind, column, lane;
    bool walking;
};

struct Entry {
    int time;
    Music music;
    int fadeOutMs;
    const std::string* file;
    int placementCount;
    Placement placements[2];
    int letters;
    bool waits;
};

constexpr Placement W(int column, int lane) { return {Enemy::GUNNER, column, lane, false}; }
constexpr Placement WALKING_W(int lane) { return {Enemy::GUNNER, 24, lane, true}; }
constexpr Placement X(int column, int lane) { return {Enemy::DIAGONAL_GUNNER, column, lane, false}; }
constexpr Placement Y(int column, int lane) { return {Enemy::HOPPER, column, lane, false}; }
constexpr Placement Z(int column, int lane) { return {Enemy::BOSS, column, lane, false}; }
constexpr Placement NO_PLACEMENT = {Enemy::GUNNER, 0, 0, false};

constexpr Entry one(int time, Placement p, int letters, bool waits) {
    return {time, Music::NONE, 0, nullptr, 1, {p, NO_PLACEMENT}, letters, waits};
}
constexpr Entry two(int time, Placement p, Placement q, bool waits) {
    return {time, Music::NONE, 0, nullptr, 2, {p, q}, 2, waits};
}
constexpr Entry withStop(Entry entry, int fadeOutMs) {
    entry.music = Music::STOP;
    entry.fadeOutMs = fadeOutMs;
    return entry;
}
constexpr Entry withPlay(Entry entry, const std::string* file) {
    entry.music = Music::PLAY;
    entry.file = file;
    return entry;
}

constexpr bool WAITS = true;
constexpr bool GOES_ON = false;

constexpr std::array<Entry, 25> TIMETABLE = {
    one(0, W(23, 1), 1, GOES_ON),
    one(90, W(23, 3), 1, GOES_ON),
    one(150, W(23, 0), 1, GOES_ON),
    one(210, W(23, 2), 1, WAITS),
    two(240, W(23, 0), W(23, 2), GOES_ON),
    two(300, W(23, 1), W(23, 3), WAITS),
    two(330, W(23, 2), W(23, 3), GOES_ON),
    two(390, W(23, 0), W(23, 1), WAITS),
    withStop(two(420, X(9, 0), X(9, 3), WAITS), 5000),
    withPlay(two(560, X(12, 1), X(12, 2), WAITS), &BGM2),
    one(600, WALKING_W(1), 1, GOES_ON),
    one(690, WALKING_W(3), 1, GOES_ON),
    one(750, WALKING_W(0), 1, GOES_ON),
    one(810, WALKING_W(2), 1, WAITS),
    one(840, Y(23, 1), 1, WAITS),
    one(870, WALKING_W(1), 1, GOES_ON),
    one(960, WALKING_W(3), 1, GOES_ON),
    one(1050, WALKING_W(0), 1, GOES_ON),
    withStop(one(1140, WALKING_W(2), 1, WAITS), 2000),
    withPlay(one(1170, Y(19, 3), 1, WAITS), &BGM3),
    one(1200, Z(24, 1), 1, GOES_ON),
    // The gunners after the boss carry no letter.
    one(1240, WALKING_W(1), 0, GOES_ON),
    one(1330, WALKING_W(2), 0, GOES_ON),
    one(1420, WALKING_W(0), 0, GOES_ON),
    one(1510, WALKING_W(3), 0, WAITS),
};

void perform(const Entry& entry) {
    if (entry.music == Music::STOP) Vesk_stopBgm(entry.fadeOutMs);
    if (entry.music == Music::PLAY) Vesk_playBgm(*entry.file, 0, 0);
    for (int i = 0; i < entry.placementCount; i++) {
        const Placement& p = entry.placements[i];
        addEnemyOnGrid(p.kind, p.column, p.lane, p.walking ? 180.0f : 0.0f,
                       p.walking ? 1.0f : 0.0f);
    }
    // A placement lost to a full pool still uses up its letter.
    for (int i = 0; i < entry.letters; i++) Level::popLetter();
    if (entry.waits) {
        Level::waiting = true;
        // Moves the clock past the entry so it is not performed again while
        // the clock stands.
        Level::time += 1;
    }
}

}  // namespace

void Level::init() {
    time = 0;
    waiting = false;
    bossDestroyed = false;
    remaining = STAGE_LETTERS;
    waveCount = 0;
}

void Level::update() {
    for (const Entry& entry : TIMETABLE) {
        if (entry.time == time) {
            perform(entry);
            break;
        }
    }
    // Cleared in the first frame the field is empty, and the clock moves on
    // in that same frame.
    if (waiting) waiting = countEnemies() != 0;
    if (!waiting) time += 1;
}

void Level::draw() {
    if (remaining.empty()) return;
    waveCount += 1;
    const int k = waveCount / 4;
    // k keeps its value for this frame: the last letter's shoulder shows
    // for one more frame before the bump starts again at the left.
    if (k >= static_cast<int>(remaining.size())) waveCount = 0;
    for (int i = 0; i < static_cast<int>(remaining.size()); i++) {
        int lift = 0;
        if (i == k - 1) lift -= 2;
        if (i == k) lift -= 5;
        if (i == k + 1) lift -= 2;
        Vesk_drawString(std::string(1, remaining[i]), static_cast<float>(100 + 15 * i),
                        static_cast<float>(360 + lift), 2.0f, 255, 255, 255, 255);
    }
}

const std::vector<StageSplit>& Level::splits() {
    static const std::vector<StageSplit> table = [] {
        std::vector<StageSplit> result;
        int waves = 0;
        for (const Entry& entry : TIMETABLE) {
            for (int i = 0; i < entry.placementCount; i++) {
                if (entry.placements[i].kind == Enemy::BOSS) {
                    result.push_back({"boss", entry.time, false});
                }
            }
            // A waiting entry moves the clock one past itself as it is
            // performed, and the clock stands there until the field is empty.
            if (entry.waits) {
                result.push_back({"wave " + std::to_string(++waves), entry.time + 1, false});
            }
        }
        result.push_back({"clear", 0, true});
        return result;
    }();
    return table;
}

void Level::popLetter() {
    if (!remaining.empty()) remaining.remove_prefix(1);
}
