#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "tests/binary/game_process.h"
#include "tests/replay/trace.h"

namespace {

constexpr const char* CLEAR_FILE = MOSSFALCON_REPLAY_DIR "/clear-seed-7.txt";
// Unpaced, the clear's 3331 frames take 10 to 25 s of real time here, and
// up to 75 s in the sanitizer build on a machine busy with other work; the
// bound leaves room beyond that.
constexpr int CLEAR_RUN_SECONDS = 180;
constexpr size_t STAGE_LETTER_COUNT = 27;

// The states in the order they appear, each once per stretch.
std::vector<int> stateOrder(const Trace& trace) {
    std::vector<int> order;
    for (const nlohmann::json& frame : trace) {
        const int state = frame["state"];
        if (order.empty() || order.back() != state) order.push_back(state);
    }
    return order;
}

// Title, play, the pause after the boss's fall, the clear screen: never a
// game over, and the whole stage played.
void expectTheWholeStageToTheClearScreen(const Trace& trace) {
    for (size_t i = 0; i < trace.size(); ++i) ASSERT_EQ(trace[i]["frame"], i);
    EXPECT_EQ(stateOrder(trace), (std::vector<int>{0, 1, 6, 7}));
    EXPECT_EQ(trace.front()["level"]["remaining"].get<std::string>().size(), STAGE_LETTER_COUNT);
    bool bossSeen = false;
    for (const nlohmann::json& frame : trace) {
        ASSERT_TRUE(frame["player"]["alive"]) << "ship lost in frame " << frame["frame"];
        for (const nlohmann::json& enemy : frame["enemies"]) bossSeen |= enemy["kind"] == 3;
    }
    EXPECT_TRUE(bossSeen);
    for (const nlohmann::json& frame : trace) {
        if (frame["state"] != 7) continue;
        EXPECT_TRUE(frame["level"]["bossDestroyed"]);
        EXPECT_EQ(frame["level"]["remaining"], "");
        EXPECT_TRUE(frame["enemies"].empty());
        break;
    }
}

TEST(ClearReplay, TwoReplaysPlayTheWholeStageToTheSameClearScreen) {
    // Side by side, each at whatever speed the machine gives it, so their
    // frames fall at different times: the traces must not care. Both must
    // end within the one bound, counted from their common start.
    GameProcess first, second;
    const auto started = std::chrono::steady_clock::now();
    startReplay(first, CLEAR_FILE);
    startReplay(second, CLEAR_FILE);
    ASSERT_EQ(first.waitForExit(CLEAR_RUN_SECONDS), 0);
    const auto spent = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::steady_clock::now() - started);
    ASSERT_EQ(second.waitForExit(std::max(1, CLEAR_RUN_SECONDS - static_cast<int>(spent.count()))), 0);
    EXPECT_EQ(readWholeFile(first.file("run.log")), "dVesk system quit.\n");
    const Trace a = readTrace(first.file("trace.jsonl"));
    const Trace b = readTrace(second.file("trace.jsonl"));
    ASSERT_FALSE(a.empty());
    expectTheWholeStageToTheClearScreen(a);
    const long difference = firstDifference(a, b);
    EXPECT_EQ(difference, -1) << "frames " << a.size() << " and " << b.size();
    if (difference >= 0 && difference < static_cast<long>(std::min(a.size(), b.size()))) {
        ADD_FAILURE() << a[difference].dump() << "\n" << b[difference].dump();
    }
}

}  // namespace
