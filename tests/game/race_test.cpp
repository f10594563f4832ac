#include "game/race.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "framework/error.h"
#include "framework/replay.h"
#include "game/game_run.h"
#include "game/grid.h"
#include "game/pools.h"
#include "game/scene_main.h"
#include "game/viewer.h"
#include "game_fixture.h"

// A race against the committed clear, played by the core frame by frame:
// the gains at its splits and where its ghost stands.

namespace {

const std::string CLEAR_RUN = MOSSFALCON_REPLAY_DIR "/clear-seed-7.txt";
const std::string LATE_RUN = MOSSFALCON_RACE_DIR "/late-second-wave.txt";
constexpr int CLEAR_SPLIT_COUNT = 11;  // wave 1 to 9, boss, clear

class RaceTest : public GameTest {
protected:
    // The racer's input from `racerFile`, to its frame `last`; `each` sees
    // the race after every frame's logic.
    template <class Each>
    void race(const std::string& comparedFile, const std::string& racerFile, uint32_t last,
              Each each) {
        const ReplayScript compared = Vesk_loadReplay(comparedFile, "race test");
        raced = std::make_unique<Race>(Race::survey(compared, comparedFile, "race test"));
        const ReplayScript racer = Vesk_loadReplay(racerFile, "race test");
        GameRun run;
        run.setObserver(raced.get());
        run.startWithoutWindow(*racer.seed, &racer);
        for (uint32_t frame = 0; frame <= last; ++frame) {
            run.step(false);
            each(frame);
            run.endFrameWithoutWindow();
        }
    }

    static std::vector<nlohmann::json> golden() {
        std::vector<nlohmann::json> lines;
        std::ifstream in(MOSSFALCON_GOLDEN_DIR "/clear-seed-7.jsonl");
        for (std::string line; std::getline(in, line);)
            lines.push_back(nlohmann::json::parse(line));
        return lines;
    }

