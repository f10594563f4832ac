/*
 * Reduces a recorded run to the one game worth racing, then follows the player's games against it.
 * Race::survey replays the run through the verifier while a Survey observer collects splits and
 * ghost frames game by game, and the chosen game becomes a Race's `against`. From then on
 * afterLogic must see the frames in order: it feeds the timer, turns newly reached splits into
 * gains and picks the ghost frame for the current play time. The accessors only read what the last
 * afterLogic left.
 */
#include "game/race.h"

#include <cstdio>
#include <cstdlib>

#include "framework/error.h"
#include "framework/input.h"
#include "framework/sound.h"
#include "game/play_time.h"
#include "game/pools.h"
#include "game/scene_main.h"
#include "game/verifier.h"

namespace {

// What the survey keeps of each game of the compared run: its splits (the
// timer's) and its ghost.
class Survey : public FrameObserver {
public:
    void afterLogic(uint32_t frame, const SceneMain& scene,
                    const std::optional<GameOutcome>& ended) override {
        timer.afterLogic(frame, scene, ended);
        if (scene.state == SceneMain::PLAY) {
            // One entry is stored per play frame, even with the ship dead or no shot out, because
            // Race::afterLogic uses the play time as an index into this list.
            GhostFrame ghost;
            ghost.shipX = scene.player.x;
            ghost.shipY = scene.player.y;
            ghost.shipAlive = scene.player.alive;
            for (const Shot& shot : shots->getArray()) {
                if (shot.alive && Shot::showsAt(shot.life)) {
                    ghost.shotX = shot.x;
                    ghost.shotY = shot.y;
                    ghost.shotShown = true;
                }
            }
            ghosts.back().push_back(ghost);
        }
        // Opens the next game's list after the ending frame, so ghosts[i] belongs to the same game
        // as outcome i. The last list is that of a game that has not ended, and may be empty.
        if (ended) ghosts.emplace_back();
    }

    SplitTimer timer;
    std::vector<std::vector<GhostFrame>> ghosts = std::vector<std::vector<GhostFrame>>(1);
};

}  // namespace

RacedGame Race::survey(const ReplayScript& run, const std::string& file,
                       const std::string& origin) {
    const std::string refused = origin + ": " + file + ": ";
    if (run.practiceFrom) {
        throw VeskError(refused + "practice from frame " + std::to_string(*run.practiceFrom) +
                        ", taken over from a watched run: its times are not one run's");
    }
    Survey survey;
    // The verifier silences sound for its process; the race is heard.
    const bool silent = Vesk_isSoundSilent();
    const RunReport report = Verifier().play(run, nullptr, &survey);
    // Sound and input are put back before the checks below, which may throw, so a refused run
    // leaves them restored too.
    Vesk_setSoundSilent(silent);
    // Its input goes back to the platform, as at load.
    Vesk_stopReplay();
    Vesk_resetInput();
    if (report.mismatch) {
        throw VeskError(refused +
                        "the run does not match the game: " + report.mismatch->describe());
    }
    std::optional<size_t> raced;
    for (size_t game = 0; game < report.outcomes.size(); ++game) {
        const GameOutcome& outcome = report.outcomes[game];
        // The strict comparison keeps the earlier game on a tie: clears of 5000, 4800 and 4800
        // frames pick the second.
        if (outcome.result == "GAME CLEAR" &&
            (!raced || outcome.playTime < report.outcomes[*raced].playTime)) {
            raced = game;
        }
    }
    // Without a clear, takes the first game that has a play frame; the test of `raced` both skips
    // this loop after a clear and ends it at the first find.
    for (size_t game = 0; !raced && game < report.outcomes.size(); ++game) {
        if (!survey.ghosts[game].empty()) raced = game;
    }
    if (!raced) throw VeskError(refused + "no game of the run left its title");
    // A run that names no seed is raced with seed 0.
    return {run.seed.value_or(0), survey.timer.games()[*raced], survey.ghosts[*raced]};
}

Race::Race(RacedGame compared) : against(std::move(compared)) {
    // Room for many games' splits, so that a frame allocates nothing.
    reached.reserve(Level::splits().size() * 16);
}

void Race::afterLogic(uint32_t frame, const SceneMain& scene,
                      const std::optional<GameOutcome>& ended) {
    // A viewer's seek plays its run again from frame 0.
    if (frame == 0) {
        timer.reset();
        reached.clear();
        seenInGame = 0;
        endedGame.reset();
    }
    timer.afterLogic(frame, scene, ended);
    lastFrame = frame;
    const auto& games = timer.games();
    // An end starts the timer's next game: the one that ended is before it.
    const size_t game = ended ? games.size() - 2 : games.size() - 1;
    // Takes only the splits not yet turned into gains, however many came in this frame.
    for (; seenInGame < games[game].size(); ++seenInGame) reach(games[game][seenInGame]);
    // Reset only after the loop above, so that splits reached in the ending frame still count for
    // the game that ended.
    if (ended) {
        endedGame = game;
        seenInGame = 0;
    }
    onEndScreen = GameOutcome::isEndScreen(scene.state);
    ghostNow = nullptr;
    const size_t played = static_cast<size_t>(scene.playTime);
    // A ghost of three entries shows at play times 0, 1 and 2; from 3 on there is none.
    if (scene.state == SceneMain::PLAY && played < against.ghost.size()) {
        ghostNow = &against.ghost[played];
    }
}

void Race::reach(const SplitTime& split) {
    SplitGain gain{split.split, split.frame, split.playTime, std::nullopt};
    if (const SplitTime* theirs = comparedSplit(split.split)) {
        // Both times are cut to milliseconds before subtracting, so the gain is the difference of
        // the times as displayed: 100 frames against 121 give 1666 - 2016 = -350.
        gain.gainMs =
            PlayTime::of(split.playTime).totalMs() - PlayTime::of(theirs->playTime).totalMs();
    }
    reached.push_back(gain);
}

const SplitTime* Race::comparedSplit(int split) const {
    for (const SplitTime& theirs : against.splits) {
        if (theirs.split == split) return &theirs;
    }
    return nullptr;
}

const SplitGain* Race::splitShown() const {
    // A split reached in frame 1000 shows through frame 1119. A newer split replaces it at once,
    // since only the last one is looked at.
    if (reached.empty() || lastFrame >= reached.back().frame + SPLIT_SHOWN_FRAMES) return nullptr;
    return &reached.back();
}

const std::vector<SplitTime>* Race::endTable() const {
    // endedGame stays set while the next game is played, so the end screen test is what hides the
    // old table.
    if (!onEndScreen || !endedGame) return nullptr;
    return &timer.games()[*endedGame];
}

std::string Race::gainText(int ms) {
    // The sign is written separately because -350 / 1000 is 0 and would lose its minus. Seconds
    // are not split into minutes: 75000 reads "+75:000".
    const int magnitude = std::abs(ms);
    char text[24];
    std::snprintf(text, sizeof text, "%s%d:%03d",
                  ms < 0   ? "-"
                  : ms > 0 ? "+"
                           : "",
                  magnitude / 1000, magnitude % 1000);
    return text;
}
