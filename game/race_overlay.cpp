/*
 * Draws the race on top of the game: the compared ship and shot dimmed, the gain at the last
 * split, and a table of splits on an end screen. start surveys the run given in the options and
 * yields an overlay only when there is one. The constructor prepares the split names, which the
 * drawing code looks up by split number. drawOver reads the state that the inherited afterLogic
 * left for the frame, so it has to come after it; it changes nothing in the race.
 */
#include "game/race_overlay.h"

#include <algorithm>
#include <cctype>

#include "framework/draw.h"
#include "game/game_run.h"
#include "game/grid.h"
#include "game/level.h"
#include "game/play_time.h"
#include "game/pools.h"
#include "game/scene_main.h"

namespace {

// Two columns of rows under a heading, at scale 1: the eleven splits fit
// above the timer.
constexpr int TABLE_ROWS = 6;
// Splits 0 to 5 go in the left column and 6 to 11 in the right. The timetable gives twelve, its
// ten waits, the boss and the clear; a thirteenth would index past this array.
constexpr int COLUMN_CENTRES[] = {160, 480};
// Padded to 34 characters, the width of a row in drawTable (7+1+9+1+9+1+6), so that each heading
// starts where its field does.
constexpr const char* TABLE_HEADING = "SPLIT   YOU       RACED     GAIN  ";

struct Colour {
    uint8_t r, g, b;
};
constexpr Colour AHEAD{96, 255, 96};
constexpr Colour BEHIND{255, 112, 112};
constexpr Colour EVEN{255, 255, 255};

// As drawChar places a glyph.
bool sameCell(float x, float y, float otherX, float otherY) {
    return static_cast<int>(x) / CELL == static_cast<int>(otherX) / CELL &&
           laneOf(y) == laneOf(otherY);
}

Colour colourOf(const std::optional<int>& gainMs) {
    // A split without a compared time is white, the same as an even one.
    if (!gainMs || *gainMs == 0) return EVEN;
    return *gainMs < 0 ? AHEAD : BEHIND;
}

}  // namespace

std::unique_ptr<RaceOverlay> RaceOverlay::start(const RunOptions& options) {
    // Null means no race was asked for, so the caller has to test the result. A run that survey
    // refuses throws from here instead.
    if (!options.race) return nullptr;
    return std::make_unique<RaceOverlay>(
        Race::survey(*options.race, options.raceFile, RACE_VARIABLE));
}

RaceOverlay::RaceOverlay(RacedGame compared) : Race(std::move(compared)) {
    for (const StageSplit& split : Level::splits()) {
        std::string name = split.name;
        // The parameter is unsigned char because toupper is undefined for a negative char.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        // The position in `names` serves as the split number, so the order of Level::splits() must
        // be kept.
        names.push_back(name);
    }
}

void RaceOverlay::drawOver() const {
    // GHOST_ALPHA needs alpha blending to dim anything, and a particle's draw may have left
    // additive blending selected.
    Vesk_setBlendMode(BLEND_ALPHA);
    if (const GhostFrame* g = ghost()) {
        // Over the game's own glyph a ghost would only dull its shade.
        const Player& ship = scene->player;
        // With the racer's ship dead there is no glyph to cover, so the ghost is drawn even in the
        // same cell.
        if (g->shipAlive && !(ship.alive && sameCell(ship.x, ship.y, g->shipX, g->shipY))) {
            drawChar(">", g->shipX, g->shipY, GHOST_ALPHA);
        }
        // The first member is the whole pool, as SHOT_CAPACITY is 1; its fields count only while
        // `alive` is set.
        const Shot& shot = shots->getArray()[0];
        const bool shotShown = shot.alive && Shot::showsAt(shot.life);
        if (g->shotShown && !(shotShown && sameCell(shot.x, shot.y, g->shotX, g->shotY))) {
            drawChar("#", g->shotX, g->shotY, GHOST_ALPHA);
        }
    }
    if (const SplitGain* split = splitShown()) drawSplit(*split);
    const std::vector<SplitTime>* splits = endTable();
    if (splits && tableShown) drawTable(*splits);
}

// "WAVE 2 +1:000" in the colour of the gain; a split the compared game never
// reached shows the racer's time.
void RaceOverlay::drawSplit(const SplitGain& split) const {
    const Colour colour = colourOf(split.gainMs);
    // The text is copied into a string here because the array behind data() is a temporary that
    // ends with this statement.
    const std::string shown =
        split.gainMs ? gainText(*split.gainMs) : PlayTime::of(split.playTime).text().data();
    Vesk_drawText(320, RACE_SPLIT_Y, 2.0f, colour.r, colour.g, colour.b, 255, "%s %s",
                  names[split.split].c_str(), shown.c_str());
}

// Every split of the stage, reached or not: the racer's time, the compared
// game's and the gain, "--:--:---" where one did not reach it.
void RaceOverlay::drawTable(const std::vector<SplitTime>& splits) const {
    for (int column = 0; column < 2; ++column) {
        Vesk_drawText(COLUMN_CENTRES[column], RACE_TABLE_TOP, 1.0f, 255, 255, 255, 255, "%s",
                      TABLE_HEADING);
    }
    // Goes through the names rather than the splits reached, so that a split missed by both games
    // still gets its row.
    for (size_t index = 0; index < names.size(); ++index) {
        const int split = static_cast<int>(index);
        const SplitTime* mine = nullptr;
        for (const SplitTime& s : splits) {
            if (s.split == split) mine = &s;
        }
        const SplitTime* theirs = comparedSplit(split);
        std::optional<int> gain;
        if (mine && theirs) {
            // Worked out as in Race::reach, so the table agrees with the gain shown when the split
            // was reached.
            gain =
                PlayTime::of(mine->playTime).totalMs() - PlayTime::of(theirs->playTime).totalMs();
        }
        const Colour colour = colourOf(gain);
        const std::string mineText =
            mine ? PlayTime::of(mine->playTime).text().data() : "--:--:---";
        const std::string theirText =
            theirs ? PlayTime::of(theirs->playTime).text().data() : "--:--:---";
        const int column = split / TABLE_ROWS;
        // Row 0 holds the heading, hence the 1: split 7 lands in the right column, row 2.
        const int row = split % TABLE_ROWS + 1;
        // The strings made by gainText last until the call returns, so their c_str() may be passed
        // directly.
        Vesk_drawText(COLUMN_CENTRES[column], RACE_TABLE_TOP + row * RACE_TABLE_PITCH, 1.0f,
                      colour.r, colour.g, colour.b, 255, "%-7s %s %s %6s", names[index].c_str(),
                      mineText.c_str(), theirText.c_str(), gain ? gainText(*gain).c_str() : "");
    }
}
