#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// What a monitoring system reads of a serving board, in Prometheus's text
// format: counters and histograms kept as requests are answered, and the
// gauges read when it asks. Every label takes a value from a short fixed
// list (an outcome, a route, a status): never a name or an address.
class BoardMetrics {
public:
    // What became of a submission.
    static constexpr const char* OUTCOME_KEPT = "kept";
    static constexpr const char* OUTCOME_AGAIN = "again";  // the same run was kept before
    // kept, waiting for the keepers' review before it is ranked
    static constexpr const char* OUTCOME_PENDING = "pending";
    static constexpr const char* OUTCOME_REFUSED = "refused";
    static constexpr const char* OUTCOME_RATE_LIMITED = "rate_limited";
    static constexpr const char* OUTCOME_QUEUE_FULL = "queue_full";

    // Read at each scrape.
    struct Gauges {
        int64_t queueRuns = 0;    // runs waiting for a worker
        int64_t workersBusy = 0;  // playing a run now
        int64_t workers = 0;
        int64_t workersReplaced = 0;                           // since the board started
        std::vector<std::pair<std::string, int64_t>> entries;  // names on each board
    };

    BoardMetrics();

    void submission(const std::string& outcome);
    void request(const std::string& route, int status);
    // From a run's submission to the game's judgement, its wait included.
    void verification(double seconds);
    // The database's answer to /healthz.
    void healthCheck(double seconds);

    std::string exposition(const Gauges& gauges);

private:
    struct Histogram {
        std::vector<double> bounds;
        std::vector<uint64_t> counts;  // per bound, not yet cumulative
        uint64_t count = 0;
        double sum = 0;
        void observe(double value);
        void write(std::string& out, const std::string& name) const;
    };

    std::mutex mutex;
    std::map<std::string, uint64_t> submissions;
    std::map<std::pair<std::string, int>, uint64_t> requests;
    Histogram verifications;
    Histogram healthChecks;
};
