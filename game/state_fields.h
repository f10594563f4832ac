#pragma once

#include "game/level.h"
#include "game/pools.h"
#include "game/scene_main.h"

// The game's state after a frame's logic, listed once: the trace line and
// the check digest are both made by walking this list, so no field can be
// traced and left out of the digest. The order is the trace's order, and
// the digest's byte order with it: changing it changes every recording's
// checks.
//
// A visitor has
//   field(name, value)        for an int, bool, float or std::string_view
//                             (taken by reference, so a test can change it)
//   beginObject(name), endObject()
//   beginPool(name), beginMember(index), endMember(), endPool()
// and a pool lists its alive members in index order, each with its index,
// x and y, then the fields of its kind. Sounds are events, not state, and
// the frame number is the run's, not the scene's: the trace and the digest
// each add the frame before the state.
template <class Scene, class Visitor>
void visitState(Scene& scene, Visitor& visitor);

namespace state_fields {

template <class T, class Visitor, class Fields>
void visitPool(Visitor& visitor, const char* name, TokenManager<T>& pool, Fields fields) {
    visitor.beginPool(name);
    int index = 0;
    for (T& member : pool.getArray()) {
        if (member.alive) {
            visitor.beginMember(index);
            visitor.field("x", member.x);
            visitor.field("y", member.y);
            fields(member);
            visitor.endMember();
        }
        ++index;
    }
    visitor.endPool();
}

}  // namespace state_fields

template <class Scene, class Visitor>
void visitState(Scene& scene, Visitor& visitor) {
    using state_fields::visitPool;
    visitor.field("state", scene.state);
    visitor.field("counter", scene.counter);
    visitor.field("playTime", scene.playTime);
    visitor.field("cover", scene.back.cover);
    visitor.beginObject("level");
    visitor.field("time", Level::time);
    visitor.field("waiting", Level::waiting);
    visitor.field("bossDestroyed", Level::bossDestroyed);
    visitor.field("remaining", Level::remaining);
    visitor.endObject();
    visitor.beginObject("player");
    visitor.field("x", scene.player.x);
    visitor.field("y", scene.player.y);
    visitor.field("alive", scene.player.alive);
    visitor.endObject();
    visitPool(visitor, "shots", *shots, [&](Shot& shot) { visitor.field("life", shot.life); });
    visitPool(visitor, "reflections", *reflections, [](Reflection&) {});
    visitPool(visitor, "bullets", *bullets, [&](Bullet& bullet) {
        visitor.field("angle", bullet.angle);
        visitor.field("period", bullet.period);
        visitor.field("stepCount", bullet.stepCount);
    });
    visitPool(visitor, "enemies", *enemies, [&](Enemy& enemy) {
        visitor.field("kind", enemy.kind);
        visitor.field("age", enemy.age);
    });
    visitPool(visitor, "particles", *particles,
              [&](Particle& particle) { visitor.field("life", particle.life); });
}
