#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/frame_observer.h"
#include "game/level.h"

// A split a game reached: which one (its place in Level::splits()), the frame
// it fell in and the timer's play frames there.
struct SplitTime {
    int split = 0;
    uint32_t frame = 0;
    int playTime = 0;
    bool operator==(const SplitTime&) const = default;
};

// The splits of every game of a run, taken as the run is played: a game runs
// from the frame after the last one ended (the first: from frame 0) to its
// end screen's first frame. A game that ends before a split has none for it.
class SplitTimer : public FrameObserver {
public:
    SplitTimer();

    void afterLogic(uint32_t frame, const SceneMain& scene,
                    const std::optional<GameOutcome>& ended) override;
    // Forgets every game: a run played again from frame 0.
    void reset();

    // The games ended so far, then the game under way.
    const std::vector<std::vector<SplitTime>>& games() const { return played; }
    // The game under way (the last one, empty until it reaches a split).
    const std::vector<SplitTime>& current() const { return played.back(); }

    // The splits as `mossfalcon-verify --splits` prints them: a line each,
    // "wave 3  00:21:350  frame 1311", and one JSON array of objects
    // {"split", "time", "ms", "playTime", "frame"}.
    static std::string lines(const std::vector<SplitTime>& splits, const std::string& indent = "");
    static std::string json(const std::vector<SplitTime>& splits);

private:
    const std::vector<StageSplit>& table;
    std::vector<std::vector<SplitTime>> played;
    int lastClock = 0;
};
