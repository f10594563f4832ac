#pragma once

#include <iosfwd>
#include <string>

// A run file sent to a board from a player's machine, as the launcher's
// --submit does. The board's own client rather than curl: the file travels
// as the JSON the board reads, with no quoting done in shell, and the
// board's refusals come back in its own words.
struct RunSubmission {
    std::string board;  // http://HOST[:PORT][/PATH] or https://…
    std::string file;   // the run file
    std::string name;
    std::string keyFile;  // the name's key: sent when the file exists, written when given one

    // Sends the run and prints the board's answer: "Board: rank R of T with
    // TIME" on OUT, or the refusal on ERR. 0 when the board keeps the run
    // (or kept it before), 1 when it refuses it or cannot be reached.
    int send(std::ostream& out, std::ostream& err) const;
};
