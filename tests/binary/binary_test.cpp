#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/binary/game_process.h"
#include "tests/support/bmp_fixture.h"

namespace {

int whitePixels(const BmpImage& image, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
            count += p[0] == 255 && p[1] == 255 && p[2] == 255;
        }
    }
    return count;
}

// A test for a trace line: it holds every fragment.
std::function<bool(const std::string&)> hasAll(std::vector<std::string> fragments) {
    return [fragments](const std::string& line) {
        return std::all_of(fragments.begin(), fragments.end(), [&](const std::string& fragment) {
            return line.find(fragment) != std::string::npos;
        });
    };
}

// Presses F12 and reads the screenshot the game saves.
BmpImage screenshot(GameProcess& game) {
    std::filesystem::remove(game.file("veskshot.bmp"));
    game.press("F12");
    for (int i = 0; i < 100 && !std::filesystem::exists(game.file("veskshot.bmp")); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return loadBmp24(game.file("veskshot.bmp"));
}

TEST(BinaryTest, TitleThenPlayThenEscapeQuits) {
    GameProcess game;
    game.setEnvironment("MOSSFALCON_TRACE", game.file("trace.jsonl"));
    game.start();
    ASSERT_TRUE(game.waitForWindow(20)) << "no window titled MossFalcon@";
    // The title is whole once the cover has slid away.
    ASSERT_TRUE(game.waitForTraceLine("trace.jsonl", hasAll({"\"state\":0,", "\"cover\":0,"}), 30));

    BmpImage title = screenshot(game);
    ASSERT_EQ(title.width, 640);
    ASSERT_EQ(title.height, 480);
    // "MOSS FALCON <ASCII>" at scale 2 centred on (320, 200), the ship ">" in
    // the cell of (13, 201) and the timer at scale 4 centred on (320, 100).
    EXPECT_GT(whitePixels(title, 168, 192, 472, 208), 300);
    EXPECT_GT(whitePixels(title, 1, 189, 25, 213), 20);
    EXPECT_GT(whitePixels(title, 96, 84, 544, 116), 500);
    // Outside the band the board is grey.
    EXPECT_EQ(title.rgb[(150 * 640 + 20) * 3], 128);

    game.press("space");
    // In play, with the first W on the board.
    ASSERT_TRUE(
        game.waitForTraceLine("trace.jsonl", hasAll({"\"state\":1,", "\"enemies\":[{"}), 30));
    BmpImage play = screenshot(game);
    EXPECT_EQ(whitePixels(play, 168, 192, 472, 208), 0) << "the title text is gone in play";
    EXPECT_GT(whitePixels(play, 599, 215, 623, 239), 20) << "the first W in column 23, lane 1";
    EXPECT_GT(whitePixels(play, 1, 189, 25, 213), 20) << "the ship";

    game.press("Escape");
    EXPECT_EQ(game.waitForExit(20), 0);
    EXPECT_EQ(readWholeFile(game.file("run.log")), "dVesk system quit.\n");
    EXPECT_EQ(game.output(), "dVesk system quit.\n");
}

TEST(BinaryTest, MissingSoundEndsBeforeTheTitleWithTheLoaderMessage) {
    GameProcess game("sound/damage.wav");
    game.start();
    EXPECT_EQ(game.waitForExit(20), 0);
    const std::string log = readWholeFile(game.file("run.log"));
    EXPECT_EQ(log.rfind("Vesk_loadWAV: ", 0), 0u) << log;
    EXPECT_TRUE(log.ends_with("(resource/sound/damage.wav)\n")) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
    EXPECT_EQ(game.output(), log);
}

}  // namespace
