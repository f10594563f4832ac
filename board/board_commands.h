#pragma once

#include <functional>
#include <iosfwd>
#include <string>

#include "board/board_options.h"
#include "board/verifier_pool.h"

class Store;

// What each command of mossfalcon-board does; main() only chooses one.
class BoardCommands {
public:
    // This program's version, and the version of the game whose rules it plays
    // runs with (recorded with every run it keeps).
    static std::string version();
    static std::string gameVersion();

    struct ReverifyCount {
        int kept = 0;      // still reach their time
        int takenOff = 0;  // do not any more
        int putBack = 0;   // taken off by an earlier reverify, and reach it again
    };

    // Plays every kept run (but those a moderator removed) with `prove` and
    // takes off the board those that no longer reach their kept time. Says
    // what it did on `log`, and in the board's log when it has one (serve).
    static ReverifyCount reverify(Store& store,
                                  const std::function<ProofResult(const std::string&)>& prove,
                                  std::ostream& log);

    static int serve(const BoardOptions& options);
    // reverify, list, remove, rename and backup: on the database, without a
    // server.
    static int moderate(const BoardOptions& options);
};
