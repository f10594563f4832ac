// Finds a run that clears the stage for one seed and writes it as a replay
// file. It needs no window, no audio device and no resource files:
//   clear_finder --seed N --out FILE [--beam B] [--chances C] [--look-ahead F]

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "framework/input.h"
#include "framework/replay_format.h"
#include "framework/sound.h"
#include "game/game_run.h"
#include "tools/clear_finder/clear_search.h"

namespace {

// Frames the clear screen stays before Escape ends the run.
constexpr uint32_t CLEAR_SCREEN_FRAMES = 60;

// Options that are not given keep the defaults of SearchSettings.
struct Arguments {
    SearchSettings settings;
    std::string out;
};

// Status 2 marks a bad command line; a failed search, check or write returns 1.
int usage() {
    std::cerr << "usage: clear_finder --seed N --out FILE [--beam B] [--chances C] "
                 "[--look-ahead F]\n";
    return 2;
}

// Returns false for an unknown option or an incomplete command line. A value that std::stoi or
// std::stoul cannot read throws instead, and main catches it. When an option is repeated, the last
// value counts.
bool parse(int argc, char** argv, Arguments& arguments) {
    bool seedGiven = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const char* value = argv[i + 1];
        if (name == "--out") {
            arguments.out = value;
        } else if (name == "--seed") {
            arguments.settings.seed = Vesk_parseSeed(value, "clear_finder: --seed");
            seedGiven = true;
        } else if (name == "--beam") {
            arguments.settings.beamWidth = std::stoi(value);
        } else if (name == "--chances") {
            arguments.settings.chancesPerPlan = std::stoi(value);
        } else if (name == "--look-ahead") {
            arguments.settings.lookAhead = static_cast<uint32_t>(std::stoul(value));
        } else {
            return false;
        }
    }
    // With the program name, complete pairs make argc odd. For `--seed 3 --out` argc is 4: the
    // loop stops before the lone name, and this test rejects the line.
    return argc % 2 == 1 && seedGiven && !arguments.out.empty();
}

// Searches, checks the result by replaying it, and only then opens the output, so a failed search
// or check leaves an existing file untouched.
int findClear(const Arguments& arguments) {
    const SearchSettings& settings = arguments.settings;
    const auto started = std::chrono::steady_clock::now();
    Simulator simulator(settings.seed);
    ClearSearch search(simulator, settings);
    std::optional<SearchOutcome> outcome = search.run(std::cerr);
    if (!outcome) {
        std::cerr << "no clear found for seed " << settings.seed << "\n";
        return 1;
    }
    Plan plan = outcome->plan;
    // A clear at frame 5000 puts Escape at 5060, and the check below plays up to 5059.
    const uint32_t escape = outcome->clearFrame + CLEAR_SCREEN_FRAMES;
    plan.hold(escape, {VeskKey::SDLK_ESCAPE});
    // The finished file, played once more from power-on up to the frame
    // before Escape, must show the clear screen where the search saw it.
    Playout check = simulator.play(plan.script(settings.seed), 0, escape - 1);
    // The frame has to match as well as the clear itself, because both the Escape press and the
    // frame numbers in the file's header are derived from it.
    if (!check.cleared || check.lastFrame != outcome->clearFrame) {
        std::cerr << "the finished plan does not replay to the clear screen\n";
        return 1;
    }
    // Covers the search and the check, but not the writing.
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::ofstream out(arguments.out);
    // The header repeats the command with each option spelled out, defaults included, so the run
    // can be found again even if the defaults change. The output path is cut to its file name,
    // which keeps local directories out of the file.
    out << plan.text(settings.seed,
                     {"A run that clears the stage, found by tools/clear_finder:",
                      "  clear_finder --seed " + std::to_string(settings.seed) + " --out " +
                          std::filesystem::path(arguments.out).filename().string() + " --beam " +
                          std::to_string(settings.beamWidth) + " --chances " +
                          std::to_string(settings.chancesPerPlan) + " --look-ahead " +
                          std::to_string(settings.lookAhead),
                      "Space at frame " + std::to_string(settings.startFrame) +
                          " starts the game; the clear screen shows from frame " +
                          std::to_string(outcome->clearFrame) + "; Escape at frame " +
                          std::to_string(escape) + " ends the run."});
    // A failed open needs no test of its own: it leaves the stream in a failed state, the write
    // does nothing, and this test reports it. Flushing first brings out errors in buffered data
    // before success is announced.
    if (!out.flush()) {
        std::cerr << arguments.out << ": cannot write\n";
        return 1;
    }
    std::cerr << "clear screen at frame " << outcome->clearFrame << " after " << outcome->rounds
              << " rounds, " << simulator.playouts() << " playouts (" << simulator.framesPlayed()
              << " frames) in " << seconds << " s; written to " << arguments.out << "\n";
    return 0;
}

}  // namespace

// Two try blocks keep the failures apart: errors in the arguments print the usage and return 2,
// later ones print just their message and return 1.
int main(int argc, char** argv) {
    Arguments arguments;
    try {
        if (!parse(argc, argv, arguments)) return usage();
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return usage();
    }
    try {
        // The sound setup comes before findClear, which builds the simulator and starts playing.
        Vesk_setSoundSilent(true);
        registerSounds();
        return findClear(arguments);
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
}
