/*
 * Follows star particles from creation to removal: flight, lifetime, the band they stay in, the
 * burst of an explosion and the blinking. They come from addParticle or addExplosion and live in a
 * shared pool of fixed size, which the fixture renews for each test. Motion is checked by updating
 * them, one update being a frame, and appearance by comparing their ink with a plain drawing of
 * the same text.
 */
#include "game/particle.h"

#include <cmath>
#include <vector>

#include "framework/error.h"
#include "framework/random.h"
#include "game_fixture.h"
#include "tests/game/draw_helpers.h"

namespace {

class ParticleTest : public GameTest {};

TEST_F(ParticleTest, SixtyFramesOfAStarFlyingRight) {
    Particle* particle = addParticle("*", 320, 240, 60, 0, 4);
    ASSERT_NE(particle, nullptr);
    // Friction before the move: the n-th move covers 4 * 0.95^n pixels.
    std::vector<double> expectedX;
    std::vector<bool> expectedAlive;
    double x = 320, speed = 4;
    for (int frame = 1; frame <= 60; frame++) {
        speed *= 0.95;
        x += speed;
        expectedX.push_back(x);
        // The 60th update brings the life to 0 and removes the star, so it is alive after 59
        // updates and dead after 60.
        expectedAlive.push_back(frame < 60);
    }
    std::vector<double> xs;
    std::vector<bool> alive;
    for (int frame = 1; frame <= 60; frame++) {
        particle->update();
        xs.push_back(particle->x);
        alive.push_back(particle->alive);
        EXPECT_EQ(particle->y, 240) << "frame " << frame;
        EXPECT_EQ(particle->life, 60 - frame);
    }
    EXPECT_EQ(alive, expectedAlive);
    ASSERT_EQ(xs.size(), expectedX.size());
    for (size_t i = 0; i < xs.size(); i++) EXPECT_NEAR(xs[i], expectedX[i], 1e-3) << "frame " << i;
    EXPECT_NEAR(xs[0], 323.8, 1e-4);
    // The moves add up to 4 * 0.95 * (1 - 0.95^60) / 0.05, about 72.5 pixels.
    EXPECT_GT(xs.back() - 320, 72);
    EXPECT_LT(xs.back() - 320, 73);
}

TEST_F(ParticleTest, ExplosionIsEightStarsInUnevenlySpreadDirections) {
    addExplosion(300, 253);
    EXPECT_EQ(countAlive(*particles), 8);
    std::vector<double> angles;
    for (const Particle& particle : particles->getArray()) {
        if (!particle.alive) continue;
        EXPECT_EQ(particle.text, "*");
        EXPECT_EQ(particle.life, 60);
        EXPECT_EQ(particle.x, 300);
        EXPECT_EQ(particle.y, 253);
        EXPECT_NEAR(std::hypot(particle.vx, particle.vy), 4, 1e-5);
        angles.push_back(std::atan2(-particle.vy, particle.vx) * 180 / M_PI);
    }
    for (size_t i = 1; i < angles.size(); i++) {
        // atan2 jumps from 180 to -180, so a difference can be negative: from 170 to -150 it is
        // -320, and adding 720 before taking the remainder gives the real turn of 40 degrees.
        const double step = std::fmod(angles[i] - angles[i - 1] + 720, 360);
        EXPECT_GE(step, 30 - 1e-3) << "between stars " << i - 1 << " and " << i;
        EXPECT_LE(step, 59 + 1e-3);
    }
    addExplosion(300, 253);
    EXPECT_EQ(countAlive(*particles), 16) << "two explosions at one point";
}

TEST_F(ParticleTest, StarsLeavingTheBandAreRemovedNotDrawnOutside) {
    int lostEarly = 0;
    for (int seed = 0; seed < 10; seed++) {
        particles->clearAll();
        Vesk_seedRandom(seed);
        // A star flying straight up starts 13 pixels below the band's top edge and crosses it in
        // its 4th move: 3.8 + 3.61 + 3.43 + 3.26 = 14.1.
        addExplosion(200, 201);
        // Stops one frame short of the lifetime, so a star missing here has left the band and has
        // not died of age.
        for (int frame = 1; frame < 60; frame++) {
            particles->updateAll();
            if (frame == 30) lostEarly += 8 - countAlive(*particles);
            for (const Particle& particle : particles->getArray()) {
                if (!particle.alive) continue;
                EXPECT_GE(particle.y, 188);
                EXPECT_LE(particle.y, 292);
            }
        }
    }
    // Upward stars pass y = 188 within a few frames.
    EXPECT_GT(lostEarly, 20);
}

TEST_F(ParticleTest, UnknownTextEndsTheProgram) {
    // Creation accepts the unknown text; the error comes with its use, in update as well as in
    // draw.
    Particle* particle = addParticle("+", 320, 240, 60, 0, 4);
    EXPECT_THROW(particle->update(), VeskError);
    EXPECT_THROW(particle->draw(), VeskError);
}

TEST_F(ParticleTest, FullPoolDropsTheRestOfAnExplosion) {
    // Three places stay free for eight stars, and the other five are dropped without an error.
    // Standing at x = 320 keeps these fillers apart from the explosion's stars at 100.
    for (int i = 0; i < PARTICLE_CAPACITY - 3; i++) addParticle("*", 320, 240, 60, 0, 1);
    addExplosion(100, 240);
    EXPECT_EQ(countAlive(*particles), PARTICLE_CAPACITY);
    int fromExplosion = 0;
    for (const Particle& particle : particles->getArray()) fromExplosion += particle.x == 100;
    EXPECT_EQ(fromExplosion, 3);
}

TEST_F(ParticleTest, DrawnUnsnappedAndBlinkingInItsSecondHalf) {
    // Snapped to the grid, this position would become (299, 227), so ink equal to the reference
    // shows that a particle keeps its own place.
    Particle* particle = addParticle("*", 301.5f, 233, 60, 0, 0);
    const Ink reference = inkOf([] { Vesk_drawString("*", 301.5f, 233, 3, 255, 255, 255, 255); });
    ASSERT_TRUE(reference.any);
    std::vector<int> shown;
    for (int life = 60; life >= 1; life--) {
        particle->life = life;
        const Ink ink = inkOf([&] { particle->draw(); });
        if (ink.any) {
            EXPECT_EQ(ink, reference) << "life " << life;
            shown.push_back(life);
        }
    }
    std::vector<int> expected;
    for (int life = 60; life >= 30; life--) expected.push_back(life);
    // Below 30 a star shows while life / 4 is odd: 23 / 4 = 5 is drawn, 27 / 4 = 6 is not. Lives 3
    // to 1 give 0, so it ends hidden.
    for (int life : {29, 28, 23, 22, 21, 20, 15, 14, 13, 12, 7, 6, 5, 4}) expected.push_back(life);
    EXPECT_EQ(shown, expected);
}

}  // namespace
