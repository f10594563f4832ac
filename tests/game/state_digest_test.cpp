#include "game/state_digest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <string_view>

#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

#include "framework/replay.h"
#include "game/game_run.h"
#include "game/level.h"
#include "game/pools.h"
#include "game/scene_main.h"
#include "game/state_fields.h"
#include "game/trace_writer.h"
#include "game_fixture.h"

// The digest a recording's checks carry: FNV-1a as published, over every
// value the trace shows and nothing else.

namespace {

uint64_t digestOfBytes(std::string_view bytes) {
    StateDigest digest;
    for (char c : bytes) digest.addByte(static_cast<uint8_t>(c));
    return digest.value();
}

TEST(StateDigestTest, IsSixtyFourBitFnv1a) {
    // The published FNV-1a 64 test vectors.
    EXPECT_EQ(digestOfBytes(""), 0xcbf29ce484222325u);
    EXPECT_EQ(digestOfBytes("a"), 0xaf63dc4c8601ec8cu);
    EXPECT_EQ(digestOfBytes("foobar"), 0x85944171f73967e8u);
    // Integers go in little-endian, four bytes, whatever the machine.
    StateDigest number;
    number.addInt(0x6f6f6266);
    EXPECT_EQ(number.value(), digestOfBytes("fboo"));
}

TEST(StateDigestTest, FloatsAsTheTraceTellsThem) {
    auto of = [](float value) {
        StateDigest digest;
        digest.addFloat(value);
        return digest.value();
    };
    // "0" and "-0", and every NaN, read back from the trace as one value.
    EXPECT_EQ(of(-0.0f), of(0.0f));
    EXPECT_EQ(of(std::nanf("1")), of(-std::nanf("2")));
    // Nine digits tell neighbouring floats apart; so must the digest.
    EXPECT_NE(of(227.0f), of(std::nextafter(227.0f, 300.0f)));
}

class SceneDigestTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        GameRun().start();
        scene->state = SceneMain::PLAY;
        addShot(100.0f, 227.0f);
        addReflection(200.0f, 227.0f, 0.0f, 20.0f);
        addBullet(400.0f, 253.0f, 180.0f, 6.0f);
        addEnemy(Enemy::GUNNER, 500.0f, 253.0f, 0.0f, 0.0f);
        addParticle("*", 300.0f, 201.0f, 20, 0.0f, 1.0f);
    }

    template <class T>
    static T& first(TokenManager<T>& pool) {
        for (T& member : pool.getArray()) {
            if (member.alive) return member;
        }
        throw std::logic_error("an empty pool");
    }
};

struct Change {
    const char* what;
    std::function<void()> make;
};

// Each value the trace prints, changed alone, changes the digest: a field
// left out would let a run that is not the game's pass its checks.
TEST_F(SceneDigestTest, EveryTracedValueCounts) {
    const Change changes[] = {
        {"state", [] { scene->state = SceneMain::GAMEOVER_DELAY; }},
        {"counter", [] { scene->counter += 1; }},
        {"play time", [] { scene->playTime += 1; }},
        {"board cover", [] { scene->back.cover += 1; }},
        {"stage clock", [] { Level::time += 1; }},
        {"stage waiting", [] { Level::waiting = !Level::waiting; }},
        {"boss destroyed", [] { Level::bossDestroyed = !Level::bossDestroyed; }},
        {"row of letters", [] { Level::popLetter(); }},
        {"ship x", [] { scene->player.x += 1.0f; }},
        {"ship y", [] { scene->player.y += 26.0f; }},
        {"ship alive", [] { scene->player.alive = !scene->player.alive; }},
        {"shot gone", [] { first(*shots).alive = false; }},
        {"shot x", [] { first(*shots).x += 1.0f; }},
        {"shot life", [] { first(*shots).life -= 1; }},
        {"reflection y", [] { first(*reflections).y += 26.0f; }},
        {"bullet angle", [] { first(*bullets).angle += 45.0f; }},
        {"bullet period", [] { first(*bullets).period += 1; }},
        {"bullet steps", [] { first(*bullets).stepCount += 1; }},
        {"enemy kind", [] { first(*enemies).kind = Enemy::ESCORT; }},
        {"enemy age", [] { first(*enemies).age += 1; }},
        {"enemy gone", [] { first(*enemies).alive = false; }},
        {"particle life", [] { first(*particles).life -= 1; }},
        {"particle y", [] { first(*particles).y -= 0.5f; }},
        {"a second particle", [] { addParticle("*", 10.0f, 201.0f, 5, 0.0f, 0.0f); }},
    };
    for (const Change& change : changes) {
        SetUp();
        const uint64_t before = StateDigest::of(*scene, 60);
        change.make();
        EXPECT_NE(StateDigest::of(*scene, 60), before) << change.what;
    }
    EXPECT_NE(StateDigest::of(*scene, 60), StateDigest::of(*scene, 120)) << "the frame";
}

