/*
 * Flies a turned-back bullet in a straight line until it leaves the field, with new ones taken
 * from the shared pool, or null when it yields none.
 */
#include "game/reflection.h"

#include "framework/draw.h"
#include "game/grid.h"
#include "game/pools.h"

void Reflection::spawn(float x, float y, float angle, float speed) {
    // Angle 0 at speed 20 gives (20, 0); angle 90 points up.
    init(x, y, 26.0f, 13.0f, static_cast<float>(speed * Vesk_cosDeg(angle)),
         static_cast<float>(-speed * Vesk_sinDeg(angle)), 0.0f, 0.0f);
}

void Reflection::kill() { alive = false; }

void Reflection::update() {
    move();
    if (isOutOfField()) alive = false;
}

void Reflection::draw() {
    Vesk_setBlendMode(BLEND_ALPHA);
    drawChar(")", x, y);
}

Reflection* addReflection(float x, float y, float angle, float speed) {
    Reflection* reflection = reflections->getInstance();
    if (reflection == nullptr) return nullptr;
    reflection->spawn(x, y, angle, speed);
    return reflection;
}
