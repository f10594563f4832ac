// mossfalcon-verify: what a replay file shows, checked at full speed with no
// window and no sound.

#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "framework/replay_format.h"
#include "game/run_options.h"
#include "game/split_timer.h"
#include "game/trace_writer.h"
#include "game/verifier.h"

namespace {

constexpr const char* PROGRAM = "mossfalcon-verify";

// The exit status of a file whose checks the game does not reach.
constexpr int NOT_THE_GAME = 3;

// {RECORD}, {INPUT} and {TRACE} stand for the run variables, which are
// named where they are read.
constexpr const char* HELP =
    "usage: mossfalcon-verify [--json] [--splits] [--trace OUT] [--seed N] FILE\n"
    "\n"
    "Plays the run recorded in FILE through the game's own rules, with no\n"
    "window, no sound and no waiting, and prints one line for each game in it:\n"
    "  GAME CLEAR mm:ss:mmm frame N   the clear screen showed at frame N\n"
    "  GAME OVER mm:ss:mmm frame N    the game over screen showed at frame N\n"
    "and, for a game the file leaves unfinished, its state (TITLE, PLAY,\n"
    "GAMEOVER_DELAY or CLEAR_DELAY) and time at the run's last frame.\n"
    "Before them, for a run made with a tool (its file's line 'assisted TEXT'):\n"
    "  ASSISTED TEXT                  the tool that made it: it races apart\n"
    "and for practice (a run watched up to a frame and played by hand\n"
    "from there, its file's line 'practice FRAME'):\n"
    "  PRACTICE from frame N          taken over at frame N; its times are not\n"
    "                                 one run's, so no best or board takes them\n"
    "\n"
    "FILE is a replay as the game records it ({RECORD}) and reads it\n"
    "({INPUT}). The run ends where the game's would: Escape held, or\n"
    "the file's last line.\n"
    "\n"
    "A recording carries a check of the game's state once a second, lines\n"
    "'check FRAME DIGEST'. Each is compared with the state the rules give at\n"
    "that frame; at the first that differs nothing is printed, the message\n"
    "names that frame and the last check that matched (the run and the game\n"
    "part between the two), and the exit status is 3. Checks after Escape are\n"
    "not compared (a message says how many). A file without checks is only\n"
    "played.\n"
    "\n"
    "  --json       one JSON object a line instead, for programs: for each game\n"
    "               {\"result\", \"time\", \"ms\", \"playTime\", \"frame\"} (ms: the\n"
    "               time as milliseconds; playTime: in frames), before them\n"
    "               {\"assisted\": TEXT} for a run made with a tool and\n"
    "               {\"practice\": {\"from\"}} for a practice run; for a run\n"
    "               that does not match, {\"mismatch\": {\"check\", \"lastMatched\",\n"
    "               \"from\", \"to\"}}, the frames where the two part\n"
    "  --splits     after each game's line, the moments of the stage it reached,\n"
    "               a line each: 'wave 3  00:21:350  frame 1311' (each wait of\n"
    "               the stage as its clock runs on again, the boss's placement,\n"
    "               the clear); with --json, each game's object gets \"splits\",\n"
    "               [{\"split\", \"time\", \"ms\", \"playTime\", \"frame\"}]\n"
    "  --trace OUT  write the state after every frame to OUT, one JSON object\n"
    "               a line, as {TRACE} does (without the clock)\n"
    "  --seed N     the generator's seed, for a file without a seed line\n"
    "               (otherwise 0 is taken, and said)\n"
    "  --help       this text\n"
    "\n"
    "Exit status: 0 when the file was played; 1 when it cannot be read or is\n"
    "not a replay (the message names the file and the line); 2 for a wrong\n"
    "command line; 3 when a check differs: the run is not the game's.\n";

// Fills the variable names into HELP, so that the text follows the constants the program reads
// them by.
std::string helpText() {
    std::string text = HELP;
    for (auto [mark, name] :
         {std::pair{"{RECORD}", RECORD_VARIABLE}, std::pair{"{INPUT}", INPUT_VARIABLE},
          std::pair{"{TRACE}", TRACE_VARIABLE}}) {
        // Only the first place of a mark is replaced. Each mark has to occur in HELP: otherwise
        // find gives npos and replace throws std::out_of_range, which main would not catch, as it
        // prints the help outside its try block.
        text.replace(text.find(mark), std::strlen(mark), name);
    }
    return text;
}

// An empty `trace` means that no trace is wanted. `seed` is an optional instead, so that an empty
// word given after --seed still counts as given and reaches the seed's parser.
struct Arguments {
    std::string file;
    std::string trace;
    std::optional<std::string> seed;
    bool help = false;
    bool json = false;
    bool splits = false;
};

// False on a command line that is not understood.
bool parse(int argc, char** argv, Arguments& arguments) {
    // An option that takes a value swallows the next word whatever it looks like, and a repeated
    // one keeps its last value. As the very last word, --trace or --seed has no value, fails the
    // `i + 1 < argc` test and falls to the branch below, where its leading '-' makes the command
    // line wrong. So do an unknown option, an empty word and a second file.
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--help" || word == "-h") {
            arguments.help = true;
        } else if (word == "--json") {
            arguments.json = true;
        } else if (word == "--splits") {
            arguments.splits = true;
        } else if ((word == "--trace" || word == "--seed") && i + 1 < argc) {
            (word == "--trace" ? arguments.trace : arguments.seed.emplace()) = argv[++i];
        } else if (word.empty() || word[0] == '-' || !arguments.file.empty()) {
            return false;
        } else {
            arguments.file = word;
        }
    }
    // --help needs no file, but a wrong word beside it has already returned false above.
    return arguments.help || !arguments.file.empty();
}

