#include "game/enemy.h"

#include <string>

#include "framework/draw.h"
#include "framework/error.h"
#include "framework/random.h"
#include "framework/sound.h"
#include "game/grid.h"
#include "game/level.h"
#include "game/pools.h"

namespace {

constexpr int DESTROY_CHANNEL = 7;

// The boss's escorts, one every 120 updates, cycling through these lanes.
constexpr int ESCORT_LANES[] = {0, 3, 1, 2};

[[noreturn]] void unknownKind(const char* operation, int kind) {
    throw VeskError(std::string(operation) + ": unknown kind " + std::to_string(kind));
}

}  // namespace

void Enemy::spawn(int kind, float x, float y, float angle, float speed) {
    init(x, y, 13.0f, 13.0f, static_cast<float>(speed * Vesk_cosDeg(angle)),
         static_cast<float>(-speed * Vesk_sinDeg(angle)), 0.0f, 0.0f);
    this->kind = kind;
    age = 0;
}

void Enemy::kill() {
    // The boss leaves play before the sweep, so the sweep does not visit it.
    if (kind == BOSS) {
        alive = false;
        Level::bossDestroyed = true;
        killAllEnemies();
    }
    // Every destruction restarts the one sound: of several in a frame only
    // the last is heard.
    Vesk_haltWAV(DESTROY_CHANNEL);
    Vesk_playWAV("destroy1", 0, DESTROY_CHANNEL);
    addExplosion(x, y);
    alive = false;
}

void Enemy::update() {
    switch (kind) {
        case GUNNER:
            if (age % 120 == 0) fire(180.0f, 6.0f);
            break;
        case DIAGONAL_GUNNER:
            if (age % 240 == 0) fire(135.0f, 30.0f);
            if (age % 240 == 120) fire(225.0f, 30.0f);
            break;
        case HOPPER:
            if (age % 240 == 0) fire(135.0f, 10.0f);
            if (age % 240 == 120) fire(225.0f, 10.0f);
            if (age % 300 == 60) laneHop();
            if (age % 300 == 299) fire(180.0f, 7.0f);
            break;
        case BOSS:
            if (age % 120 == 0) {
                addEnemyOnGrid(ESCORT, 24, ESCORT_LANES[age % 480 / 120], 180.0f, 1.0f);
            }
            if (age % 300 == 60) bossHopAndVolley();
            break;
        case ESCORT:
            break;
        default:
            unknownKind("Enemy::update", kind);
    }
    // No acceleration: the enemy does not use Token::move.
    x += vx;
    y += vy;
    age += 1;
    if (isOutOfField()) alive = false;
}

void Enemy::draw() {
    static constexpr const char* GLYPHS[] = {"W", "X", "Y", "Z", "W"};
    if (kind < GUNNER || kind > ESCORT) unknownKind("Enemy::draw", kind);
    Vesk_setBlendMode(BLEND_ALPHA);
    drawChar(GLYPHS[kind], x, y);
}

void Enemy::fire(float direction, float period) { addBullet(x, y, direction, period); }

// A step of -1, 0 or +1 lanes, clamped to the band: an outer lane can keep
// the gunner where it is.
void Enemy::laneHop() {
    const int step = Vesk_randInt(-1, 2);
    y += static_cast<float>(CELL * step);
    if (y < LANE_TOP) y = LANE_TOP;
    if (y > LANE_BOTTOM) y = LANE_BOTTOM;
}

// Unlike the gunner's hop, the boss redraws until it really changes lane.
void Enemy::bossHopAndVolley() {
    const float oldY = y;
    float target;
    do {
        const int step = Vesk_randInt(-1, 2);
        target = y + static_cast<float>(CELL * step);
    } while (target < BAND_TOP || target > BAND_BOTTOM || target == y);
    y = target;
    // Three from the lane it leaves, spreading out by period, two from the new one.
    addBullet(x, oldY, 180.0f, 12.0f);
    addBullet(x, oldY, 180.0f, 8.0f);
    addBullet(x, oldY, 180.0f, 4.0f);
    addBullet(x, y, 180.0f, 10.0f);
    addBullet(x, y, 180.0f, 5.0f);
}

Enemy* addEnemy(int kind, float x, float y, float angle, float speed) {
    Enemy* enemy = enemies->getInstance();
    if (enemy == nullptr) return nullptr;
    enemy->spawn(kind, x, y, angle, speed);
    return enemy;
}

Enemy* addEnemyOnGrid(int kind, int column, int lane, float angle, float speed) {
    return addEnemy(kind, columnCentre(column), laneCentre(lane), angle, speed);
}

int countEnemies() { return countAlive(*enemies); }

void killAllEnemies() {
    for (Enemy& enemy : enemies->getArray()) {
        if (enemy.alive) enemy.kill();
    }
}
