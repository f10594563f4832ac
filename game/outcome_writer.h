#pragma once

#include <cstdio>
#include <string>

struct GameOutcome;

// Writes each game's outcome as it ends, one JSON object a line as
// mossfalcon-verify --json prints it, flushed at once: the browser page
// learns a game's end and its time from here rather than working them out
// again from the trace.
class OutcomeWriter {
public:
    // Raises a VeskError beginning with `origin` and naming the file when it
    // cannot be written.
    OutcomeWriter(const std::string& fileName, const std::string& origin);
    ~OutcomeWriter();
    OutcomeWriter(const OutcomeWriter&) = delete;
    OutcomeWriter& operator=(const OutcomeWriter&) = delete;

    void write(const GameOutcome& outcome);

private:
    [[noreturn]] void fail();

    std::string fileName;
    std::string origin;
    FILE* file = nullptr;
};
