// Draws resource/vesk.bmp, the window icon: the ship's chevron with its
// exhaust, facing the '#' mirror mark it lays, inside a moss-green frame.

#include <cstdio>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "media_io.h"

namespace {

constexpr int SIZE = 32;

// One letter per pixel, top row first; the letters are keys of PALETTE.
constexpr std::string_view ART = R"ICON(
-FFFFFFFFFFFFFFFFFFFFFFFFFFFFFF-
F..............................F
F..............................F
FKKKKKKK.......................F
FKWWWWWKK......................F
FKKWWWWWKK.....................F
F.KKWWWWWKKK...................F
F..KKKWWWWWKK..................F
F....KKWWWWWKK.................F
F.....KKWWWWWKK................F
F......KKWWWWWKK......KKKKKKK..F
F.......KKWWWWWKKK....KGGKGGK..F
F........KKKWWWWWKK..KKGGKGGKK.F
F..........KKWWWWWKK.KGGGGGGGK.F
F.......OOYYYKWWWWWKKKGGGGGGGK.F
F.....OOOYYYYKKWWWWWKKKGGKGGKK.F
F.....OOOYYYYKKCCCCCKKKGGKGGKK.F
F.......OOYYYKCCCCCKKKGGGGGGGK.F
F..........KKCCCCCKK.KGGGGGGGK.F
F........KKKCCCCCKK..KKGGKGGKK.F
F.......KKCCCCCKKK....KGGKGGK..F
F......KKCCCCCKK......KKKKKKK..F
F.....KKCCCCCKK................F
F....KKCCCCCKK.................F
F..KKKCCCCCKK..................F
F.KKCCCCCKKK...................F
FKKCCCCCKK.....................F
FKCCCCCKK......................F
FKKKKKKK.......................F
F..............................F
F..............................F
-FFFFFFFFFFFFFFFFFFFFFFFFFFFFFF-
)ICON";

const std::map<char, media::Rgb> PALETTE = {
    {'.', {14, 22, 40}},     // night sky
    {'-', {8, 12, 22}},      // rounded-off corners
    {'F', {70, 120, 52}},    // moss frame
    {'K', {4, 6, 12}},       // outline, so the ship holds on light title bars too
    {'W', {250, 250, 250}},  // the ship's lit upper wing
    {'C', {120, 200, 235}},  // its shaded lower wing
    {'Y', {255, 226, 90}},   // exhaust near the hull
    {'O', {240, 120, 40}},   // exhaust tail
    {'G', {150, 235, 80}},   // the mirror mark
};

media::Picture parseArt(std::string_view art) {
    media::Picture picture(SIZE, SIZE, {});
    std::istringstream in{std::string(art)};
    int y = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        if (y >= SIZE || int(line.size()) != SIZE)
            throw std::runtime_error("icon rows must be 32 letters, 32 rows: " + line);
        for (int x = 0; x < SIZE; ++x) {
            const auto colour = PALETTE.find(line[size_t(x)]);
            if (colour == PALETTE.end())
                throw std::runtime_error("unknown icon letter in " + line);
            picture.at(x, y) = colour->second;
        }
        ++y;
    }
    if (y != SIZE) throw std::runtime_error("icon needs 32 rows");
    return picture;
}

}  // namespace

int main(int argc, char** argv) try {
    const auto dir = media::outputDir(argc, argv, "vesk.bmp");
    media::writeBmp(dir / "vesk.bmp", parseArt(ART));
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "icon_maker: %s\n", e.what());
    return 1;
}
