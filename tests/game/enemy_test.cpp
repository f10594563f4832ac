/*
 * Runs enemies of each kind through a fixed number of updates and checks when they fire, hop,
 * place escorts, leave or explode. Mostly one enemy is updated by hand, and the bullets and
 * escorts it creates are recorded and then marked dead, so each update's output stands alone. Lane
 * centres lie at y = 201, 227, 253 and 279. Cases that depend on random hops either compare shots
 * within one run or try many seeds and collect the lanes reached.
 */
#include "game/enemy.h"
#include "framework/random.h"

#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "game_fixture.h"

namespace {

// One bullet as the enemy fired it: update number (from 1), direction,
// period, and where it started.
struct FiredBullet {
    // Direction is the bullet's angle cut to an int. All members are compared exactly, floats
    // included.
    int update, direction, period;
    float x, y;
    bool operator==(const FiredBullet&) const = default;
};

void PrintTo(const FiredBullet& s, std::ostream* os) {
    *os << "{update " << s.update << ", " << s.direction << " p" << s.period << " at (" << s.x
        << ", " << s.y << ")}";
}

class EnemyTest : public GameTest {
protected:
    // Updates only this enemy and lists the bullets of each update; the
    // bullets are taken out of play again so the pool never fills.
    std::vector<FiredBullet> firing(Enemy* enemy, int updates) {
        std::vector<FiredBullet> fired;
        for (int i = 1; i <= updates; i++) {
            enemy->update();
            // The bullets themselves are never updated here, so their position is still the point
            // they were fired from.
            for (Bullet& bullet : bullets->getArray()) {
                if (!bullet.alive) continue;
                fired.push_back(
                    {i, static_cast<int>(bullet.angle), bullet.period, bullet.x, bullet.y});
                bullet.alive = false;
            }
        }
        return fired;
    }
};

TEST_F(EnemyTest, GunnerFiresOnItsFirstUpdateAndEveryHundredTwentieth) {
    Enemy* enemy = addEnemyOnGrid(Enemy::GUNNER, 23, 1, 0, 0);
    ASSERT_NE(enemy, nullptr);
    // Column 23 gives 23 x 26 + 13 = 611, and lane 1 gives 201 + 26 = 227.
    EXPECT_EQ(enemy->x, 611);
    EXPECT_EQ(enemy->y, 227);
    // Shots are 120 updates apart starting with the first, so 241 updates just include the third.
    EXPECT_EQ(firing(enemy, 241),
              (std::vector<FiredBullet>{
                  {1, 180, 6, 611, 227}, {121, 180, 6, 611, 227}, {241, 180, 6, 611, 227}}));
}

TEST_F(EnemyTest, DiagonalGunnerAlternatesUpAndDownEveryHundredTwenty) {
    Enemy* enemy = addEnemyOnGrid(Enemy::DIAGONAL_GUNNER, 9, 3, 0, 0);
    EXPECT_EQ(firing(enemy, 481), (std::vector<FiredBullet>{{1, 135, 30, 247, 279},
                                                     {121, 225, 30, 247, 279},
                                                     {241, 135, 30, 247, 279},
                                                     {361, 225, 30, 247, 279},
                                                     {481, 135, 30, 247, 279}}));
}

TEST_F(EnemyTest, HoppingGunnerFiresFromTheLaneItHoppedTo) {
    Enemy* enemy = addEnemyOnGrid(Enemy::HOPPER, 19, 1, 0, 0);
    const std::vector<FiredBullet> fired = firing(enemy, 600);
    ASSERT_EQ(fired.size(), 7u);
    // Two rhythms overlap: diagonal shots every 120 updates from the first, alternating 135 and
    // 225, and a straight shot with period 7 every 300 updates.
    const std::vector<std::tuple<int, int, int>> schedule = {
        {1, 135, 10},   {121, 225, 10}, {241, 135, 10}, {300, 180, 7},
        {361, 225, 10}, {481, 135, 10}, {600, 180, 7}};
    for (size_t i = 0; i < fired.size(); i++) {
        EXPECT_EQ(std::make_tuple(fired[i].update, fired[i].direction, fired[i].period),
                  schedule[i]);
        EXPECT_EQ(fired[i].x, 507);
    }
    // Hops at its 61st and 361st update: the lane may change only there.
    EXPECT_EQ(fired[0].y, 227);
    // Updates 121, 241 and 300 all lie between the two hops, so these shots share a lane.
    EXPECT_EQ(fired[1].y, fired[2].y);
    EXPECT_EQ(fired[2].y, fired[3].y);
    // Update 361 both hops and fires. Sharing the lane of the shot at update 600 shows that the
    // hop comes before the shot.
    EXPECT_EQ(fired[4].y, fired[6].y);
}

TEST_F(EnemyTest, HoppingGunnerOnAnOuterLaneIsClampedToTheBand) {
    std::map<float, int> landed;
    for (int lane : {0, 3}) {
        for (int seed = 0; seed < 60; seed++) {
            enemies->clearAll();
            // Each seed gives a repeatable draw; 60 seeds for each of two lanes make 120 landings.
            Vesk_seedRandom(seed);
            Enemy* enemy = addEnemyOnGrid(Enemy::HOPPER, 19, lane, 0, 0);
            // Skips the waiting time: the next update acts as the 61st, where the hop happens.
            enemy->age = 60;
            enemy->update();
            landed[enemy->y]++;
        }
    }
    std::set<float> lanes;
    for (const auto& [y, count] : landed) lanes.insert(y);
    EXPECT_EQ(lanes, (std::set<float>{201, 227, 253, 279}));
    EXPECT_GT(landed[201], landed[227]) << "lane 0 keeps the draws of 0 and -1";
    EXPECT_GT(landed[279], landed[253]) << "lane 3 keeps the draws of 0 and +1";
}

TEST_F(EnemyTest, BossPlacesEscortsInTheLaneCycleAndHopsWithAVolley) {
    Enemy* boss = addEnemyOnGrid(Enemy::BOSS, 24, 1, 0, 0);
    std::vector<std::pair<int, float>> escorts;  // (update, lane centre)
    std::vector<FiredBullet> volley;
    for (int i = 1; i <= 481; i++) {
        const int before = countEnemies();
        // The update may hop, so the old lane has to be saved to tell later which lane a bullet
        // came from.
        const float oldY = boss->y;
        boss->update();
        for (Enemy& enemy : enemies->getArray()) {
            // Age 0 marks an escort placed by this very update. It is recorded and marked dead, so
            // it neither counts nor is found again next time.
            if (enemy.alive && enemy.kind == Enemy::ESCORT && enemy.age == 0) {
                EXPECT_EQ(countEnemies(), before + 1);
                EXPECT_EQ(enemy.x, 637);
                EXPECT_FLOAT_EQ(enemy.vx, -1);
                escorts.push_back({i, enemy.y});
                enemy.alive = false;
            }
        }
        for (Bullet& bullet : bullets->getArray()) {
            if (!bullet.alive) continue;
            // The y member holds a code here instead of a position. A bullet from neither lane
            // gets -1, which matches no expected entry.
            volley.push_back({i, static_cast<int>(bullet.angle), bullet.period, bullet.x,
                              bullet.y == oldY      ? 0.0f
                              : bullet.y == boss->y ? 1.0f
                                                    : -1.0f});
            bullet.alive = false;
        }
    }
    // Lanes are filled in the order 0, 3, 1, 2, one every 120 updates, and the fifth escort starts
    // the cycle again at 201.
    EXPECT_EQ(escorts, (std::vector<std::pair<int, float>>{
                           {1, 201}, {121, 279}, {241, 227}, {361, 253}, {481, 201}}));
    // y of each volley bullet: 0 from the lane left, 1 from the new lane.
    const std::vector<FiredBullet> expected = {{61, 180, 12, 637, 0},  {61, 180, 8, 637, 0},
                                        {61, 180, 4, 637, 0},   {61, 180, 10, 637, 1},
                                        {61, 180, 5, 637, 1},   {361, 180, 12, 637, 0},
                                        {361, 180, 8, 637, 0},  {361, 180, 4, 637, 0},
                                        {361, 180, 10, 637, 1}, {361, 180, 5, 637, 1}};
    EXPECT_EQ(volley, expected);
}

TEST_F(EnemyTest, BossNeverStaysInItsLaneAtAHop) {
    for (int lane = 0; lane < 4; lane++) {
        std::set<float> reached;
        for (int seed = 0; seed < 40; seed++) {
            enemies->clearAll();
            // Each hop adds five bullets, so the pool is emptied for every seed to keep it from
            // filling up.
            bullets->clearAll();
            Vesk_seedRandom(seed);
            Enemy* boss = addEnemyOnGrid(Enemy::BOSS, 24, lane, 0, 0);
            boss->age = 60;
            boss->update();
            reached.insert(boss->y);
        }
        const float from = 201.0f + 26 * lane;
        std::set<float> expected;
        // From lane 1 (227) the set is 201 and 253; the outer lanes have a single neighbour.
        // Comparing whole sets also demands that the 40 seeds reach every neighbour.
        if (lane > 0) expected.insert(from - 26);
        if (lane < 3) expected.insert(from + 26);
        EXPECT_EQ(reached, expected) << "from lane " << lane;
    }
}

TEST_F(EnemyTest, WalkersLeaveSilentlyBelowMinusThirteenStandersNever) {
    Enemy* walker = addEnemyOnGrid(Enemy::ESCORT, 24, 2, 180, 1);
    Enemy* stander = addEnemyOnGrid(Enemy::GUNNER, 0, 0, 0, 0);
    // The walker starts at 24 x 26 + 13 = 637 and moves one pixel left per update, so 650 updates
    // bring it to exactly -13. That still counts as inside; the next update ends it.
    for (int i = 1; i <= 650; i++) walker->update();
    EXPECT_FLOAT_EQ(walker->x, -13);
    EXPECT_TRUE(walker->alive);
    walker->update();
    EXPECT_FALSE(walker->alive);
    EXPECT_EQ(countAlive(*particles), 0) << "no explosion";
    EXPECT_EQ(walker->y, 253);

    for (int i = 0; i < 2000; i++) {
        stander->update();
        // The gunner keeps firing during these updates, so its bullets are removed to leave room
        // in the pool.
        bullets->clearAll();
    }
    EXPECT_TRUE(stander->alive);
    EXPECT_EQ(stander->x, 13);
}

TEST_F(EnemyTest, KillingTheBossKillsEveryEnemyWithAnExplosionEach) {
    addEnemyOnGrid(Enemy::GUNNER, 10, 0, 0, 0);
    Enemy* boss = addEnemyOnGrid(Enemy::BOSS, 24, 1, 0, 0);
    addEnemyOnGrid(Enemy::ESCORT, 20, 3, 180, 1);
    addEnemyOnGrid(Enemy::DIAGONAL_GUNNER, 12, 2, 0, 0);
    ASSERT_EQ(countEnemies(), 4);
    boss->kill();
    EXPECT_TRUE(Level::bossDestroyed);
    EXPECT_EQ(countEnemies(), 0);
    std::multiset<std::pair<float, float>> origins;
    for (const Particle& particle : particles->getArray()) {
        // No particle has been updated yet, so each still sits where its enemy died.
        if (particle.alive) origins.insert({particle.x, particle.y});
    }
    // Four enemies with eight particles each make 32. Column 10 in lane 0, for example, gives the
    // origin (273, 201).
    EXPECT_EQ(origins.size(), 32u);
    for (auto origin :
         {std::pair{273.0f, 201.0f}, {637.0f, 227.0f}, {533.0f, 279.0f}, {325.0f, 253.0f}}) {
        EXPECT_EQ(origins.count(origin), 8u) << origin.first << ", " << origin.second;
    }
}

TEST_F(EnemyTest, KillActsEvenOnAnEnemyAlreadyDead) {
    Enemy* enemy = addEnemyOnGrid(Enemy::GUNNER, 5, 0, 0, 0);
    enemy->kill();
    enemy->kill();
    // Each call adds eight particles. kill() does not stop at a dead enemy, so a caller that wants
    // one explosion has to check alive first.
    EXPECT_EQ(countAlive(*particles), 16);
    EXPECT_FALSE(Level::bossDestroyed);
}

TEST_F(EnemyTest, FullPoolRefusesAndLeavesThePoolAsItWas) {
    for (int i = 0; i < ENEMY_CAPACITY; i++) ASSERT_NE(addEnemyOnGrid(Enemy::GUNNER, i, i % 4, 0, 0), nullptr);
    // Kind BOSS and x = 100 match no enemy in the pool, whose positions are 26 x i + 13, so a
    // reused slot would fail the loop below.
    EXPECT_EQ(addEnemy(Enemy::BOSS, 100, 240, 0, 0), nullptr);
    int i = 0;
    for (const Enemy& enemy : enemies->getArray()) {
        EXPECT_EQ(enemy.kind, Enemy::GUNNER);
        EXPECT_EQ(enemy.x, 26.0f * i++ + 13);
    }
}

}  // namespace