// What the trace does not show may differ between builds or is not state:
// it must not count.
TEST_F(SceneDigestTest, WhatTheTraceLeavesOutDoesNotCount) {
    const uint64_t before = StateDigest::of(*scene, 60);
    first(*bullets).vx += 0.25f;
    first(*enemies).halfW += 1.0f;
    first(*particles).text = "+";
    Level::waveCount += 1;
    EXPECT_EQ(StateDigest::of(*scene, 60), before);
}

// ---- every traced field of a mid-run state ------------------------------

// Each field visitState lists, by its place in the trace ("level.time",
// "bullets[3].angle"), as something a test can change.
class FieldCollector {
public:
    using Value = std::variant<int*, bool*, float*, std::string_view*>;
    struct Field {
        std::string path;
        Value value;
    };

    void field(const char* name, int& value) { add(name, &value); }
    void field(const char* name, bool& value) { add(name, &value); }
    void field(const char* name, float& value) { add(name, &value); }
    void field(const char* name, std::string_view& value) { add(name, &value); }
    void beginObject(const char* name) { prefix = std::string(name) + "."; }
    void endObject() { prefix.clear(); }
    void beginPool(const char* name) { pool = name; }
    void beginMember(int index) { prefix = pool + "[" + std::to_string(index) + "]."; }
    void endMember() { prefix.clear(); }
    void endPool() {}

    std::vector<Field> fields;

private:
    void add(const char* name, Value value) { fields.push_back({prefix + name, value}); }
    std::string prefix;
    std::string pool;
};

// The same places read off a trace line, in its order, its bookkeeping left
// out: the frame, each member's index and the sounds, which are events.
void tracedPaths(const nlohmann::ordered_json& value, const std::string& prefix,
                 std::vector<std::string>& paths) {
    for (const auto& [key, item] : value.items()) {
        if (prefix.empty() && (key == "frame" || key == "sounds" || key == "music")) continue;
        if (item.is_object()) {
            tracedPaths(item, prefix + key + ".", paths);
        } else if (item.is_array()) {
            for (const nlohmann::ordered_json& member : item) {
                tracedPaths(member, prefix + key + "[" + std::to_string(member["i"].get<int>()) + "].",
                            paths);
            }
        } else if (key != "i") {
            paths.push_back(prefix + key);
        }
    }
}

// A change to one field: numbers move by one, flags turn over, the row of
// letters loses its first.
void change(const FieldCollector::Value& value) {
    std::visit(
        [](auto* field) {
            using T = std::remove_pointer_t<decltype(field)>;
            if constexpr (std::is_same_v<T, bool>) {
                *field = !*field;
            } else if constexpr (std::is_same_v<T, std::string_view>) {
                field->remove_prefix(1);
            } else {
                *field += 1;
            }
        },
        value);
}

std::string traceLine(uint32_t frame) {
    std::string line;
    appendTraceLine(line, *scene, frame, std::nullopt);
    return line;
}

// Frame 374 of the committed clear: every pool has a member in play and
// letters are still to come. Each field the trace prints, changed alone,
// changes both the trace line and the digest; and the fields changed are
// exactly those the trace prints, so none can be traced and left out.
TEST_F(SceneDigestTest, EveryTracedFieldOfAMidRunStateCounts) {
    constexpr uint32_t FRAME = 374;
    const ReplayScript script =
        Vesk_loadReplay(MOSSFALCON_REPLAY_DIR "/clear-seed-7.txt", "state digest test");
    GameRun run;
    run.startWithoutWindow(*script.seed, &script);
    while (run.frame() < FRAME) {
        run.step(false);
        run.endFrame(FrameEnd::NO_WINDOW);
    }
    run.step(false);
    const std::string before = traceLine(FRAME);

    FieldCollector collector;
    visitState(*scene, collector);
    std::vector<std::string> changed;
    for (const FieldCollector::Field& field : collector.fields) changed.push_back(field.path);
    std::vector<std::string> traced;
    tracedPaths(nlohmann::ordered_json::parse(before), "", traced);
    ASSERT_EQ(changed, traced);
    for (const char* pool : {"shots[", "reflections[", "bullets[", "enemies[", "particles["}) {
        EXPECT_TRUE(std::any_of(traced.begin(), traced.end(),
                                [&](const std::string& path) { return path.starts_with(pool); }))
            << "frame " << FRAME << " has no member of " << pool;
    }

    const uint64_t digest = StateDigest::of(*scene, FRAME);
    for (const FieldCollector::Field& field : collector.fields) {
        const FieldCollector::Value saved = field.value;
        // Kept by value, so that the field can be put back.
        const auto keep = std::visit([](auto* value) -> std::variant<int, bool, float, std::string_view> {
            return *value;
        }, saved);
        change(field.value);
        EXPECT_NE(traceLine(FRAME), before) << field.path;
        EXPECT_NE(StateDigest::of(*scene, FRAME), digest) << field.path;
        std::visit([&](auto* value) { *value = std::get<std::remove_pointer_t<decltype(value)>>(keep); },
                   saved);
        ASSERT_EQ(traceLine(FRAME), before) << field.path << " put back";
    }
}

}  // namespace
