/*
 * Checks how Vesk_wait paces frames, counts the frame rate, raises quit requests and takes
 * screenshots, and how the error log, caption and cursor behave. The pacing tests run on a fake
 * platform whose clock moves when a test sets it or a wait sleeps, so times can be compared
 * exactly. Pacing state and a raised quit request outlast a single wait, which is why the fixture
 * resets them before and after each test. The caption and cursor tests put back what they change.
 */
#include "framework/window/window.h"
#include "framework/frame.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "framework/draw.h"
#include "framework/error.h"
#include "framework/input.h"
#include "tests/support/bmp_fixture.h"
#include "tests/support/fake_platform.h"
#include "tests/support/pixels.h"
#include "tests/support/window_environment.h"

namespace {

// A file that cannot be opened reads as an empty string, so a test sees it as wrong content.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

class PacingTest : public ::testing::Test {
protected:
    void SetUp() override {
        installFakePlatform();
        Vesk_resetPacing();
    }
    void TearDown() override {
        restorePlatform();
        Vesk_resetPacing();
    }
    // Sleeps taken by one wait.
    size_t waitAndCountSleeps(int frameMs) {
        // The delays of earlier waits are dropped first, so the count covers this wait alone.
        fakePlatform().delays.clear();
        Vesk_wait(frameMs);
        return fakePlatform().delays.size();
    }
};

TEST_F(PacingTest, FirstWaitWaitsAFullFrameInOneMillisecondSleeps) {
    fakePlatform().ticks = 5000;
    EXPECT_EQ(waitAndCountSleeps(16), 16u);
    EXPECT_EQ(fakePlatform().ticks, 5016u);
    for (uint32_t delay : fakePlatform().delays) EXPECT_EQ(delay, 1u);
}

TEST_F(PacingTest, SlowFrameIsNotMadeUp) {
    fakePlatform().ticks = 5000;
    waitAndCountSleeps(16);
    fakePlatform().ticks += 40;  // drawing took 40 ms
    // The first wait ended at 5016 and the drawing at 5056, past the due time of 5032, so there is
    // no sleep. The next frame is due at 5056 + 16 = 5072, which from 5059 leaves 13.
    EXPECT_EQ(waitAndCountSleeps(16), 0u);
    fakePlatform().ticks += 3;
    EXPECT_EQ(waitAndCountSleeps(16), 13u) << "the next 16 ms count from the end of the late wait";
}

TEST_F(PacingTest, RemainingTimeAbove9999CountsAsLate) {
    fakePlatform().ticks = 5000;
    waitAndCountSleeps(16);
    // No time has passed since the wait before, so the full 10000 remains and is skipped; 9999 is
    // the longest remainder still slept through.
    EXPECT_EQ(waitAndCountSleeps(10000), 0u);
    EXPECT_EQ(waitAndCountSleeps(9999), 9999u);
}

TEST_F(PacingTest, FrameRateChangesOnWholeSecondCrossings) {
    fakePlatform().ticks = 100;
    // Frames end at 116, 132, ...; the 57th ends at 1012, the first past
    // 1000, the 119th at 2004.
    for (int frame = 1; frame <= 130; ++frame) {
        Vesk_wait(16);
        // The rate is the number of frames that ended since the last crossing: 57 at 1012, then
        // 119 - 57 = 62 at 2004. Until the first crossing it is 0.
        int expected = frame < 57 ? 0 : frame < 119 ? 57 : 62;
        ASSERT_EQ(Vesk_getFps(), expected) << "frame " << frame << " at " << fakePlatform().ticks;
    }
}

TEST_F(PacingTest, CloseEventAndEscapeRaiseTheQuitRequest) {
    fakePlatform().ticks = 5000;
    fakePlatform().quitEvent = true;
    try {
        Vesk_wait(16);
        FAIL() << "no quit request";
    } catch (const VeskError& error) {
        EXPECT_STREQ(error.what(), "dVesk system quit.");
    }

    Vesk_resetPacing();
    fakePlatform().keys[VeskKey::SDLK_ESCAPE] = 1;
    EXPECT_THROW(Vesk_wait(16), VeskError);
    fakePlatform().keys[VeskKey::SDLK_ESCAPE] = 0;
    // The request stands: every later wait raises it again.
    EXPECT_THROW(Vesk_wait(16), VeskError);
}

TEST_F(PacingTest, ScreenshotIsTheDrawnFrameRowForRowOncePerPress) {
    const std::string shot = testDirectoryFile("veskshot.bmp");
    std::filesystem::remove(shot);
    fakePlatform().ticks = 5000;

    // An asymmetric picture, so that a flipped or shifted image cannot pass.
    Vesk_clear();
    Vesk_setBlendMode(BLEND_ALPHA);
    Vesk_drawBox(10, 20, 200, 30, 0, 0, 255, 0, 0, 255);
    Vesk_drawBox(400, 300, 50, 150, 0, 0, 0, 0, 255, 255);
    Vesk_drawString("SHOT", 320, 240, 3, 255, 255, 255, 255);
    // Grabbed before the flip, because the content of the back buffer is not defined after it. The
    // screenshot itself is taken inside Vesk_wait, after the flip.
    FrameGrab drawn;
    Vesk_flip();
    fakePlatform().keys[VeskKey::SDLK_F12] = 1;
    Vesk_wait(16);

    BmpImage saved = loadBmp24(shot);
    ASSERT_EQ(saved.width, 640);
    ASSERT_EQ(saved.height, 480);
    // Differences are counted rather than expected pixel by pixel, so a wrong image gives one
    // failure and not up to 307200.
    int differing = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const uint8_t* p = &saved.rgb[(y * 640 + x) * 3];
            differing += !(Rgb{p[0], p[1], p[2]} == drawn.at(x, y));
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(drawn.at(10, 20), (Rgb{255, 0, 0}));

    // Held F12 does not shoot again; a new press replaces the file.
    std::filesystem::remove(shot);
    Vesk_wait(16);
    EXPECT_FALSE(std::filesystem::exists(shot));
    // A wait has to see the key released before the next press counts as new.
    fakePlatform().keys[VeskKey::SDLK_F12] = 0;
    Vesk_wait(16);
    Vesk_clear();
    Vesk_drawBox(0, 0, 640, 480, 0, 0, 0, 255, 0, 255);
    Vesk_flip();
    fakePlatform().keys[VeskKey::SDLK_F12] = 1;
    Vesk_wait(16);
    BmpImage later = loadBmp24(shot);
    EXPECT_EQ(later.rgb[0], 0);
    EXPECT_EQ(later.rgb[1], 255);
}

TEST(FrameTest, LogErrorWritesTheMessageLineToStandardOutputAndRunLog) {
    // run.log was emptied by Vesk_init in this process.
    ::testing::internal::CaptureStdout();
    Vesk_logError(VeskError("Vesk_test: first"));
    Vesk_logError(std::runtime_error("second"));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Vesk_test: first\nsecond\n");
    // Compares the whole file, so this holds only while no earlier test in the process has logged
    // an error.
    EXPECT_EQ(readFile(testDirectoryFile("run.log")), "Vesk_test: first\nsecond\n");
}

TEST(FrameTest, SecondInitChangesNothingAndCaptionIsAFormat) {
    char* title = nullptr;
    Vesk_init("Other %d", 320, 200, true);
    SDL_WM_GetCaption(&title, nullptr);
    EXPECT_STREQ(title, "MossFalcon test");
    EXPECT_EQ(Vesk_getScreenWidth(), 640);

    Vesk_setCaption("100%% %s", "sure");
    // The string belongs to SDL and the old pointer may be gone once the caption changes, so it is
    // fetched again.
    SDL_WM_GetCaption(&title, nullptr);
    EXPECT_STREQ(title, "100% sure");
    Vesk_setCaption("MossFalcon test");
}

TEST(FrameTest, ToggleCursorFlipsTheCursorState) {
    int before = SDL_ShowCursor(SDL_QUERY);
    Vesk_toggleCursor();
    EXPECT_NE(SDL_ShowCursor(SDL_QUERY), before);
    Vesk_toggleCursor();
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), before);
}

}  // namespace
