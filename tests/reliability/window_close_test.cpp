/*
 * Runs the real game, gives its loop a second, then asks its window to close, alone or with a key
 * and click behind it. Either way the run must end with exit code 0, the quit line alone in both
 * output and log, and no sanitizer report.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/binary/game_process.h"
#include "tests/reliability/close_request.h"

namespace {

class WindowCloseTest : public ::testing::TestWithParam<bool> {};

TEST_P(WindowCloseTest, CloseRequestQuitsEvenWithInputInTheSameFrame) {
    GameProcess game;
    game.captureErrors();
    game.start();
    ASSERT_TRUE(game.waitForWindow(30));
    // Let the frame loop run before the request arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    ASSERT_TRUE(game.running());

    // An empty string means the request went out; comparing with it prints any error text on
    // failure.
    ASSERT_EQ(sendCloseRequest(game.window(), GetParam()), "");

    EXPECT_EQ(game.waitForExit(20), 0);
    EXPECT_EQ(game.output(), "dVesk system quit.\n");
    EXPECT_EQ(readWholeFile(game.file("run.log")), "dVesk system quit.\n");
    EXPECT_EQ(game.errorOutput().find("Sanitizer"), std::string::npos) << game.errorOutput();
}

INSTANTIATE_TEST_SUITE_P(Requests, WindowCloseTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "ThenKeyAndClick" : "Alone";
                         });

}  // namespace
