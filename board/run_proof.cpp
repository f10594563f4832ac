/*
 * Decides whether a run file is accepted and what time it earns. Syntax, practice and length are
 * judged from the parsed file, before the costly step of playing it. The play must then agree with
 * the file's checks and contain a GAME CLEAR. The fastest clear supplies the time and the splits,
 * and its frame is where the identity stops reading input.
 */
#include "board/run_proof.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "board/board_key.h"
#include "framework/replay_format.h"
#include "game/game_outcome.h"
#include "game/split_timer.h"
#include "game/verifier.h"

namespace {

// The last frame a file speaks of: where a run without Escape ends.
uint32_t lastFrameOf(const ReplayScript& script) {
    // Takes the last entry as the latest, so both lists have to be in frame order. A check may lie
    // beyond the last input line.
    uint32_t last = script.frames.empty() ? 0 : script.frames.back().frame;
    if (!script.checks.empty()) last = std::max(last, script.checks.back().frame);
    return last;
}

std::string outcomesText(const std::vector<GameOutcome>& outcomes) {
    if (outcomes.empty()) return "no game";
    std::string text;
    for (const GameOutcome& outcome : outcomes) {
        if (!text.empty()) text += ", ";
        text += outcome.line();
    }
    return text;
}

}  // namespace

std::string RunProof::identity(const ReplayScript& script, uint32_t seed, uint32_t throughFrame) {
    std::string canonical = "seed " + std::to_string(seed) + "\n";
    InputSnapshot reading;  // what the logic reads before the first line: nothing held
    for (const ReplayFrame& line : script.frames) {
        // Input on the clear's own frame still counts; the break relies on lines in frame order.
        if (line.frame > throughFrame) break;
        // Only changes are hashed: Left at 10, Left at 20 and nothing at 30 hash like Left at 10
        // and nothing at 30. A first line with nothing held is dropped too.
        if (line.input == reading) continue;
        reading = line.input;
        canonical += Vesk_formatReplayLine(line.frame, line.input) + "\n";
    }
    return BoardKey::sha256(canonical);
}

std::variant<ProvenRun, RunRefusal> RunProof::of(std::string_view runFile,
                                                 const std::string& gameVersion) {
    ReplayScript script;
    try {
        script = Vesk_parseReplay(runFile, "run", "board");
    } catch (const ReplayLineError& error) {
        return RunRefusal{400, "the run file is not a replay: line " + std::to_string(error.line) +
                                   ": " + error.reason};
    }
    // Known from the file alone, so it is not played.
    if (script.practiceFrom) {
        const std::string from = std::to_string(*script.practiceFrom);
        return RunRefusal{
            422, "the run is practice: it was taken over from a watched run at frame " + from +
                     " and played by hand from there, so its time is not one run's"};
    }
    const uint32_t last = lastFrameOf(script);
    // A run whose last frame is exactly 72000 is still played.
    if (last > LONGEST_RUN) {
        return RunRefusal{422, "the run is longer than " + std::to_string(LONGEST_RUN) +
                                   " frames (20 minutes): it goes on to frame " +
                                   std::to_string(last)};
    }
    // A hand-written file without a seed plays as seed 0, as the verifier
    // plays it.
    const uint32_t seed = script.seed.value_or(0);
    // Written back so that the play, the identity and the stored seed share one value: a file
    // without a seed and one with seed 0 can be the same run.
    script.seed = seed;

    Verifier verifier;
    SplitTimer splits;
    const RunReport report = verifier.play(script, nullptr, &splits);
    if (report.mismatch) {
        return RunRefusal{422, "the run does not match the game: " + report.mismatch->describe()};
    }
    std::optional<GameOutcome> fastest;
    size_t fastestGame = 0;
    for (size_t game = 0; game < report.outcomes.size(); ++game) {
        const GameOutcome& outcome = report.outcomes[game];
        if (outcome.result != "GAME CLEAR") continue;
        // Strictly faster, so the earlier of two equal clears stays: 61000, 58000 and 58000 ms
        // pick game 1, counted from 0.
        if (!fastest || outcome.ms() < fastest->ms()) {
            fastest = outcome;
            fastestGame = game;
        }
    }
    if (!fastest) {
        return RunRefusal{422,
                          "the run holds no GAME CLEAR: it shows " + outcomesText(report.outcomes)};
    }
    ProvenRun proven;
    proven.identity = identity(script, seed, fastest->frame);
    proven.run = std::string(runFile);
    proven.seed = seed;
    proven.time = fastest->time();
    proven.ms = fastest->ms();
    proven.frames = fastest->frame;
    proven.gameVersion = gameVersion;
    proven.assisted = script.assisted.value_or("");
    // The index found among the outcomes is used for the splits, so both must list the games in
    // the same order; at() throws if the timer has fewer.
    proven.splits = SplitTimer::json(splits.games().at(fastestGame));
    return proven;
}
