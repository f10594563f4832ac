/*
 * Reduces the timings of repeated benchmark runs to a few figures and reads the small text files
 * that the runs leave behind. The summaries that sort take their values by copy, so the caller's
 * order is kept, and an empty list throws instead of giving a made-up figure. A swap log goes
 * through readSwapLog and then framePeriods, whose result the summaries accept.
 */
#include "bench/stats.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numeric>
#include <stdexcept>

Spread spreadOf(std::vector<double> values) {
    if (values.empty()) throw std::runtime_error("no values to summarise");
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // An even count takes the mean of the two middle values: 1, 2, 4, 9 gives 3.
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) throw std::runtime_error("no values for a percentile");
    std::sort(values.begin(), values.end());
    // For ten values p = 95 gives rank ceil(9.5) = 10, so index 9; p = 0 gives rank 0, which is
    // held at index 0.
    const double rank = std::ceil(p / 100 * static_cast<double>(values.size()));
    const size_t index = rank < 1 ? 0 : static_cast<size_t>(rank) - 1;
    return values[std::min(index, values.size() - 1)];
}

double mean(const std::vector<double>& values) {
    if (values.empty()) throw std::runtime_error("no values for a mean");
    return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

SwapLog readSwapLog(const std::string& path) {
    std::ifstream in(path);
    std::string word;
    long long startupNs = -1;
    if (!(in >> word >> startupNs) || word != "startup_ns") {
        throw std::runtime_error(path + ": not a swap log");
    }
    SwapLog log;
    log.startupMs = startupNs < 0 ? -1 : static_cast<double>(startupNs) / 1e6;
    uint32_t ticks = 0;
    long long monotonicNs = 0;
    while (in >> ticks >> monotonicNs) log.ticks.push_back(ticks);
    return log;
}

std::vector<double> framePeriods(const SwapLog& log) {
    std::vector<double> periods;
    for (size_t i = 1; i < log.ticks.size(); ++i) {
        // Unsigned subtraction stays right when the tick count wraps: from 4294967290 to 5 is 11.
        periods.push_back(static_cast<double>(log.ticks[i] - log.ticks[i - 1]));
    }
    return periods;
}

Usage readUsage(const std::string& path) {
    std::ifstream in(path);
    double user = 0, system = 0;
    Usage usage;
    if (!(in >> user >> system >> usage.maxRssKiB >> usage.exitStatus)) {
        throw std::runtime_error(path + ": not a usage line");
    }
    usage.cpuSeconds = user + system;
    return usage;
}
