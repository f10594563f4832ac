#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Figures over the repeated runs of one measurement.
struct Spread {
    double median = 0, min = 0, max = 0;
};
Spread spreadOf(std::vector<double> values);
// The nearest-rank percentile p (0 to 100) of the values.
double percentile(std::vector<double> values, double p);
double mean(const std::vector<double>& values);

// What the swap probe wrote for one run: the start-up and SDL's tick count
// at each frame put on screen.
struct SwapLog {
    double startupMs = -1;
    std::vector<uint32_t> ticks;
};
SwapLog readSwapLog(const std::string& path);
// The period of each frame after the first, in milliseconds of ticks.
std::vector<double> framePeriods(const SwapLog& log);

// What the launcher wrote for one run.
struct Usage {
    double cpuSeconds = 0;  // user + system
    double maxRssKiB = 0;
    int exitStatus = -1;
};
Usage readUsage(const std::string& path);
