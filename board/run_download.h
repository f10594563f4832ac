#pragma once

#include <iosfwd>
#include <string>

// A run a board keeps, fetched to a file on the player's machine, as the
// launcher's --race URL/api/runs/ID does before a window opens.
struct RunDownload {
    std::string run;   // BOARD/api/runs/ID: the board's address, then the run's
    std::string file;  // where the run is written

    // Writes the run file to FILE, whole or not at all, and answers 0; or
    // says on ERR why not (not a run's address, no answer, the board's
    // refusal, an answer larger than any run a board keeps) and answers 1.
    int fetch(std::ostream& err) const;
};
