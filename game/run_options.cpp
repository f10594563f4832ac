#include "game/run_options.h"

#include <cstdlib>

#include "framework/error.h"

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
        return std::string(value ? value : "");
    };
    options.recordFile = fileVariable(RECORD_VARIABLE);
    options.traceFile = fileVariable(TRACE_VARIABLE);
    options.outcomesFile = fileVariable(OUTCOMES_VARIABLE);
    if (const char* unpaced = std::getenv(UNPACED_VARIABLE)) {
        const std::string value = unpaced;
        if (value != "0" && value != "1") {
            throw VeskError(std::string(UNPACED_VARIABLE) + ": must be 0 or 1, not '" + value +
                            "'");
        }
        options.unpaced = value == "1" && options.replay.has_value();
    }
    return options;
}
