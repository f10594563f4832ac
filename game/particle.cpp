/*
 * Moves and draws short-lived stars taken from the particle pool, and builds explosions out of
 * them. addExplosion asks addParticle for each star, which takes a free pool member and spawns it;
 * update then slows and ages the star until its life runs out or it leaves the field. Clearing
 * `alive` is what ends a particle in both cases.
 */
#include "game/particle.h"

#include <string>

#include "framework/draw.h"
#include "framework/error.h"
#include "framework/random.h"
#include "game/pools.h"

namespace {

constexpr std::string_view STAR = "*";
constexpr int EXPLOSION_SIZE = 8;
constexpr int EXPLOSION_LIFE = 60;
constexpr float EXPLOSION_SPEED = 4.0f;

[[noreturn]] void unknownText(const char* operation, std::string_view text) {
    throw VeskError(std::string(operation) + ": unknown text \"" + std::string(text) + "\"");
}

}  // namespace

void Particle::spawn(std::string_view text, float x, float y, int life, float angle, float speed) {
    // The sine is negated because y grows downward: an angle of 90 degrees flies up the screen.
    init(x, y, 0.0f, 0.0f, static_cast<float>(speed * Vesk_cosDeg(angle)),
         static_cast<float>(-speed * Vesk_sinDeg(angle)), 0.0f, 0.0f);
    // Only a view is kept, so the characters must outlive the particle; STAR is a literal and
    // does.
    this->text = text;
    this->life = life;
}

void Particle::kill() { alive = false; }

void Particle::update() {
    // spawn accepts any text, so an unknown one is first noticed here or in draw.
    if (text != STAR) unknownText("Particle::update", text);
    // After 60 updates a speed of 4.0 has fallen to about 0.18.
    vx = static_cast<float>(vx * 0.95);
    vy = static_cast<float>(vy * 0.95);
    life -= 1;
    if (life < 1) alive = false;
    move();
    if (isOutOfField()) alive = false;
}

// The blend mode is chosen before the blink test: a star that is not drawn
// in this frame still leaves additive blending for whatever comes next.
void Particle::draw() {
    if (text != STAR) unknownText("Particle::draw", text);
    Vesk_setBlendMode(BLEND_ADD);
    // Steady down to a life of 30, then four frames on and four off: 29 and 28 are drawn, 27 to 24
    // are not, 23 to 20 are.
    if (life >= 30 || life % 8 >= 4) {
        Vesk_drawString(std::string(text), x, y, 3.0f, 255, 255, 255, 255);
    }
}

Particle* addParticle(std::string_view text, float x, float y, int life, float angle, float speed) {
    Particle* particle = particles->getInstance();
    if (particle == nullptr) return nullptr;
    particle->spawn(text, x, y, life, angle, speed);
    return particle;
}

void addExplosion(float x, float y) {
    float angle = static_cast<float>(Vesk_randInt(0, 359));
    for (int i = 0; i < EXPLOSION_SIZE; i++) {
        addParticle(STAR, x, y, EXPLOSION_LIFE, angle, EXPLOSION_SPEED);
        // The angle advances even when a full pool dropped the star, so an explosion makes the
        // same nine random draws whatever the pool holds.
        angle += static_cast<float>(Vesk_randInt(30, 60));
    }
}
