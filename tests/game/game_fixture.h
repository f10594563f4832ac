#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "framework/random.h"
#include "framework/sound.h"
#include "game/level.h"
#include "game/pools.h"
#include "tests/support/fake_platform.h"

// Fresh pools, a fresh stage, fed input and a fixed random sequence.
class GameTest : public ::testing::Test {
protected:
    void SetUp() override {
        installFakePlatform();
        if (!Vesk_hasWAV("destroy1")) {
            Vesk_loadWAV("falcon", "resource/sound/falcon.wav");
            Vesk_loadWAV("damage", "resource/sound/damage.wav");
            Vesk_loadWAV("destroy1", "resource/sound/destroy1.wav");
        }
        createPools();
        Level::init();
        Vesk_seedRandom(7);
    }
    void TearDown() override { restorePlatform(); }

    // One input snapshot with exactly these keys down: a key that was up in
    // the previous snapshot reads as pressed.
    static void input(std::initializer_list<int> keysDown) { sampleWithKeys(keysDown); }
};
