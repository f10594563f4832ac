#pragma once

#include <cstdint>

// Counts the heap allocations the process makes (malloc and its relatives,
// operator new) while counting is on, on every thread, and tells whose they
// are by the code that asked for them (the C and C++ runtime counts for its
// caller).
struct AllocationTally {
    int64_t byProgram = 0;    // the executable's own code, on any thread
    int64_t byRenderer = 0;   // the OpenGL driver and the X libraries, on any thread
    int64_t byLibraries = 0;  // any other library (SDL, the mixer) on the main thread
    // Other libraries on their own threads: the mixer's audio thread, whose
    // decoder grows its buffers now and then as the music plays.
    int64_t byLibrariesOnOtherThreads = 0;
};

void startCountingAllocations();
AllocationTally stopCountingAllocations();
// Writes the call stacks of the first few allocations that were not the
// renderer's to standard error, a frame a line as
// "object(function+offset) [address]".
void printAllocationSites();
