/*
 * Checks the geometry and motion of a single token, then how a pool hands out, updates and draws
 * its members. The geometry tests build motionless boxes and probe them exactly on and just past
 * each boundary, since whether an edge counts is what they pin down. The pool tests use a
 * recording member type and set its alive flag by hand, because that flag alone decides whether a
 * slot is free, updated or drawn.
 */
#include "token/token.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "token/token_manager.h"

namespace {

// Every ordered comparison with NaN is false, so the cases using it pin which answer the token
// tests fall back to: no overlap, and not out of the field.
constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();

// The four trailing zeros leave the box without velocity or acceleration, so only position and
// half sizes matter.
Token box(float x, float y, float halfW, float halfH) {
    Token token;
    token.init(x, y, halfW, halfH, 0, 0, 0, 0);
    return token;
}

struct OverlapCase {
    float dx, dy;
    bool overlaps;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// OverlapCase.
void PrintTo(const OverlapCase& c, std::ostream* os) { *os << "apart " << c.dx << ", " << c.dy; }

class OverlapTest : public ::testing::TestWithParam<OverlapCase> {};

// Two half sizes of 13 make a reach of 26 on each axis: 25.9 apart overlaps, exactly 26 does not.
TEST_P(OverlapTest, CellSizedBoxesTouchOnlyWhenStrictlyCloser) {
    const OverlapCase c = GetParam();
    const Token a = box(100, 227, 13, 13);
    const Token b = box(100 + c.dx, 227 + c.dy, 13, 13);
    EXPECT_EQ(a.overlaps(b), c.overlaps);
    EXPECT_EQ(b.overlaps(a), c.overlaps) << "the test must be symmetric";
}

// The pair 25.9 and 26 shows that both axes must be within reach; closeness on one is not enough.
INSTANTIATE_TEST_SUITE_P(Boundaries, OverlapTest,
                         ::testing::Values(OverlapCase{26, 0, false}, OverlapCase{-26, 0, false},
                                           OverlapCase{0, 26, false}, OverlapCase{0, -26, false},
                                           OverlapCase{25.9f, 0, true},
                                           OverlapCase{0, -25.9f, true}, OverlapCase{0, 0, true},
                                           OverlapCase{25.9f, 25.9f, true},
                                           OverlapCase{25.9f, 26, false},
                                           OverlapCase{NOT_A_NUMBER, 0, false}));

// Across, the reach is 26 + 13 = 39: from 598.5 the distance is 38.5 and hits, from 598 it is 39
// and misses. The lanes 227 and 201 are 26 apart, just the vertical reach of 13 + 13, so they
// never touch.
TEST(TokenTest, ReflectionBoxReachesThirtyNineAcrossButStaysInItsLane) {
    const Token enemy = box(637, 227, 13, 13);
    EXPECT_TRUE(box(598.5f, 227, 26, 13).overlaps(enemy));
    EXPECT_FALSE(box(598, 227, 26, 13).overlaps(enemy));
    EXPECT_FALSE(box(637, 201, 26, 13).overlaps(enemy));
}

struct FieldCase {
    float x, y, halfW, halfH;
    bool out;
};

void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << "(" << c.x << ", " << c.y << ") half " << c.halfW << " x " << c.halfH;
}

class FieldTest : public ::testing::TestWithParam<FieldCase> {};

// The field spans x 0 to 640 and y 188 to 292, widened by the half sizes; a box resting exactly on
// the widened edge is still in, as at 640 + 13 = 653.
TEST_P(FieldTest, OutOnlyWhenWhollyOutsideTheBand) {
    const FieldCase c = GetParam();
    EXPECT_EQ(box(c.x, c.y, c.halfW, c.halfH).isOutOfField(), c.out)
        << "at (" << c.x << ", " << c.y << ") half " << c.halfW << " x " << c.halfH;
}

INSTANTIATE_TEST_SUITE_P(
    Boundaries, FieldTest,
    ::testing::Values(FieldCase{640, 240, 0, 0, false}, FieldCase{640.5f, 240, 0, 0, true},
                      FieldCase{0, 240, 0, 0, false}, FieldCase{-0.1f, 240, 0, 0, true},
                      FieldCase{320, 188, 0, 0, false}, FieldCase{320, 292, 0, 0, false},
                      FieldCase{320, 187.9f, 0, 0, true}, FieldCase{320, 292.1f, 0, 0, true},
                      // an enemy's box: out below x = -13, beyond 653, above 175, below 305
                      FieldCase{-13, 240, 13, 13, false}, FieldCase{-13.5f, 240, 13, 13, true},
                      FieldCase{653, 240, 13, 13, false}, FieldCase{653.5f, 240, 13, 13, true},
                      FieldCase{320, 175, 13, 13, false}, FieldCase{320, 174.5f, 13, 13, true},
                      FieldCase{320, 305, 13, 13, false}, FieldCase{320, 305.5f, 13, 13, true},
                      // a reflection leaves at the right once x passes 666
                      FieldCase{666, 227, 26, 13, false}, FieldCase{666.5f, 227, 26, 13, true},
                      FieldCase{NOT_A_NUMBER, 240, 0, 0, false}));

TEST(TokenTest, MoveAppliesTheAccelerationBeforeTheVelocity) {
    Token token;
    // Set before init so that an init which reset the angle would be caught.
    token.angle = 45;
    token.init(10, 20, 1, 1, 0, 0, 1, 0);
    EXPECT_TRUE(token.alive);
    EXPECT_EQ(token.angle, 45) << "init leaves the angle alone";
    std::vector<float> xs;
    for (int i = 0; i < 3; i++) {
        token.move();
        xs.push_back(token.x);
    }
    // The velocity grows to 1, 2, 3 before each step, giving 11, 13, 16; moving first would give
    // 10, 11, 13.
    EXPECT_EQ(xs, (std::vector<float>{11, 13, 16}));
    EXPECT_EQ(token.y, 20);
}

// A member that records the pass in which it was updated and can spawn
// another member of its pool from inside its update.
struct Probe : Token {
    virtual void update() {
        // Recorded once per call, so a member updated twice in one pass would show that pass
        // twice.
        updates.push_back(pass);
        if (spawnOnUpdate != nullptr) spawnOnUpdate->alive = true;
        if (killOnUpdate != nullptr) killOnUpdate->alive = false;
    }
    virtual void draw() { draws++; }

