// mossfalcon-verify: what a replay file shows, checked at full speed with no
// window and no sound.

#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "framework/replay.h"
#include "game/trace_writer.h"
#include "game/verifier.h"

namespace {

constexpr const char* PROGRAM = "mossfalcon-verify";

constexpr const char* HELP =
    "usage: mossfalcon-verify [--trace OUT] [--seed N] FILE\n"
    "\n"
    "Plays the run recorded in FILE through the game's own rules, with no\n"
    "window, no sound and no waiting, and prints one line for each game in it:\n"
    "  GAME CLEAR mm:ss:mmm frame N   the clear screen showed at frame N\n"
    "  GAME OVER mm:ss:mmm frame N    the game over screen showed at frame N\n"
    "and, for a game the file leaves unfinished, its state (TITLE, PLAY,\n"
    "GAMEOVER_DELAY or CLEAR_DELAY) and time at the run's last frame.\n"
    "\n"
    "FILE is a replay as the game records it (MOSSFALCON_RECORD) and reads it\n"
    "(MOSSFALCON_INPUT). The run ends where the game's would: Escape held, or\n"
    "the file's last line.\n"
    "\n"
    "  --trace OUT  write the state after every frame to OUT, one JSON object\n"
    "               a line, as MOSSFALCON_TRACE does (without the clock)\n"
    "  --seed N     the generator's seed, for a file without a seed line\n"
    "               (otherwise 0 is taken, and said)\n"
    "  --help       this text\n"
    "\n"
    "Exit status: 0 when the file was played; 1 when it cannot be read or is\n"
    "not a replay (the message names the file and the line); 2 for a wrong\n"
    "command line.\n";

struct Arguments {
    std::string file;
    std::string trace;
    std::optional<std::string> seed;
    bool help = false;
};

// False on a command line that is not understood.
bool parse(int argc, char** argv, Arguments& arguments) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--help" || word == "-h") {
            arguments.help = true;
        } else if ((word == "--trace" || word == "--seed") && i + 1 < argc) {
            (word == "--trace" ? arguments.trace : arguments.seed.emplace()) = argv[++i];
        } else if (word.empty() || word[0] == '-' || !arguments.file.empty()) {
            return false;
        } else {
            arguments.file = word;
        }
    }
    return arguments.help || !arguments.file.empty();
}

}  // namespace

int main(int argc, char** argv) {
    Arguments arguments;
    if (!parse(argc, argv, arguments)) {
        std::cerr << "usage: " << PROGRAM << " [--trace OUT] [--seed N] FILE (see --help)\n";
        return 2;
    }
    if (arguments.help) {
        std::cout << HELP;
        return 0;
    }
    try {
        ReplayScript script = Vesk_loadReplay(arguments.file, PROGRAM);
        if (arguments.seed) {
            script.seed =
                Vesk_parseSeed(arguments.seed->c_str(), std::string(PROGRAM) + ": --seed");
        } else if (!script.seed) {
            script.seed = 0;
            std::cerr << PROGRAM << ": " << arguments.file << ": no seed line; seed 0 taken\n";
        }
        std::unique_ptr<TraceWriter> trace;
        if (!arguments.trace.empty()) {
            trace = std::make_unique<TraceWriter>(arguments.trace, PROGRAM, false);
        }
        Verifier verifier;
        for (const GameOutcome& outcome : verifier.play(script, trace.get())) {
            std::cout << outcome.line() << "\n";
        }
        return 0;
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
}
