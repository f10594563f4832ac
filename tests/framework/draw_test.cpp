#include "framework/draw.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "framework/frame.h"
#include "framework/random.h"
#include "framework/window/texture.h"
#include "tests/support/bmp_fixture.h"
#include "tests/support/font_stand_in.h"
#include "tests/support/pixels.h"
#include "tests/support/window_environment.h"

namespace {

constexpr Rgb BLACK{0, 0, 0};

// Each cell of the fixture font is one solid colour that names its index, so
// a test can tell which cell a glyph was drawn from and exactly where.
Rgb cellColour(int index) {
    // The steps keep each channel within a byte and no two cells alike: cell 0 is (40, 100, 200),
    // and cell 95, the last that fits the image, is (230, 195, 105). No cell is black, so inked
    // pixels stand out from the background.
    return Rgb{static_cast<uint8_t>(40 + 2 * index), static_cast<uint8_t>(100 + index),
               static_cast<uint8_t>(200 - index)};
}

class DrawTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        BmpImage font(128, 48);
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 128; ++x) {
                int index = (y / 8) * 16 + x / 8;
                Rgb c = index < GLYPH_COUNT ? cellColour(index) : Rgb{0, 255, 0};
                font.set(x, y, c.r, c.g, c.b);
            }
        }
        font.save(testDirectoryFile("cells.bmp"));
        standIn = std::make_unique<FontStandIn>(testDirectoryFile("cells.bmp"), 0, 255, 0);
    }
    static void TearDownTestSuite() { standIn.reset(); }
    void SetUp() override {
        Vesk_clear();
        Vesk_setBlendMode(BLEND_ALPHA);
    }

    static std::unique_ptr<FontStandIn> standIn;
};

std::unique_ptr<FontStandIn> DrawTest::standIn;

