#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Writes the state after each frame's logic as one JSON object per line, so
// that a test or a player can follow a run frame by frame.
class TraceWriter {
public:
    // Raises a VeskError naming MOSSFALCON_TRACE and the file when it cannot
    // be written.
    explicit TraceWriter(const std::string& fileName);
    ~TraceWriter();
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;

    void writeFrame(uint32_t frame);

private:
    void fail();

    std::string fileName;
    FILE* file = nullptr;
    std::string line;
};

// The JSON line of the current game state (what TraceWriter writes).
void appendTraceLine(std::string& line, uint32_t frame, uint32_t ticks);
