// mossfalcon-board: a leaderboard that keeps a time only when the game,
// playing the run, reaches it.

#include <exception>
#include <iostream>

#include "board/board_commands.h"
#include "board/board_log.h"
#include "board/board_options.h"
#include "board/daily_challenge.h"
#include "board/run_download.h"
#include "board/run_submission.h"

// Exits with 2 when the arguments are refused, 1 when a command throws, and otherwise with what
// the command returns.
int main(int argc, char** argv) {
    BoardOptions options;
    try {
        options = BoardOptions::parse(argc, argv);
    } catch (const std::invalid_argument& error) {
        std::cerr << "mossfalcon-board: " << error.what() << " (see --help)\n";
        return 2;
    }
    // Help and version return before any command is dispatched, so they start no server and send
    // nothing.
    if (options.command == "help") {
        std::cout << BoardOptions::help();
        return 0;
    }
    if (options.command == "version") {
        std::cout << "mossfalcon-board " << BoardCommands::version() << " (plays runs as "
                  << BoardCommands::gameVersion() << ")\n";
        return 0;
    }
    try {
        if (options.command == "daily") {
            // The words are indexed without a check here and in the branches below, so each
            // command relies on parse for its count of words.
            return DailyChallenge{options.words[0]}.fetch(std::cout, std::cerr);
        }
        if (options.command == "fetch") {
            return RunDownload{options.words[0], options.words[1]}.fetch(std::cerr);
        }
        if (options.command == "submit") {
            const RunSubmission submission{options.words[0], options.words[1], options.name,
                                           options.keyFile};
            return submission.send(std::cout, std::cerr);
        }
        // Whatever no branch above took and is not "serve" goes to moderate, so a new command of
        // another kind needs its own branch before this.
        return options.command == "serve" ? BoardCommands::serve(options)
                                          : BoardCommands::moderate(options);
    } catch (const std::exception& error) {
        // A board that failed to start still logs what it did before (a
        // migration applied).
        BoardLog::start(std::cout);
        // The error goes to stderr, apart from the log, which was just started on stdout.
        std::cerr << "mossfalcon-board: " << error.what() << "\n";
        return 1;
    }
}