    std::unique_ptr<Race> raced;
};

TEST_F(RaceTest, TheClearRacedWithItsOwnInputsGainsNothingAndItsGhostStandsOnTheShip) {
    int ghostFrames = 0;
    race(CLEAR_RUN, CLEAR_RUN, 3330, [&](uint32_t frame) {
        const GhostFrame* ghost = raced->ghost();
        ASSERT_EQ(ghost != nullptr, scene->state == SceneMain::PLAY) << frame;
        if (!ghost) return;
        ++ghostFrames;
        EXPECT_EQ(ghost->shipX, scene->player.x) << frame;
        EXPECT_EQ(ghost->shipY, scene->player.y) << frame;
        EXPECT_EQ(ghost->shipAlive, scene->player.alive) << frame;
        const Shot& shot = shots->getArray()[0];
        ASSERT_EQ(ghost->shotShown, shot.alive && Shot::showsAt(shot.life)) << frame;
        if (ghost->shotShown) {
            EXPECT_EQ(ghost->shotY, shot.y) << frame;
        }
    });
    // Play from frame 30 to the boss's fall, which leaves play in frame 3241.
    EXPECT_EQ(ghostFrames, 3241 - 30);
    ASSERT_EQ(raced->gains().size(), static_cast<size_t>(CLEAR_SPLIT_COUNT));
    for (const SplitGain& gain : raced->gains()) {
        ASSERT_TRUE(gain.gainMs.has_value()) << gain.split;
        EXPECT_EQ(*gain.gainMs, 0) << gain.split;
        EXPECT_EQ(Race::gainText(*gain.gainMs), "0:000");
    }
    // The clear screen shows the game's table until the run's end.
    ASSERT_NE(raced->endTable(), nullptr);
    EXPECT_EQ(raced->endTable()->size(), static_cast<size_t>(CLEAR_SPLIT_COUNT));
}

TEST_F(RaceTest, ARunSlowerInTheSecondWaveIsBehindThereAndItsGhostALaneApart) {
    const std::vector<nlohmann::json> compared = golden();
    // Lanes of the ship, from the files' inputs and the golden trace: the
    // clear steps to lane 1 (y 227) in frame 615 and back to lane 2 (253)
    // in 675; the late run stays in lane 2 and steps up in frame 700, where
    // the clear has lane 2 until 735.
    // The ghost's lane less the ship's.
    auto apart = [](uint32_t frame) {
        if (frame >= 615 && frame < 675) return -1;
        return frame >= 700 && frame < 735 ? 1 : 0;
    };
    race(CLEAR_RUN, LATE_RUN, 780, [&](uint32_t frame) {
        const GhostFrame* ghost = raced->ghost();
        if (frame < 30) {
            EXPECT_EQ(ghost, nullptr);
            return;
        }
        ASSERT_NE(ghost, nullptr) << frame;
        // Both started play in frame 30: the ghost is the clear's ship at
        // the same frame.
        EXPECT_EQ(ghost->shipY, compared[frame]["player"]["y"].get<float>()) << frame;
        const int lanes = laneOf(ghost->shipY) - laneOf(scene->player.y);
        EXPECT_EQ(lanes, apart(frame)) << frame;
        // Wave 2 runs on in frame 774 (its lane-1 gunner's bullets leave
        // x = 611 every 120 frames, in frames 498 and 618 of the golden
        // trace, and the late run turns the second): shown for 2 s.
        const SplitGain* shown = raced->splitShown();
        if (frame >= 404 && frame < 404 + 120) {
            ASSERT_NE(shown, nullptr) << frame;
            EXPECT_EQ(shown->split, 0);
        } else if (frame >= 774) {
            ASSERT_NE(shown, nullptr) << frame;
            EXPECT_EQ(shown->split, 1);
        } else {
            EXPECT_EQ(shown, nullptr) << frame;
        }
    });
    // The clear ran on in frame 654 after 624 play frames, the late run
    // 120 frames later: 2 s behind.
    ASSERT_EQ(raced->gains().size(), 2u);
    EXPECT_EQ(raced->gains()[0].gainMs, 0);
    EXPECT_EQ(raced->gains()[1].frame, 774u);
    EXPECT_EQ(raced->gains()[1].gainMs, 2000);
    EXPECT_EQ(Race::gainText(*raced->gains()[1].gainMs), "+2:000");
    EXPECT_EQ(raced->endTable(), nullptr);
}

TEST_F(RaceTest, AComparedRunWithoutAClearRacesAsFarAsItWent) {
    // The late run against the clear: it plays from frame 30 to its end in
    // frame 780, 751 frames, with two splits; past its last frame the ghost
    // is gone.
    race(LATE_RUN, CLEAR_RUN, 910, [&](uint32_t frame) {
        EXPECT_EQ(raced->ghost() != nullptr, frame >= 30 && frame <= 780) << frame;
    });
    EXPECT_EQ(raced->compared().ghost.size(), 751u);
    ASSERT_EQ(raced->compared().splits.size(), 2u);
    // Waves 1 to 3 by frame 910, the third where the late run never was.
    ASSERT_EQ(raced->gains().size(), 3u);
    EXPECT_EQ(raced->gains()[1].gainMs, -2000);
    EXPECT_EQ(Race::gainText(-2000), "-2:000");
    EXPECT_FALSE(raced->gains()[2].gainMs.has_value());
}

// Watched against the late run: a seek plays the clear again from frame 0,
// and the race with it, so the gains are those of the frames up to the one
// shown, however it was reached.
TEST_F(RaceTest, AWatchedRunShowsTheGainsUpToTheFrameShown) {
    const ReplayScript late = Vesk_loadReplay(LATE_RUN, "race test");
    Race race(Race::survey(late, LATE_RUN, "race test"));
    const ReplayScript clear = Vesk_loadReplay(CLEAR_RUN, "race test");
    Viewer viewer(clear, *clear.seed, nullptr, &race);
    struct Seek {
        uint32_t frame;
        size_t gains;
        bool waveTwoShown;  // frames 654 to 773
    };
    const Seek seeks[] = {{800, 2, false}, {700, 2, true},  {100, 0, false},
                          {654, 2, true},  {653, 1, false}, {3330, 11, false}};
    for (const Seek& seek : seeks) {
        viewer.seek(seek.frame);
        ASSERT_EQ(race.gains().size(), seek.gains) << seek.frame;
        if (seek.gains >= 2) {
            EXPECT_EQ(race.gains()[1].gainMs, -2000) << seek.frame;
        }
        const SplitGain* shown = race.splitShown();
        EXPECT_EQ(shown != nullptr && shown->split == 1, seek.waveTwoShown) << seek.frame;
    }
}

TEST_F(RaceTest, GainsReadAsSecondsAndMilliseconds) {
    const std::pair<int, const char*> cases[] = {
        {-350, "-0:350"}, {1200, "+1:200"}, {0, "0:000"}, {61005, "+61:005"}, {-7, "-0:007"}};
    for (const auto& [ms, text] : cases) EXPECT_EQ(Race::gainText(ms), text) << ms;
}

TEST_F(RaceTest, ARunThatIsNotOneRunsTimeIsRefusedInTheVerifiersWords) {
    struct Case {
        std::string text;
        std::string message;
    };
    std::ifstream in(CLEAR_RUN);
    const std::string clear((std::istreambuf_iterator<char>(in)), {});
    const Case cases[] = {
        {"seed 7\n30 key=32\n60\ncheck 60 0000000000000000\n",
         "the run does not match the game: the check at frame 60 differs; no check came before "
         "it, so the two part in frames 0 to 60"},
        {"seed 7\npractice 600\n" + clear.substr(clear.find("30 key=32")),
         "practice from frame 600, taken over from a watched run: its times are not one run's"},
        {"seed 7\n0\n25\n", "no game of the run left its title"},
    };
    for (const Case& c : cases) {
        const ReplayScript script = Vesk_parseReplay(c.text, "compared.txt", "race test");
        try {
            Race::survey(script, "compared.txt", "MOSSFALCON_RACE");
            ADD_FAILURE() << "raced: " << c.message;
        } catch (const VeskError& error) {
            EXPECT_EQ(std::string(error.what()), "MOSSFALCON_RACE: compared.txt: " + c.message);
        }
    }
}

}  // namespace
