// The committed resources, read back with the readers here: the shapes the
// game's loaders count on.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <tuple>

#include "framework/glyph_order.h"
#include "resource_readers.h"

namespace {

using namespace resources;

const std::filesystem::path RESOURCES = RESOURCE_DIR;
constexpr Rgb GREEN{0, 255, 0};
constexpr Rgb WHITE{255, 255, 255};
// The sheet has 16 by 6 cells, 96 in all; glyphs take 0 to 87 and the last 8 are spare.
constexpr int GLYPHS = 88;
// The letters allowed to put ink in the bottom row of their cell.
constexpr std::string_view DESCENDERS = "gjpqy";

Bmp font() { return parseBmp(readFile(RESOURCES / "font" / "font.bmp")); }

// A cell's pixels as a string of '#' and '.', for comparing and printing.
std::string cell(const Bmp& bmp, int index) {
    // Cells run left to right, then down: index 37 is column 5 of row 2, so its pixels start at
    // 40,16. The string has 64 characters, and row y begins at y * 8.
    std::string out;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            out += bmp.at(index % 16 * 8 + x, index / 16 * 8 + y) == WHITE ? '#' : '.';
    return out;
}

TEST(Font, IsA128By48UncompressedTrueColourBitmap) {
    const Bmp bmp = font();
    EXPECT_EQ(bmp.width, 128);
    EXPECT_EQ(bmp.height, 48);
    EXPECT_EQ(bmp.bitsPerPixel, 24);
    EXPECT_EQ(bmp.compression, 0u);
}

TEST(Font, HoldsOnlyWhiteInkOnTheExactGreenTheLoaderMasks) {
    const Bmp bmp = font();
    // parseBmp returns no pixels for another depth or compression; stopping here keeps the lookups
    // below inside the vector.
    ASSERT_EQ(bmp.pixels.size(), 128u * 48u);
    for (int y = 0; y < bmp.height; ++y)
        for (int x = 0; x < bmp.width; ++x) {
            const Rgb p = bmp.at(x, y);
            // An ASSERT stops at the first wrong pixel instead of reporting up to 6144 of them.
            ASSERT_TRUE(p == GREEN || p == WHITE) << "pixel " << x << "," << y;
        }
}

TEST(Font, EveryGlyphCellHasInkAndTheSpareCellsNone) {
    const Bmp bmp = font();
    ASSERT_EQ(bmp.pixels.size(), 128u * 48u);
    for (int i = 0; i < 96; ++i) {
        const bool inked = cell(bmp, i).find('#') != std::string::npos;
        // Checks both ways at once: a blank cell below 88 fails, and so does ink from 88 on.
        EXPECT_EQ(inked, i < GLYPHS) << "cell " << i;
    }
}

// Ink in a cell's last column or row would touch the next glyph when the
// game prints them side by side or line under line.
TEST(Font, GlyphsKeepTheirRightAndBottomMarginsBarDescenders) {
    const Bmp bmp = font();
    ASSERT_EQ(bmp.pixels.size(), 128u * 48u);
    for (int i = 0; i < GLYPHS; ++i) {
        const std::string c = cell(bmp, i);
        // Indexes 7, 15 and so on to 63 are the right-hand column, which descenders must leave
        // empty too.
        for (int y = 0; y < 8; ++y)
            EXPECT_EQ(c[size_t(y) * 8 + 7], '.') << "glyph '" << std::string_view(GLYPH_ORDER)[size_t(i)] << "'";
        if (DESCENDERS.find(std::string_view(GLYPH_ORDER)[size_t(i)]) == std::string_view::npos) {
            // Character 56 starts the eighth and last row.
            EXPECT_EQ(c.substr(56), "........") << "glyph '" << std::string_view(GLYPH_ORDER)[size_t(i)] << "'";
        }
    }
}

// Sprites are built from glyphs, so two identical cells would make, say,
// an enemy look like a digit.
TEST(Font, NoTwoGlyphsAreDrawnAlike) {
    const Bmp bmp = font();
    ASSERT_EQ(bmp.pixels.size(), 128u * 48u);
    // insert() reports false for a picture already in the set, so the later of two twins is the
    // one named.
    std::set<std::string> seen;
    for (int i = 0; i < GLYPHS; ++i)
        EXPECT_TRUE(seen.insert(cell(bmp, i)).second)
            << "glyph '" << std::string_view(GLYPH_ORDER)[size_t(i)] << "' repeats another";
}

TEST(Icon, IsA32By32TrueColourBitmapWithAPicture) {
    const Bmp bmp = parseBmp(readFile(RESOURCES / "vesk.bmp"));
    EXPECT_EQ(bmp.width, 32);
    EXPECT_EQ(bmp.height, 32);
    EXPECT_EQ(bmp.bitsPerPixel, 24);
    EXPECT_EQ(bmp.compression, 0u);
    // Tuples come with the ordering a set needs.
    const std::set<std::tuple<int, int, int>> colours = [&] {
        std::set<std::tuple<int, int, int>> s;
        for (const Rgb& p : bmp.pixels) s.insert({p.r, p.g, p.b});
        return s;
    }();
    EXPECT_GE(colours.size(), 4u) << "an icon of one or two colours is a placeholder";
}

// One sound effect and the range its length must fall in, both ends included. PrintTo makes a
// failure show the file's name rather than the struct's bytes.
struct EffectCase {
    const char* file;
    double minSeconds;
    double maxSeconds;
    friend void PrintTo(const EffectCase& c, std::ostream* os) { *os << c.file; }
};

class SoundEffect : public testing::TestWithParam<EffectCase> {};

TEST_P(SoundEffect, IsCdRate16BitPcmOfItsLengthAndBelowFullScale) {
    const Wav wav = parseWav(readFile(RESOURCES / "sound" / GetParam().file));
    EXPECT_EQ(wav.format, 1);
    EXPECT_EQ(wav.sampleRate, 44100);
    EXPECT_EQ(wav.bitsPerSample, 16);
    ASSERT_GE(wav.channels, 1);
    // parseWav leaves the samples empty for anything but 16-bit PCM, and the peak would then be a
    // meaningless 0.
    ASSERT_FALSE(wav.samples.empty());
    EXPECT_GE(wav.seconds(), GetParam().minSeconds);
    EXPECT_LE(wav.seconds(), GetParam().maxSeconds);
    // Normalised to about -1 dBFS: audible, never clipping.
    EXPECT_LT(wav.peak(), 32767 * 0.95);
    // Together the two limits admit peaks from 22937 to 31128.
    EXPECT_GT(wav.peak(), 32767 * 0.7);
}

INSTANTIATE_TEST_SUITE_P(Resources, SoundEffect,
                         testing::Values(EffectCase{"falcon.wav", 0.1, 0.2},
                                         EffectCase{"damage.wav", 0.6, 1.0},
                                         EffectCase{"destroy1.wav", 0.3, 0.5}),
                         [](const auto& info) {
                             // Test names may not contain a dot, so "damage.wav" becomes "damage".
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

class Music : public testing::TestWithParam<const char*> {};

TEST_P(Music, IsAnIntactOggVorbisStreamOfAtLeastThreeMinutes) {
    // The parser does the intactness check: it throws on a bad checksum, a lost page or a missing
    // end, which fails the test. What follows looks at rate, channels and length.
    const OggVorbis ogg = parseOggVorbis(readFile(RESOURCES / "sound" / GetParam()));
    EXPECT_EQ(ogg.sampleRate, 44100);
    EXPECT_GE(ogg.channels, 1);
    EXPECT_GE(ogg.seconds(), 180.0);
    EXPECT_LE(ogg.seconds(), 240.0);
}

// The first four characters drop the extension, whose dot a test name cannot hold.
INSTANTIATE_TEST_SUITE_P(Resources, Music, testing::Values("bgm1.ogg", "bgm2.ogg", "bgm3.ogg"),
                         [](const auto& info) { return std::string(info.param).substr(0, 4); });

// The repository carries the encoded music; a quality slip that doubles
// its size should be a deliberate choice.
TEST(Music, ThreeTracksTogetherStayUnderSixMegabytes) {
    // The limit is 6291456 bytes for the three together; file_size throws if a track is missing.
    uintmax_t total = 0;
    for (const char* track : {"bgm1.ogg", "bgm2.ogg", "bgm3.ogg"})
        total += std::filesystem::file_size(RESOURCES / "sound" / track);
    EXPECT_LT(total, 6u * 1024 * 1024);
}

}  // namespace
