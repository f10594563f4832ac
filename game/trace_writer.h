#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

class SceneMain;

// Writes the state after each frame's logic as one JSON object per line, so
// that a test or a player can follow a run frame by frame.
class TraceWriter {
public:
    // Raises a VeskError beginning with `origin` (the run variable or the
    // program that asked for the trace) and naming the file when it cannot be
    // written. Without ticks the lines hold nothing that depends on the clock.
    TraceWriter(const std::string& fileName, const std::string& origin, bool withTicks);
    ~TraceWriter();
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;

    void writeFrame(const SceneMain& scene, uint32_t frame);

private:
    void fail();

    std::string fileName;
    std::string origin;
    bool withTicks;
    FILE* file = nullptr;
    std::string line;
};

// Forgets the sound and music calls collected since the last line, so that
// frames played without a line (a viewer's seek) leave none to the next.
void dropTracedCalls();

// The JSON line of the game's state (what TraceWriter writes): the scene,
// the stage and the pools, and the sound and music calls since the last line.
void appendTraceLine(std::string& line, const SceneMain& scene, uint32_t frame,
                     std::optional<uint32_t> ticks);
