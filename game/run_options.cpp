/*
 * Builds a run's options from environment variables, throwing a VeskError at the first value it
 * cannot accept. Seed and replay are read first, then the output files and switches, whose checks
 * depend on whether a replay was loaded. The race comes last, because it needs both the final seed
 * and the watch switch.
 */
#include "game/run_options.h"

#include <cstdlib>
#include <string>

#include "framework/error.h"

namespace {

// A race is always on the raced run's seed; a watched run keeps its own.
void readRace(RunOptions& options) {
    const char* race = std::getenv(RACE_VARIABLE);
    if (!race) return;
    // Unset means no race, but set and empty is an error.
    if (!*race) throw VeskError(std::string(RACE_VARIABLE) + ": empty file name");
    options.raceFile = race;
    options.race = Vesk_loadReplay(race, RACE_VARIABLE);
    // Leaves before the seed is touched, so a watched run keeps its own.
    if (options.watch) return;
    // A raced file without a seed counts as seed 0, so an explicit seed of 5 is then refused.
    const uint32_t seed = options.race->seed.value_or(0);
    if (options.seed && *options.seed != seed) {
        throw VeskError(std::string(RACE_VARIABLE) + ": " + race +
                        ": a race is played on its run's seed, " + std::to_string(seed) + ", not " +
                        std::to_string(*options.seed));
    }
    options.seed = seed;
}

}  // namespace

RunOptions readRunOptions() {
    RunOptions options;
    if (const char* seed = std::getenv(SEED_VARIABLE)) {
        options.seed = Vesk_parseSeed(seed, SEED_VARIABLE);
    }
    if (const char* input = std::getenv(INPUT_VARIABLE)) {
        options.replay = Vesk_loadReplay(input, INPUT_VARIABLE);
        // The variable wins over the file's own seed line.
        if (!options.seed) options.seed = options.replay->seed;
    }
    auto fileVariable = [](const char* name) {
        const char* value = std::getenv(name);
        if (value && !*value) throw VeskError(std::string(name) + ": empty file name");
        // An unset variable becomes an empty string, which stands for no file.
        return std::string(value ? value : "");
    };
    options.recordFile = fileVariable(RECORD_VARIABLE);
    options.traceFile = fileVariable(TRACE_VARIABLE);
    options.outcomesFile = fileVariable(OUTCOMES_VARIABLE);
    auto switchVariable = [](const char* name) {
        const char* value = std::getenv(name);
        if (!value) return false;
        const std::string text = value;
        if (text != "0" && text != "1") {
            throw VeskError(std::string(name) + ": must be 0 or 1, not '" + text + "'");
        }
        return text == "1";
    };
    // The switch is read first, so a bad value is an error even when there is no replay to apply
    // it to.
    options.unpaced = switchVariable(UNPACED_VARIABLE) && options.replay.has_value();
    options.watch = switchVariable(WATCH_VARIABLE);
    if (options.watch && !options.replay) {
        throw VeskError(std::string(WATCH_VARIABLE) +
                        ": there is no run to watch: " + INPUT_VARIABLE + " names none");
    }
    options.practiceFile = fileVariable(PRACTICE_VARIABLE);
    // A viewer plays frames again and out of order: only a take-over is a run.
    if (options.watch && !options.recordFile.empty()) {
        throw VeskError(std::string(RECORD_VARIABLE) + ": a watched run is not recorded; " +
                        PRACTICE_VARIABLE + " records a take-over");
    }
    readRace(options);
    return options;
}