    // Shared by all probes; the test sets it before each updateAll.
    static inline int pass = 0;
    std::vector<int> updates;
    int draws = 0;
    Probe* spawnOnUpdate = nullptr;
    Probe* killOnUpdate = nullptr;
};

TEST(TokenManagerTest, PoolOfOneGivesItsMemberOnlyWhileFree) {
    TokenManager<Probe> pool(1);
    Probe* member = pool.getInstance();
    ASSERT_NE(member, nullptr);
    // Asking does not claim: a member stays on offer until the caller sets alive.
    EXPECT_EQ(pool.getInstance(), member) << "getInstance changes nothing";
    member->alive = true;
    EXPECT_EQ(pool.getInstance(), nullptr);
    member->alive = false;
    EXPECT_EQ(pool.getInstance(), member);
}

TEST(TokenManagerTest, TheLowestFreeIndexIsReusedWhateverTheOrderOfFreeing) {
    TokenManager<Probe> pool(5);
    // The array refers to the pool's own members, so flags written through it change what
    // getInstance returns.
    auto members = pool.getArray();
    ASSERT_EQ(members.size(), 5u);
    for (Probe& member : members) member.alive = true;
    for (int freed : {3, 1, 4}) members[freed].alive = false;
    std::vector<long> handedOut;
    while (Probe* member = pool.getInstance()) {
        handedOut.push_back(member - members.data());
        // Claims the slot; without this the loop would get the same member forever.
        member->alive = true;
    }
    EXPECT_EQ(handedOut, (std::vector<long>{1, 3, 4}));

    pool.clearAll();
    for (const Probe& member : members) EXPECT_FALSE(member.alive);
    EXPECT_EQ(pool.getInstance(), &members[0]);
}

TEST(TokenManagerTest, UpdateAllTestsAliveWhenItReachesEachMember) {
    TokenManager<Probe> pool(4);
    auto m = pool.getArray();
    m[1].alive = true;
    m[1].spawnOnUpdate = &m[3];  // further on: updated in the same pass
    m[1].killOnUpdate = &m[2];   // killed before it is reached: skipped
    m[2].alive = true;
    Probe::pass = 1;
    pool.updateAll();
    m[1].spawnOnUpdate = &m[0];  // behind the walk: waits for the next pass
    Probe::pass = 2;
    pool.updateAll();
    Probe::pass = 3;
    pool.updateAll();

    // Member 0 was woken in pass 2 after the walk had passed it, so its first update is in pass 3.
    EXPECT_EQ(m[0].updates, (std::vector<int>{3}));
    EXPECT_EQ(m[1].updates, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(m[2].updates.empty());
    EXPECT_EQ(m[3].updates, (std::vector<int>{1, 2, 3}));

    pool.drawAll();
    // Members 0, 1 and 3 are alive by now and are drawn once each.
    EXPECT_EQ(m[0].draws + m[1].draws + m[2].draws + m[3].draws, 3);
    EXPECT_EQ(m[2].draws, 0);
}

}  // namespace
