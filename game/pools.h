#pragma once

#include <memory>
#include <string_view>

#include "game/bullet.h"
#include "game/enemy.h"
#include "game/particle.h"
#include "game/reflection.h"
#include "game/shot.h"
#include "token/token_manager.h"

// The module-level pools. The scene's constructor fills them once; every
// member then lives, and is reused, until the program ends.
extern std::unique_ptr<TokenManager<Shot>> shots;
extern std::unique_ptr<TokenManager<Reflection>> reflections;
extern std::unique_ptr<TokenManager<Bullet>> bullets;
extern std::unique_ptr<TokenManager<Enemy>> enemies;
extern std::unique_ptr<TokenManager<Particle>> particles;

inline constexpr int SHOT_CAPACITY = 1;
inline constexpr int REFLECTION_CAPACITY = 32;
inline constexpr int BULLET_CAPACITY = 16;
inline constexpr int ENEMY_CAPACITY = 16;
inline constexpr int PARTICLE_CAPACITY = 256;

// Builds the five pools, in this order, with every member free.
void createPools();

// The add functions: each takes a free member of its pool and spawns it, or
// returns null when the pool is full (the request is dropped, not an error).
// Declared here, beside the pools, so that an entity that adds another
// includes this header alone, never the other entity's.
Shot* addShot(float x, float y);
Reflection* addReflection(float x, float y, float angle, float speed);
Bullet* addBullet(float x, float y, float direction, float period);
Enemy* addEnemy(int kind, float x, float y, float angle, float speed);
Enemy* addEnemyOnGrid(int kind, int column, int lane, float angle, float speed);
Particle* addParticle(std::string_view text, float x, float y, int life, float angle, float speed);
// Eight "*" from (x, y), spread over a bit more than a full turn.
void addExplosion(float x, float y);

// The enemies in play, and every one of them killed (the boss's fall).
int countEnemies();
void killAllEnemies();
