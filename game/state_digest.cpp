#include "game/state_digest.h"

#include <cmath>
#include <cstring>

#include "game/level.h"
#include "game/pools.h"
#include "game/scene_main.h"

namespace {

constexpr uint64_t FNV_PRIME = 0x100000001b3u;
constexpr int32_t POOL_END = -1;

template <class T, class Fields>
void addPool(StateDigest& digest, TokenManager<T>& pool, Fields fields) {
    int32_t index = 0;
    for (T& member : pool.getArray()) {
        if (member.alive) {
            digest.addInt(index);
            digest.addFloat(member.x);
            digest.addFloat(member.y);
            fields(member);
        }
        ++index;
    }
    digest.addInt(POOL_END);
}

}  // namespace

void StateDigest::addByte(uint8_t byte) {
    hash ^= byte;
    hash *= FNV_PRIME;
}

void StateDigest::addInt(int32_t value) {
    const uint32_t bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) addByte(static_cast<uint8_t>(bits >> shift));
}

void StateDigest::addFlag(bool value) { addByte(value ? 1 : 0); }

void StateDigest::addFloat(float value) {
    uint32_t bits = 0;
    if (std::isnan(value)) {
        bits = 0x7fc00000u;
    } else if (value != 0.0f) {
        std::memcpy(&bits, &value, sizeof bits);
    }
    addInt(static_cast<int32_t>(bits));
}

void StateDigest::addText(std::string_view text) {
    addInt(static_cast<int32_t>(text.size()));
    for (char c : text) addByte(static_cast<uint8_t>(c));
}

uint64_t StateDigest::of(const SceneMain& scene, uint32_t frame) {
    StateDigest digest;
    digest.addInt(static_cast<int32_t>(frame));
    digest.addInt(scene.state);
    digest.addInt(scene.counter);
    digest.addInt(scene.playTime);
    digest.addInt(scene.back.cover);
    digest.addInt(Level::time);
    digest.addFlag(Level::waiting);
    digest.addFlag(Level::bossDestroyed);
    digest.addText(Level::remaining);
    digest.addFloat(scene.player.x);
    digest.addFloat(scene.player.y);
    digest.addFlag(scene.player.alive);
    addPool(digest, *shots, [&](Shot& shot) { digest.addInt(shot.life); });
    addPool(digest, *reflections, [](Reflection&) {});
    addPool(digest, *bullets, [&](Bullet& bullet) {
        digest.addFloat(bullet.angle);
        digest.addInt(bullet.period);
        digest.addInt(bullet.stepCount);
    });
    addPool(digest, *enemies, [&](Enemy& enemy) {
        digest.addInt(enemy.kind);
        digest.addInt(enemy.age);
    });
    addPool(digest, *particles, [&](Particle& particle) { digest.addInt(particle.life); });
    return digest.value();
}