TEST_F(DrawTest, GlyphIsOneQuadCentredOnThePoint) {
    // An 8-pixel cell at scale 2 is 16 pixels wide, so around 100 it covers 92 to 107.
    Vesk_drawString("A", 100, 100, 2, 255, 255, 255, 255);
    FrameGrab frame;
    int left, top, right, bottom;
    ASSERT_TRUE(frame.inkBox(BLACK, left, top, right, bottom));
    EXPECT_EQ(left, 92);
    EXPECT_EQ(top, 92);
    EXPECT_EQ(right, 107);
    EXPECT_EQ(bottom, 107);
    EXPECT_EQ(frame.countNot(92, 92, 108, 108, BLACK), 16 * 16);
    EXPECT_EQ(frame.at(100, 100), cellColour(10));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(DrawTest, CharactersFindTheirCells) {
    struct Case {
        const char* text;
        int cell;
    };
    // Digits start at cell 0, capitals at 10 and small letters at 36, which puts 'z' at 61; the
    // signs here come after the letters.
    for (Case c : {Case{"\\", 87}, Case{"0", 0}, Case{"z", 61}, Case{"#", 67}, Case{">", 85}}) {
        Vesk_clear();
        Vesk_drawString(c.text, 320, 240, 4, 255, 255, 255, 255);
        EXPECT_EQ(FrameGrab().at(320, 240), cellColour(c.cell)) << c.text;
    }
}

TEST_F(DrawTest, SpaceAndUnknownCharactersAdvanceTheTruncatedWidth) {
    // "a b" at scale 1.3 centred on 300.6: 'a' covers [285.0, 295.4); the
    // space moves the pen by 10 (10.4 truncated), so 'b' starts at 305.4 and
    // pixel 305 (centre 305.5) is its first column.
    Vesk_drawString("a b", 300.6f, 200, 1.3f, 255, 255, 255, 255);
    Vesk_drawString("a~b", 300.6f, 260, 1.3f, 255, 255, 255, 255);
    FrameGrab frame;
    for (int y : {200, 260}) {
        EXPECT_EQ(frame.at(284, y), BLACK);
        EXPECT_EQ(frame.at(285, y), cellColour(36));
        EXPECT_EQ(frame.at(295, y), BLACK);
        EXPECT_EQ(frame.at(304, y), BLACK);
        // Had the space moved the pen by the full 10.4, 'b' would start at 305.8 and pixel 305
        // would stay black.
        EXPECT_EQ(frame.at(305, y), cellColour(37));
    }
}

TEST_F(DrawTest, BytesFrom128AreSkippedWithoutMovingThePen) {
    // Two bytes of one UTF-8 letter count for the centring but draw nothing.
    Vesk_drawString("A\xc3\xa9", 300, 200, 2, 255, 255, 255, 255);
    FrameGrab frame;
    int left, top, right, bottom;
    ASSERT_TRUE(frame.inkBox(BLACK, left, top, right, bottom));
    // All three bytes count as 48 pixels, so the text starts 24 left of 300; the one glyph drawn
    // is 16 wide.
    EXPECT_EQ(left, 300 - 24);
    EXPECT_EQ(right, 300 - 24 + 15);
}

TEST_F(DrawTest, EmptyStringDrawsNothing) {
    Vesk_drawString("", 320, 240, 2, 255, 255, 255, 255);
    FrameGrab frame;
    EXPECT_EQ(frame.countNot(0, 0, 640, 480, BLACK), 0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(DrawTest, DrawTextFormatsAndFpsFallsBackToTheBottomLeft) {
    Vesk_drawText(320, 100, 2, 255, 255, 255, 255, "%02d", 7);
    // The positions below need a frame rate of one digit. With two, the text would be 96 pixels
    // wide, ':' would span 5 to 21 and x = 5 would no longer show 'S'.
    Vesk_drawFps(-1, 0);
    FrameGrab frame;
    EXPECT_EQ(frame.at(312, 100), cellColour(0));
    EXPECT_EQ(frame.at(328, 100), cellColour(7));
    // "FPS:n" is 5 glyphs of 16 pixels centred on (5, 470): 'S' spans
    // x = -3 to 13 and ':' 13 to 29.
    EXPECT_EQ(frame.at(5, 470), cellColour(10 + 'S' - 'A'));
    EXPECT_EQ(frame.at(20, 470), cellColour(82));
    EXPECT_EQ(frame.at(20, 461), BLACK);
    // The top row is inked, though blended with the cell above: the mipmap
    // builder stretches the 48 rows of the font to 64.
    EXPECT_NE(frame.at(20, 462), BLACK);
}

TEST_F(DrawTest, BoxesFillOutlineAndTurnCounterClockwise) {
    Vesk_drawBox(100, 100, 40, 20, 0, 0, 255, 0, 0, 255);
    Vesk_drawBox(300, 100, 40, 20, 2, 0, 0, 255, 0, 255);
    FrameGrab frame;
    EXPECT_EQ(frame.countNot(100, 100, 140, 120, Rgb{255, 0, 0}), 0);
    // An outline may reach past the nominal edge, so its share is counted in an area 10 pixels
    // larger on each side. The count over the whole window then shows that neither box inked
    // anything elsewhere.
    EXPECT_EQ(frame.countNot(0, 0, 640, 480, BLACK),
              40 * 20 + frame.countNot(290, 90, 350, 130, BLACK));
    EXPECT_EQ(frame.at(320, 110), BLACK) << "an outline leaves the inside empty";
    EXPECT_NE(frame.at(300, 110), BLACK);

    // A long thin box turned by 45 degrees: counter-clockwise on screen puts
    // its right end up (smaller y).
    Vesk_clear();
    Vesk_drawBox(200, 200, 200, 10, 0, 45, 255, 255, 255, 255);
    FrameGrab turned;
    // The box turns about its own centre, (300, 205). A point 50 across and 50 up is about 71 away
    // from it, within the half length of 100.
    EXPECT_NE(turned.at(300 + 50, 205 - 50), BLACK);
    EXPECT_EQ(turned.at(300 + 50, 205 + 50), BLACK);

    Vesk_clear();
    Vesk_drawBox(200, 200, 200, 10, 0, 90, 255, 255, 255, 255);
    FrameGrab upright;
    int left, top, right, bottom;
    ASSERT_TRUE(upright.inkBox(BLACK, left, top, right, bottom));
    EXPECT_EQ(right - left + 1, 10);
    EXPECT_EQ(bottom - top + 1, 200);
}

TEST_F(DrawTest, ZeroSizedBoxFillsTheScreenFromItsCorner) {
    // One zero side is enough: the height of 10 is ignored as well, and the box reaches the right
    // and bottom edges of the window.
    Vesk_drawBox(100, 50, 0, 10, 0, 0, 255, 255, 255, 255);
    FrameGrab frame;
    EXPECT_EQ(frame.countNot(100, 50, 640, 480, Rgb{255, 255, 255}), 0);
    EXPECT_EQ(frame.at(99, 50), BLACK);
    EXPECT_EQ(frame.at(100, 49), BLACK);
    Vesk_clear();
    Vesk_drawBoxCentered(320, 240, 0, 5, 0, 0, 255, 255, 255, 255);
    EXPECT_NE(FrameGrab().at(639, 479), BLACK) << "top-left stays at (320, 235)";
}

TEST_F(DrawTest, LinesOfWidthBelowOneDrawNothing) {
    // y = 10.5 runs through the centres of pixel row 10, so at width 1 the line inks exactly that
    // row, 640 pixels.
    Vesk_drawLine(0, 10.5f, 640, 10.5f, 0, 255, 255, 255, 255);
    EXPECT_EQ(FrameGrab().countNot(0, 0, 640, 480, BLACK), 0);
    Vesk_drawLine(0, 10.5f, 640, 10.5f, 1, 255, 255, 255, 255);
    EXPECT_EQ(FrameGrab().countNot(0, 0, 640, 480, BLACK), 640);
}

TEST(BlendModeTest, EachModeSetsItsRowAndOthersChangeNothing) {
    struct Row {
        int mode;
        bool enabled;
        GLint source, destination;
    };
    // The order matters: BLEND_NONE has to follow BLEND_EXCLUSION, whose factors it is expected to
    // leave behind.
    const Row rows[] = {
        {BLEND_ALPHA, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {BLEND_ADD, true, GL_SRC_ALPHA, GL_ONE},
        {BLEND_MULTIPLY, true, GL_ZERO, GL_SRC_COLOR},
        {BLEND_INVERT, true, GL_ONE_MINUS_DST_COLOR, GL_ZERO},
        {BLEND_SCREEN, true, GL_ONE_MINUS_DST_COLOR, GL_ONE},
        {BLEND_EXCLUSION, true, GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_SRC_COLOR},
        // Mode 0 only disables blending: the factors of the row before stay.
        {BLEND_NONE, false, GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_SRC_COLOR},
    };
    auto expectState = [](const Row& row) {
        GLint source = 0, destination = 0;
        glGetIntegerv(GL_BLEND_SRC, &source);
        glGetIntegerv(GL_BLEND_DST, &destination);
        EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, row.enabled) << "mode " << row.mode;
        EXPECT_EQ(source, row.source) << "mode " << row.mode;
        EXPECT_EQ(destination, row.destination) << "mode " << row.mode;
    };
    for (const Row& row : rows) {
        Vesk_setBlendMode(row.mode);
        expectState(row);
        Vesk_setBlendMode(7);
        expectState(row);
        Vesk_setBlendMode(-1);
        expectState(row);
    }
    // The OpenGL state outlives the test, so alpha blending is put back for those that follow.
    Vesk_setBlendMode(BLEND_ALPHA);
}

TEST(NumericTest, RandomRangesAndDegrees) {
    // The upper end is exclusive, so (3, 3) is already empty; an empty or reversed range answers
    // -1.
    EXPECT_EQ(Vesk_randInt(3, 3), -1);
    EXPECT_EQ(Vesk_randInt(5, 2), -1);
    bool seen[3] = {};
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(Vesk_randInt(0, 1), 0);
        int value = Vesk_randInt(-1, 2);
        ASSERT_GE(value, -1);
        ASSERT_LE(value, 1);
        // Moves the values -1 to 1 to the indexes 0 to 2. The ASSERTs above end the test before a
        // stray value could index outside the array.
        seen[value + 1] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
    // The widest range: max - min does not fit an int, and must not wrap to
    // an empty range.
    int answeredMinusOne = 0;
    for (int i = 0; i < 8; ++i) {
        int full = Vesk_randInt(-2147483647 - 1, 2147483647);
        EXPECT_LT(full, 2147483647);
        answeredMinusOne += full == -1;
    }
    // -1 is also a legal draw from this range, so a single one proves nothing; eight out of eight
    // would mean the range was taken as empty.
    EXPECT_LT(answeredMinusOne, 8);

    Vesk_seedRandom(42);
    int first[4];
    for (int& v : first) v = Vesk_randInt(0, 1000000);
    Vesk_seedRandom(42);
    for (int v : first) EXPECT_EQ(Vesk_randInt(0, 1000000), v);

    EXPECT_NEAR(Vesk_sinDeg(90), 1.0, 1e-12);
    EXPECT_NEAR(Vesk_cosDeg(180), -1.0, 1e-12);
    EXPECT_NEAR(Vesk_cosDeg(60), 0.5, 1e-12);
    EXPECT_NEAR(Vesk_sinDeg(270), -1.0, 1e-12);
}

}  // namespace
