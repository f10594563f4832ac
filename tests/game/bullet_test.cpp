/*
 * Follows single bullets update by update and compares the whole trail of position, direction and
 * alive flag. The trails show a bullet waiting out its period, moving 26 pixels left per step and,
 * on a diagonal, changing lane between y = 201 and y = 279. The last two cases cover an unknown
 * direction and a pool with no free slot.
 */
#include "game/bullet.h"

#include <vector>

#include "framework/error.h"
#include "game_fixture.h"

namespace {

// Floats are compared exactly, which works because the expected positions are whole numbers.
struct Where {
    float x, y;
    int direction;
    bool alive;
    bool operator==(const Where&) const = default;
};

void PrintTo(const Where& w, std::ostream* os) {
    *os << "(" << w.x << ", " << w.y << ") " << w.direction << (w.alive ? "" : " dead");
}

class BulletTest : public GameTest {
protected:
    std::vector<Where> track(float x, float y, float direction, float period, int updates) {
        Bullet* bullet = addBullet(x, y, direction, period);
        EXPECT_NE(bullet, nullptr);
        std::vector<Where> trail;
        for (int i = 0; i < updates; i++) {
            // Called on the bullet directly, so nothing else in the game moves or hits it.
            bullet->update();
            trail.push_back({bullet->x, bullet->y, static_cast<int>(bullet->angle), bullet->alive});
        }
        return trail;
    }
};

TEST_F(BulletTest, StraightBulletFromTheRightEdgeLeavesAtItsTwentyFifthStep) {
    std::vector<Where> expected;
    for (int step = 1; step <= 25; step++) {
        // Step 24 ends at 637 - 624 = 13, still alive; step 25 ends at -13 and is dead.
        expected.push_back({637.0f - 26 * step, 227, 180, step < 25});
    }
    EXPECT_EQ(track(637, 227, 180, 1, 25), expected);
}

TEST_F(BulletTest, PeriodSixStepsInTheSixthAndTwelfthUpdate) {
    // The fraction of 6.9 is dropped: with a period of 6, update 6 moves 611 to 585 and update 12
    // moves it to 559.
    const std::vector<Where> trail = track(611, 253, 180, 6.9f, 13);
    std::vector<float> xs;
    for (const Where& w : trail) xs.push_back(w.x);
    EXPECT_EQ(
        xs, (std::vector<float>{611, 611, 611, 611, 611, 585, 585, 585, 585, 585, 585, 559, 559}));
}

TEST_F(BulletTest, PeriodOfOneOrLessStepsInEveryUpdate) {
    for (float period : {1.0f, 0.5f, 0.0f, -3.0f}) {
        const std::vector<Where> trail = track(300, 240, 180, period, 2);
        EXPECT_EQ(trail[0].x, 274) << "period " << period;
        EXPECT_EQ(trail[1].x, 248) << "period " << period;
    }
}

TEST_F(BulletTest, DiagonalBulletBouncesBetweenTheOuterLanes) {
    // The third step reaches the outer lane 279 still heading 225. The fourth moves only in x and
    // turns to 135, and the seventh and eighth do the same at 201.
    const std::vector<Where> expected = {
        {611, 227, 225, true}, {585, 253, 225, true}, {559, 279, 225, true},
        {533, 279, 135, true}, {507, 253, 135, true}, {481, 227, 135, true},
        {455, 201, 135, true}, {429, 201, 225, true}, {403, 227, 225, true},
    };
    EXPECT_EQ(track(637, 201, 225, 1, 9), expected);
}

TEST_F(BulletTest, DiagonalBulletOnItsOuterLaneMakesAFlatStepAndTurns) {
    EXPECT_EQ(track(300, 201, 135, 1, 2),
              (std::vector<Where>{{274, 201, 225, true}, {248, 227, 225, true}}));
    EXPECT_EQ(track(300, 279, 225, 1, 2),
              (std::vector<Where>{{274, 279, 135, true}, {248, 253, 135, true}}));
}

TEST_F(BulletTest, UnknownDirectionEndsTheProgramWhenItSteps) {
    // With period 2 the first update only waits, so the direction is not looked at until the
    // second.
    Bullet* bullet = addBullet(300, 240, 90, 2);
    ASSERT_NE(bullet, nullptr);
    EXPECT_NO_THROW(bullet->update()) << "no step yet";
    EXPECT_THROW(bullet->update(), VeskError);
    EXPECT_THROW(bullet->draw(), VeskError);
}

TEST_F(BulletTest, FullPoolDropsTheRequestAndChangesNothing) {
    for (int i = 0; i < BULLET_CAPACITY; i++) ASSERT_NE(addBullet(26.0f * i, 227, 180, 4), nullptr);
    // Position, direction and period all differ from the bullets in the pool, so an overwritten
    // slot would show below.
    EXPECT_EQ(addBullet(500, 279, 135, 9), nullptr);
    int i = 0;
    for (const Bullet& bullet : bullets->getArray()) {
        EXPECT_TRUE(bullet.alive);
        // Expects the array to hold the bullets in the order they were added.
        EXPECT_EQ(bullet.x, 26.0f * i++);
        EXPECT_EQ(bullet.y, 227);
        EXPECT_EQ(bullet.period, 4);
    }
}

}  // namespace
