#pragma once

#include <memory>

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
