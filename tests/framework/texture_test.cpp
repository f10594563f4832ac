/*
 * Checks how a BMP becomes a texture with a transparent mask colour, and how failures are
 * reported. The colour cases write a small BMP, install it as the font through FontStandIn, draw
 * one glyph and read window pixels back. The last case works on the shared texture table directly.
 */
#include "framework/window/texture.h"

#include <gtest/gtest.h>

#include <memory>

#include "framework/draw.h"
#include "framework/error.h"
#include "framework/frame.h"
#include "tests/support/bmp_fixture.h"
#include "tests/support/font_stand_in.h"
#include "tests/support/pixels.h"
#include "tests/support/window_environment.h"

namespace {

TEST(TextureTest, PureGreenBecomesTransparentAndNearGreenStaysOpaque) {
    // Left half pure green, right half one step off green.
    BmpImage image(128, 48);
    // Columns 0 to 3 get green 255 and the other 124 get 254, so the edge falls in the middle of
    // the first 8-pixel glyph cell.
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 128; ++x) image.set(x, y, 0, x < 4 ? 255 : 254, 0);
    }
    image.save(testDirectoryFile("mask.bmp"));

    FontStandIn font(testDirectoryFile("mask.bmp"), 0, 255, 0);
    EXPECT_EQ(fontTexture->getWidth(), 128) << "the BMP's own size, not the rescaled one";
    EXPECT_EQ(fontTexture->getHeight(), 48);
    EXPECT_EQ(fontTexture->getFileName(), testDirectoryFile("mask.bmp"));
    EXPECT_EQ(fontTexture->getMask(), (std::array<uint8_t, 3>{0, 255, 0}));

    Vesk_clear();
    // A red box over the whole window lies behind the glyph, so transparent texels show as red.
    Vesk_drawBox(0, 0, 640, 480, 0, 0, 255, 0, 0, 255);
    Vesk_setBlendMode(BLEND_ALPHA);
    // Cell 0 holds columns 0-3 pure green and 4-7 near green; at scale 8 each
    // texel column is 8 pixels wide.
    Vesk_drawString("0", 320, 240, 8, 255, 255, 255, 255);
    FrameGrab frame;
    // The glyph is 8 x 8 = 64 pixels wide around x = 320, from 288 to 352. So x = 290 lies in
    // texel column 0 and x = 350 in column 7.
    EXPECT_EQ(frame.at(290, 240), (Rgb{255, 0, 0}));
    EXPECT_EQ(frame.at(350, 240), (Rgb{0, 254, 0}));
}

TEST(TextureTest, MaskBytesArePackedBlueFirst) {
    // The mask (10, 20, 30) matches the pixel with red 30, green 20, blue 10.
    BmpImage image(8, 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) image.set(x, y, x < 4 ? 30 : 10, 20, x < 4 ? 10 : 30);
    }
    image.save(testDirectoryFile("packed.bmp"));
    FontStandIn font(testDirectoryFile("packed.bmp"), 10, 20, 30);
    Vesk_clear();
    Vesk_setBlendMode(BLEND_ALPHA);
    Vesk_drawString("0", 320, 240, 8, 255, 255, 255, 255);
    FrameGrab frame;
    // Column (300 - 288) / 8 = 1 is masked and shows the cleared black; x = 340 falls in column 6,
    // which keeps its colour.
    EXPECT_EQ(frame.at(300, 240), (Rgb{0, 0, 0}));
    EXPECT_EQ(frame.at(340, 240), (Rgb{10, 20, 30}));
}

TEST(TextureTest, FailuresNameTheFileOrKey) {
    try {
        Texture missing("resource/none.bmp", 0, 255, 0);
        FAIL() << "a missing file made a texture";
    } catch (const VeskError& error) {
        EXPECT_STREQ(error.what(), "Vesk_Texture::loadBmp : not found file: resource/none.bmp");
    }
    EXPECT_NO_THROW(Vesk_disposeTexture(""));
    try {
        Vesk_disposeTexture("absent");
        FAIL() << "disposing an absent key passed";
    } catch (const VeskError& error) {
        EXPECT_STREQ(error.what(), "Vesk_disposeTexture: Has exist key: absent");
    }
    Vesk_textureTable()["one"] = std::make_unique<Texture>("resource/font/font.bmp", 0, 255, 0);
    Vesk_textureTable()["two"] = std::make_unique<Texture>("resource/font/font.bmp", 0, 255, 0);
    Vesk_disposeTexture("one");
    // A count of 1 holds only if the table was empty before the two insertions.
    EXPECT_EQ(Vesk_textureTable().size(), 1u);
    Vesk_disposeTexture("");
    EXPECT_TRUE(Vesk_textureTable().empty());
}

}  // namespace
