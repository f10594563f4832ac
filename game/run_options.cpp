#include "game/run_options.h"

#include <cstdlib>

#include "framework/error.h"

RunOptions readRunOptions() {
    RunOptions options;
    if (const char* seed = std::getenv("MOSSFALCON_SEED")) options.seed = Vesk_parseSeed(seed);
    if (const char* input = std::getenv("MOSSFALCON_INPUT")) {
        options.replay = Vesk_loadReplay(input);
        // The variable wins over the file's own seed line.
        if (!options.seed) options.seed = options.replay->seed;
    }
    auto fileVariable = [](const char* name) {
        const char* value = std::getenv(name);
        if (value && !*value) throw VeskError(std::string(name) + ": empty file name");
        return std::string(value ? value : "");
    };
    options.recordFile = fileVariable("MOSSFALCON_RECORD");
    options.traceFile = fileVariable("MOSSFALCON_TRACE");
    if (const char* unpaced = std::getenv("MOSSFALCON_UNPACED")) {
        const std::string value = unpaced;
        if (value != "0" && value != "1") {
            throw VeskError("MOSSFALCON_UNPACED: must be 0 or 1, not '" + value + "'");
        }
        options.unpaced = value == "1" && options.replay.has_value();
    }
    return options;
}