// A game's line and its splits under it, or its object with "splits".
std::string splitsOfGame(const GameOutcome& outcome, const std::vector<SplitTime>& splits,
                         bool json) {
    if (json) {
        // The object is reopened to take one more member: {"a":1} loses its closing brace and
        // becomes {"a":1,"splits":[...]}. This needs outcome.json() to end in the brace, with no
        // newline after it, and to hold at least one member, because a comma is put in front.
        std::string object = outcome.json();
        object.pop_back();
        return object + ",\"splits\":" + SplitTimer::json(splits) + "}\n";
    }
    // No newline is added after the splits here, and main adds none either, unlike for a game
    // printed without splits.
    return outcome.line() + "\n" + SplitTimer::lines(splits, "  ");
}

}  // namespace

// Results go to standard output, while notes and errors go to standard error, so that a program
// reading the JSON lines meets nothing else among them. The order is fixed: load the script,
// settle the seed, open the trace, play, then print. Nothing about the run is printed before the
// whole of it has been played, since a mismatch makes its outcomes worthless.
int main(int argc, char** argv) {
    Arguments arguments;
    if (!parse(argc, argv, arguments)) {
        std::cerr << "usage: " << PROGRAM
                  << " [--json] [--splits] [--trace OUT] [--seed N] FILE (see --help)\n";
        return 2;
    }
    if (arguments.help) {
        std::cout << helpText();
        return 0;
    }
    try {
        // PROGRAM is passed as the origin, the name of whoever asked for the file.
        ReplayScript script = Vesk_loadReplay(arguments.file, PROGRAM);
        // A seed on the command line replaces one the script already has. An exception from
        // parsing it leads to exit status 1, not 2, because it is caught with the others below.
        if (arguments.seed) {
            script.seed =
                Vesk_parseSeed(arguments.seed->c_str(), std::string(PROGRAM) + ": --seed");
        } else if (!script.seed) {
            // Verifier::play would fall back to 0 by itself; settling it here goes with telling
            // the user.
            script.seed = 0;
            std::cerr << PROGRAM << ": " << arguments.file << ": no seed line; seed 0 taken\n";
        }
        std::unique_ptr<TraceWriter> trace;
        if (!arguments.trace.empty()) {
            // Ticks are left out, so the trace does not vary with the speed of the machine.
            trace = std::make_unique<TraceWriter>(arguments.trace, PROGRAM, false);
        }
        Verifier verifier;
        // The timer has to outlive play(), since the splits are read from it while the outcomes
        // are printed. It observes the run only when --splits is given.
        SplitTimer splits;
        const RunReport report =
            verifier.play(script, trace.get(), arguments.splits ? &splits : nullptr);
        // Handled before anything else in the report: play() has emptied the outcomes. With --json
        // the object goes to standard output, and the sentence for a person goes to standard error
        // in both modes.
        if (report.mismatch) {
            if (arguments.json) std::cout << report.mismatch->json() << "\n";
            std::cerr << PROGRAM << ": " << arguments.file
                      << ": the run does not match the game: " << report.mismatch->describe()
                      << "\n";
            return NOT_THE_GAME;
        }
        // Reached when the run ended before the script's last checks. It is a note and leaves the
        // exit status at 0.
        if (report.checksAfterEnd > 0) {
            std::cerr << PROGRAM << ": " << arguments.file << ": " << report.checksAfterEnd
                      << " check" << (report.checksAfterEnd == 1 ? "" : "s")
                      << " after the run's end at frame " << report.lastFrame << " not compared\n";
        }
        if (report.assisted) {
            // Printable ASCII only (the file format's rule): only these two need escaping.
            std::string quoted;
            // A backslash goes in front of each quote or backslash: the text a"b is written as
            // a\"b. The plain form below prints the text unescaped.
            for (char c : *report.assisted) {
                if (c == '"' || c == '\\') quoted += '\\';
                quoted += c;
            }
            std::cout << (arguments.json ? "{\"assisted\":\"" + quoted + "\"}"
                                         : "ASSISTED " + *report.assisted)
                      << "\n";
        }
        // Printed ahead of the games, so that a reader knows how to take the times before meeting
        // them.
        if (report.practiceFrom) {
            const std::string from = std::to_string(*report.practiceFrom);
            std::cout << (arguments.json ? "{\"practice\":{\"from\":" + from + "}}"
                                         : "PRACTICE from frame " + from)
                      << "\n";
        }
        // outcomes[i] and splits.games()[i] have to be the same game. The timer must therefore
        // keep an entry for every outcome in the order of play, including the unfinished one that
        // play() appends last.
        for (size_t game = 0; game < report.outcomes.size(); ++game) {
            const GameOutcome& outcome = report.outcomes[game];
            if (!arguments.splits) {
                std::cout << (arguments.json ? outcome.json() : outcome.line()) << "\n";
            } else {
                std::cout << splitsOfGame(outcome, splits.games()[game], arguments.json);
            }
        }
        return 0;
    } catch (const std::exception& error) {
        // The message is printed without the program's name in front, as the errors raised with
        // PROGRAM as origin begin with it.
        std::cerr << error.what() << "\n";
        return 1;
    }
}
