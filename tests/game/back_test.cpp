#include "game/back.h"

#include <vector>

#include "game_fixture.h"
#include "tests/game/draw_helpers.h"

namespace {

constexpr Rgb GREY{128, 128, 128};

TEST(BackTest, CoverOpensFromOneHundredTwentyToZeroInThirtyMovesAndStays) {
    Back back;
    std::vector<int> covers{back.cover};
    for (int i = 0; i < 32; i++) {
        back.move();
        covers.push_back(back.cover);
    }
    const std::vector<int> expected = {120, 108, 97, 87, 78, 70, 63, 56, 50, 45, 40,
                                       36,  32,  28, 25, 22, 19, 17, 15, 13, 11, 9,
                                       8,   7,   6,  5,  4,  3,  2,  1,  0,  0,  0};
    EXPECT_EQ(covers, expected);
    back.reset();
    EXPECT_EQ(back.cover, 120);
}

// The band's rows in column 13, the middle of a cell, where only the
// horizontal grid lines cross it.
struct Band {
    int top, bottom;
    bool operator==(const Band&) const = default;
};

void PrintTo(const Band& band, std::ostream* os) {
    *os << "rows " << band.top << " to " << band.bottom;
}

Band bandAfter(int moves) {
    Back back;
    for (int i = 0; i < moves; i++) back.move();
    Vesk_clear();
    back.draw();
    const FrameGrab grab;
    Band band{-1, -1};
    for (int y = 0; y < 480; y++) {
        const Rgb pixel = grab.at(13, y);
        EXPECT_TRUE(pixel == GREY || pixel == BLACK) << "row " << y;
        if (pixel == BLACK) {
            if (band.top < 0) band.top = y;
            band.bottom = y;
        }
    }
    return band;
}

TEST(BackDrawTest, BandIsTenSixtyAndOneHundredFourHigh) {
    EXPECT_EQ(bandAfter(0), (Band{-1, -1})) << "closed: plain grey";
    EXPECT_EQ(bandAfter(1), (Band{235, 244}));
    EXPECT_EQ(bandAfter(2), (Band{231, 248})) << "cover 97: 18 rows";
    EXPECT_EQ(bandAfter(8), (Band{210, 269}));
}

TEST(BackDrawTest, OpenBandRunsFromTheTopGridLineToRowTwoNinetyOne) {
    // Row 188 of the band lies under the top grid line; the band's lowest
    // row, 291, shows that it is 2 x 52 rows high around y = 240.
    EXPECT_EQ(bandAfter(30), (Band{189, 291}));
    const FrameGrab grab;
    for (int y = 188; y <= 291; y++) {
        const bool line = y == 188 || y == 214 || y == 240 || y == 266;
        EXPECT_EQ(grab.at(13, y), line ? GREY : BLACK) << "row " << y;
    }
    EXPECT_EQ(grab.countNot(0, 0, 640, 188, GREY), 0);
    EXPECT_EQ(grab.countNot(0, 292, 640, 480, GREY), 0);
    // The vertical lines cross the band once every 26 pixels (on which side
    // of the pixel edge a line lands is the rasteriser's choice).
    std::vector<int> lineColumns;
    for (int x = 0; x < 640; x++) {
        if (grab.at(x, 200) == GREY) lineColumns.push_back(x);
    }
    ASSERT_GE(lineColumns.size(), 24u);
    ASSERT_LE(lineColumns.size(), 25u);
    for (size_t i = 1; i < lineColumns.size(); i++) {
        EXPECT_EQ(lineColumns[i] - lineColumns[i - 1], 26);
    }
    EXPECT_LE(lineColumns.back(), 624);
}

}  // namespace
