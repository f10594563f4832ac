/*
 * Defines the five shared pools and creates them together; each pointer is null until createPools
 * has run.
 */
#include "game/pools.h"

std::unique_ptr<TokenManager<Shot>> shots;
std::unique_ptr<TokenManager<Reflection>> reflections;
std::unique_ptr<TokenManager<Bullet>> bullets;
std::unique_ptr<TokenManager<Enemy>> enemies;
std::unique_ptr<TokenManager<Particle>> particles;

void createPools() {
    // A second call would destroy the managers already here, so no pointer into a pool may be kept
    // across it.
    shots = std::make_unique<TokenManager<Shot>>(SHOT_CAPACITY);
    reflections = std::make_unique<TokenManager<Reflection>>(REFLECTION_CAPACITY);
    bullets = std::make_unique<TokenManager<Bullet>>(BULLET_CAPACITY);
    enemies = std::make_unique<TokenManager<Enemy>>(ENEMY_CAPACITY);
    particles = std::make_unique<TokenManager<Particle>>(PARTICLE_CAPACITY);
}
