/*
 * Feeds made-up key, mouse and joystick states through a fake platform and checks what the input
 * queries answer. A test changes the fake first and then samples, since the queries answer from
 * the last sample and not from the device. Held looks at that sample alone, while pushed compares
 * it with the one before, so a press stops being new at the next sample. A joystick has to be
 * opened before its state is sampled.
 */
#include "framework/input.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/error.h"
#include "framework/platform.h"
#include "tests/support/fake_platform.h"

namespace {

class InputTest : public ::testing::Test {
protected:
    void SetUp() override { installFakePlatform(); }
    void TearDown() override { restorePlatform(); }

    // The fake has to describe the joystick before Vesk_openJoystick looks for it.
    void openJoystick(int buttons) {
        fakePlatform().joystickPresent = true;
        fakePlatform().buttonCount = buttons;
        Vesk_openJoystick();
    }
    // Axis 0 is left and right, axis 1 up and down; negative values mean left and up.
    void sampleStick(int16_t x, int16_t y) {
        fakePlatform().axes[0] = x;
        fakePlatform().axes[1] = y;
        Vesk_sampleInput();
    }
};

TEST_F(InputTest, HeldKeyIsPushedOnlyInTheFirstFrame) {
    // Frame by frame: is Z down in the snapshot, then what held/pushed answer.
    struct Frame {
        bool down, held, pushed;
    };
    // The last frame is a new press after a release, so it counts as pushed again.
    const Frame frames[] = {{false, false, false}, {true, true, true},    {true, true, false},
                            {true, true, false},   {false, false, false}, {true, true, true}};
    for (const Frame& frame : frames) {
        if (frame.down) {
            sampleWithKeys({VeskKey::SDLK_z});
        } else {
            sampleWithKeys({});
        }
        EXPECT_EQ(Vesk_isKeyHeld(VeskKey::SDLK_z), frame.held);
        EXPECT_EQ(Vesk_isKeyPushed(VeskKey::SDLK_z), frame.pushed);
    }
}

TEST_F(InputTest, OutOfRangeArgumentsAnswerFalse) {
    fakePlatform().keys[0] = 1;
    fakePlatform().keys[322] = 1;
    Vesk_sampleInput();
    // Keys run from 0 to 322: both ends answer, and the neighbours outside are refused.
    EXPECT_TRUE(Vesk_isKeyPushed(0));
    EXPECT_TRUE(Vesk_isKeyHeld(322));
    EXPECT_FALSE(Vesk_isKeyPushed(323));
    EXPECT_FALSE(Vesk_isKeyHeld(-1));
    EXPECT_FALSE(Vesk_isKeyHeld(100000));

    openJoystick(4);
    fakePlatform().buttons[3] = 1;
    // The fake reports button 4 as down, but a joystick with 4 buttons has numbers 0 to 3.
    fakePlatform().buttons[4] = 1;
    // The stick is held right and up, so the directions 4 and -1 are not false merely because it
    // rests.
    sampleStick(32767, -32768);
    EXPECT_TRUE(Vesk_isJoyButtonPushed(3));
    EXPECT_FALSE(Vesk_isJoyButtonPushed(4));
    EXPECT_FALSE(Vesk_isJoyButtonPushed(-1));
    EXPECT_TRUE(Vesk_isJoyDirHeld(JOY_UP));
    EXPECT_FALSE(Vesk_isJoyDirHeld(4));
    EXPECT_FALSE(Vesk_isJoyDirPushed(4));
    EXPECT_FALSE(Vesk_isJoyDirPushed(-1));
}

// The flags are the directions expected to be held at (x, y). Two can hold at once, one for each
// axis.
struct StickCase {
    int16_t x, y;
    bool up, down, right, left;
};

class StickThresholdTest : public InputTest, public ::testing::WithParamInterface<StickCase> {};

TEST_P(StickThresholdTest, OnlyValuesStrictlyBeyondTheThresholdCount) {
    const StickCase& c = GetParam();
    openJoystick(2);
    sampleStick(c.x, c.y);
    EXPECT_EQ(Vesk_isJoyDirHeld(JOY_UP), c.up);
    EXPECT_EQ(Vesk_isJoyDirHeld(JOY_DOWN), c.down);
    EXPECT_EQ(Vesk_isJoyDirHeld(JOY_RIGHT), c.right);
    EXPECT_EQ(Vesk_isJoyDirHeld(JOY_LEFT), c.left);
    // From a resting stick, every held direction is also pushed.
    EXPECT_EQ(Vesk_isJoyDirPushed(JOY_UP), c.up);
    EXPECT_EQ(Vesk_isJoyDirPushed(JOY_LEFT), c.left);
    // The same position again is still held but no longer new, so the pushed answers drop to
    // false.
    sampleStick(c.x, c.y);
    EXPECT_FALSE(Vesk_isJoyDirPushed(JOY_UP));
    EXPECT_FALSE(Vesk_isJoyDirPushed(JOY_DOWN));
    EXPECT_FALSE(Vesk_isJoyDirPushed(JOY_RIGHT));
    EXPECT_FALSE(Vesk_isJoyDirPushed(JOY_LEFT));
}

INSTANTIATE_TEST_SUITE_P(Axes, StickThresholdTest,
                         ::testing::Values(StickCase{0, -26214, false, false, false, false},
                                           StickCase{0, -26215, true, false, false, false},
                                           StickCase{0, 26214, false, false, false, false},
                                           StickCase{0, 26215, false, true, false, false},
                                           StickCase{26215, 0, false, false, true, false},
                                           StickCase{-26214, 0, false, false, false, false},
                                           StickCase{-32768, 32767, false, true, false, true}),
                         [](const ::testing::TestParamInfo<StickCase>& info) {
                             // Test names may contain letters, digits and underscores, so a minus
                             // sign is spelled out: (0, -26215) becomes x0_yminus26215. The int
                             // parameter leaves room to negate -32768, which int16_t could not
                             // hold.
                             auto name = [](int v) {
                                 return (v < 0 ? "minus" : "") + std::to_string(v < 0 ? -v : v);
                             };
                             return "x" + name(info.param.x) + "_y" + name(info.param.y);
                         });

TEST_F(InputTest, StickFromUpToDownInOneFrameIsPushedDown) {
    openJoystick(1);
    sampleStick(0, -32768);
    sampleStick(0, 32767);
    // Each direction is compared with its own state in the last sample, so the stick need not be
    // seen in the middle for the new one to count.
    EXPECT_TRUE(Vesk_isJoyDirPushed(JOY_DOWN));
    EXPECT_FALSE(Vesk_isJoyDirHeld(JOY_UP));
}

TEST_F(InputTest, MousePushedIsTheNewlyPressedButtons) {
    fakePlatform().mouseButtons = 0x01;
    Vesk_sampleInput();
    EXPECT_EQ(Vesk_getMousePushed(), 0x01);
    Vesk_sampleInput();
    EXPECT_EQ(Vesk_getMousePushed(), 0x00);
    fakePlatform().mouseButtons = 0x05;
    Vesk_sampleInput();
    // Going from 0x01 to 0x05 adds the bit 0x04; the button that was already down is left out.
    EXPECT_EQ(Vesk_getMousePushed(), 0x04);
}

TEST_F(InputTest, WithoutJoystickEveryJoystickQueryIsFalse) {
    Vesk_openJoystick();
    // Button and stick are set as if in use, so the false answers come from the joystick that is
    // absent.
    fakePlatform().buttons[0] = 1;
    sampleStick(-32768, -32768);
    EXPECT_FALSE(Vesk_isJoyButtonPushed(0));
    for (int direction = 0; direction < 4; ++direction) {
        EXPECT_FALSE(Vesk_isJoyDirHeld(direction));
        EXPECT_FALSE(Vesk_isJoyDirPushed(direction));
    }
}

TEST_F(InputTest, JoystickThatCannotBeOpenedRaisesThePlatformText) {
    fakePlatform().joystickPresent = true;
    fakePlatform().joystickOpenFails = true;
    try {
        Vesk_openJoystick();
        FAIL() << "a joystick that cannot be opened was taken";
    } catch (const VeskError& error) {
        EXPECT_STREQ(error.what(), Vesk_platformError());
    }
    EXPECT_FALSE(Vesk_isJoyButtonPushed(0));
}

}  // namespace
