#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/replay.h"
#include "game/frame_observer.h"
#include "game/split_timer.h"

// The compared run's ship and mirror at one play frame, as they stood after
// its logic: what the ghost shows.
struct GhostFrame {
    float shipX = 0, shipY = 0;
    bool shipAlive = false;
    float shotX = 0, shotY = 0;
    bool shotShown = false;  // alive, and not in the dark half of a blink
    bool operator==(const GhostFrame&) const = default;
};

// The game of a compared run that a race is run against: its seed, its
// splits, and its ship and mirror in each frame of its play, by the play
// frames counted there (0 in the frame fire leaves the title).
struct RacedGame {
    uint32_t seed = 0;
    std::vector<SplitTime> splits;
    std::vector<GhostFrame> ghost;
};

// A split the racer reached, against the compared game's time there.
struct SplitGain {
    int split = 0;
    uint32_t frame = 0;
    int playTime = 0;
    std::optional<int> gainMs;  // the racer's time less the compared one's
};

// How long a split's gain is shown.
inline constexpr uint32_t SPLIT_SHOWN_FRAMES = 2 * 60;

// A race: the player's game followed frame by frame against a compared game,
// by play frames (the ghost at play frame N is the compared ship at its play
// frame N, whenever either left the title). It only reads the game's state:
// the race's own logic is a normal game's. Every game of the race is run
// against the same compared game. A run played again from frame 0 (a
// viewer's seek) starts the race again.
class Race : public FrameObserver {
public:
    // Plays the run in `file` with the core, as the verifier does, and keeps
    // its fastest clear or, without one, its first game played (a game with
    // no clear races as far as it went). A run that does not match its
    // checks, or practice, is refused with a VeskError beginning with
    // `origin` and the file, in the verifier's words; so is one that never
    // left its title. The core's state is left to the next start.
    static RacedGame survey(const ReplayScript& run, const std::string& file,
                            const std::string& origin);

    explicit Race(RacedGame compared);

    void afterLogic(uint32_t frame, const SceneMain& scene,
                    const std::optional<GameOutcome>& ended) override;

    // The compared ship at this play frame; nothing outside play and past
    // the compared game's last play frame.
    const GhostFrame* ghost() const { return ghostNow; }
    // The last split reached, for SPLIT_SHOWN_FRAMES from its frame.
    const SplitGain* splitShown() const;
    // While an end screen shows: the splits of the game that ended there.
    const std::vector<SplitTime>* endTable() const;
    const RacedGame& compared() const { return against; }
    // The frame last followed.
    uint32_t frame() const { return lastFrame; }
    // Every split reached so far, of every game, in order.
    const std::vector<SplitGain>& gains() const { return reached; }

    // A gain as it is shown: "-0:350" ahead, "+1:200" behind, "0:000" even.
    static std::string gainText(int ms);
    // The compared game's split `split`, when it reached it.
    const SplitTime* comparedSplit(int split) const;

private:
    void reach(const SplitTime& split);

    RacedGame against;
    SplitTimer timer;
    const GhostFrame* ghostNow = nullptr;
    std::vector<SplitGain> reached;
    size_t seenInGame = 0;
    std::optional<size_t> endedGame;
    bool onEndScreen = false;
    uint32_t lastFrame = 0;
};
