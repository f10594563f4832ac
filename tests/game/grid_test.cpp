/*
 * Checks the cell grid and the press queries through their visible results. The drawing cases give
 * drawChar a free position and compare its ink, then the whole frame, with a glyph drawn straight
 * at the expected cell centre. The control tests run tables of device states: a row is written
 * into the fake platform, sampled once, and the answers are read. Rows depend on the ones before
 * them, because a press is a difference between two successive snapshots.
 */
#include "game/grid.h"

#include "framework/window/window.h"
#include "framework/input.h"
#include "game_fixture.h"
#include "tests/game/draw_helpers.h"

namespace {

struct CellCase {
    float x, y;
    // A centre of 0 is free to mark these cases because the leftmost real centre is 13, half a
    // 26-pixel cell.
    int centreX, centreY;  // 0, 0: nothing drawn
};

void PrintTo(const CellCase& c, std::ostream* os) { *os << "(" << c.x << ", " << c.y << ")"; }

class DrawCharTest : public GameTest, public ::testing::WithParamInterface<CellCase> {};

TEST_P(DrawCharTest, GlyphSnapsToTheCentreOfItsCellAndLane) {
    const CellCase c = GetParam();
    const Ink drawn = inkOf([&] { drawChar("#", c.x, c.y); });
    if (c.centreX == 0) {
        EXPECT_FALSE(drawn.any) << drawn.left << "," << drawn.top;
        return;
    }
    const Ink expected = inkOf([&] {
        Vesk_drawString("#", static_cast<float>(c.centreX), static_cast<float>(c.centreY), 3.0f,
                        255, 255, 255, 255);
    });
    const std::vector<uint8_t> expectedPixels = Vesk_readFrame();
    ASSERT_TRUE(expected.any);
    EXPECT_EQ(drawn, expected);
    // The reference was drawn after the first drawChar, so the glyph has to be drawn again before
    // the frame is read; otherwise the reference would be compared with itself.
    inkOf([&] { drawChar("#", c.x, c.y); });
    EXPECT_TRUE(Vesk_readFrame() == expectedPixels) << "white at scale 3, pixel for pixel";
}

// The column is x / 26 cut towards zero: 333.3 gives 12 and the centre 12 * 26 + 13 = 325, while
// -25.99 still gives column 0. A lane includes its lower edge, so y = 214 belongs to 201 and
// 214.01 to 227. The band runs from 188 to 292, and both ends are drawn.
INSTANTIATE_TEST_SUITE_P(
    Cells, DrawCharTest,
    ::testing::Values(CellCase{13, 188, 13, 201}, CellCase{13, 187.9f, 0, 0},
                      CellCase{13, 292.1f, 0, 0}, CellCase{13, 292, 13, 279},
                      CellCase{13, 214, 13, 201}, CellCase{13, 214.01f, 13, 227},
                      CellCase{13, 240, 13, 227}, CellCase{13, 240.5f, 13, 253},
                      CellCase{13, 266, 13, 253}, CellCase{13, 266.5f, 13, 279},
                      CellCase{25.9f, 227, 13, 227}, CellCase{26, 227, 39, 227},
                      CellCase{-5, 227, 13, 227}, CellCase{-25.99f, 227, 13, 227},
                      CellCase{639, 253, 637, 253}, CellCase{333.3f, 260, 325, 253}));

struct Answers {
    bool up, down, fire;
    bool operator==(const Answers&) const = default;
};

void PrintTo(const Answers& a, std::ostream* os) {
    *os << "{up " << a.up << ", down " << a.down << ", fire " << a.fire << "}";
}

Answers answers() { return {pressedUp(), pressedDown(), pressedFire()}; }

TEST_F(GameTest, ControlsAnswerOnlyInTheFrameOfAPress) {
    using namespace VeskKey;
    const std::vector<std::pair<std::vector<int>, Answers>> frames = {
        {{}, {false, false, false}},
        {{SDLK_z}, {false, false, true}},
        {{SDLK_z}, {false, false, false}},  // held
        {{SDLK_z, SDLK_SPACE}, {false, false, true}},
        {{SDLK_SPACE}, {false, false, false}},
        {{}, {false, false, false}},
        {{SDLK_z, SDLK_SPACE}, {false, false, true}},  // both at once: one answer
        {{}, {false, false, false}},
        {{SDLK_UP, SDLK_DOWN}, {true, true, false}},
        {{SDLK_UP, SDLK_DOWN}, {false, false, false}},
        {{SDLK_DOWN}, {false, false, false}},
        {{SDLK_UP}, {true, false, false}},
    };
    for (size_t i = 0; i < frames.size(); i++) {
        // A row lists the complete keyboard state, so keys left from the row before must be
        // cleared or they would count as held.
        std::fill(std::begin(fakePlatform().keys), std::end(fakePlatform().keys), 0);
        for (int key : frames[i].first) fakePlatform().keys[key] = 1;
        Vesk_sampleInput();
        EXPECT_EQ(answers(), frames[i].second) << "frame " << i;
    }
}

TEST_F(GameTest, ControlsReadTheStickTheFirstButtonAndTheLeftMouseButton) {
    FakePlatformState& platform = fakePlatform();
    platform.joystickPresent = true;
    platform.buttonCount = 4;
    Vesk_openJoystick();
    // A snapshot at rest gives the first step something to differ from, so that its stick
    // deflection counts as a press.
    input({});

    struct Step {
        int16_t stickY;
        uint8_t button0, button1, mouse;
        bool keyUp;
        Answers expected;
    };
    // The mouse value is a set of bits with the left button in bit 0: going from 2 to 3 adds it
    // and fires, going from 3 to 1 keeps it held and does not.
    const std::vector<Step> steps = {
        {-32000, 0, 0, 0, false, {true, false, false}},
        {-32000, 0, 0, 0, false, {false, false, false}},
        {-32000, 0, 0, 0, true, {true, false, false}},  // a key joins a held stick
        {0, 0, 0, 0, false, {false, false, false}},
        {-32000, 0, 0, 0, true, {true, false, false}},  // key and stick together: once
        {32000, 0, 0, 0, false, {false, true, false}},
        {0, 1, 0, 0, false, {false, false, true}},
        {0, 1, 0, 0, false, {false, false, false}},
        {0, 0, 1, 0, false, {false, false, false}},  // other buttons do not fire
        {0, 0, 0, 2, false, {false, false, false}},  // nor does the right mouse button
        {0, 0, 0, 3, false, {false, false, true}},
        {0, 0, 0, 1, false, {false, false, false}},
    };
    for (size_t i = 0; i < steps.size(); i++) {
        const Step& s = steps[i];
        platform.axes[1] = s.stickY;
        platform.buttons[0] = s.button0;
        platform.buttons[1] = s.button1;
        platform.mouseButtons = s.mouse;
        std::fill(std::begin(platform.keys), std::end(platform.keys), 0);
        platform.keys[VeskKey::SDLK_UP] = s.keyUp ? 1 : 0;
        Vesk_sampleInput();
        EXPECT_EQ(answers(), s.expected) << "step " << i;
    }
}

}  // namespace
