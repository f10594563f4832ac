#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/race.h"
#include "game/run_options.h"

// A race as the window shows it, over the game's own picture and hiding
// nothing of it: the ghost, the compared ship and its mirror, dim in their
// cells (not drawn over the ship's or the mirror's own cell); a split's gain for
// two seconds in the grey between the timer and the band; and on an end
// screen the table of that game's splits with both times, above the timer.
class RaceOverlay final : public Race {
public:
    // The race MOSSFALCON_RACE asks for, surveyed before anything of the run
    // starts; nothing without one.
    static std::unique_ptr<RaceOverlay> start(const RunOptions& options);

    explicit RaceOverlay(RacedGame compared);
    void drawOver() const override;
    // The end screens' table, drawn or not (drawn unless told).
    void showTable(bool shown) { tableShown = shown; }

private:
    void drawSplit(const SplitGain& split) const;
    void drawTable(const std::vector<SplitTime>& splits) const;

    std::vector<std::string> names;  // the splits' names as drawn
    bool tableShown = true;
};

// Where the overlay draws: the split line's centre, the ghost's alpha, the
// table's rows.
inline constexpr int RACE_SPLIT_Y = 150;
inline constexpr uint8_t GHOST_ALPHA = 96;
inline constexpr int RACE_TABLE_TOP = 8;
inline constexpr int RACE_TABLE_PITCH = 11;
