/*
 * Counts submissions, requests and durations as they happen and prints them on demand as
 * Prometheus text. The counting methods and exposition() take the same mutex, so one scrape sees a
 * single state of the counters; Histogram has no lock of its own and relies on its callers holding
 * that one. Gauges are not kept here: the caller reads them and passes them in.
 */
#include "board/board_metrics.h"

#include <cstdio>

namespace {

constexpr const char* PREFIX = "mossfalcon_board_";

std::string number(double value) {
    char text[40];
    // Nine significant digits, trailing zeros dropped: 0.0025 stays "0.0025" and 1.0 becomes "1".
    // A bound's text is a label value, so another format would start new series.
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// Takes the full name, prefix included; for a histogram that is the base name, without _bucket,
// _sum or _count.
void describe(std::string& out, const std::string& name, const char* type, const char* help) {
    out += "# HELP " + name + " " + help + "\n";
    out += "# TYPE " + name + " " + type + "\n";
}

// Label values here come from fixed lists; quotes, backslashes and line
// ends are escaped all the same, as the format asks.
std::string label(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return out;
}

}  // namespace

BoardMetrics::BoardMetrics() {
    // A clear of a minute is judged in about 10 ms on one core; the tail is
    // the wait in a full queue, and the 20 s a worker may take over a run.
    verifications.bounds = {0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10, 20, 30};
    healthChecks.bounds = {0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 1};
    // One counter per bound, at the same index. observe() and write() run over bounds.size(), so
    // the bounds have to be set first, and in ascending order.
    verifications.counts.assign(verifications.bounds.size(), 0);
    healthChecks.counts.assign(healthChecks.bounds.size(), 0);
    // Each outcome from the start, so that a rate of it is never "no data".
    for (const char* outcome : {OUTCOME_KEPT, OUTCOME_AGAIN, OUTCOME_PENDING, OUTCOME_REFUSED,
                                OUTCOME_RATE_LIMITED, OUTCOME_QUEUE_FULL}) {
        submissions[outcome] = 0;
    }
}

void BoardMetrics::Histogram::observe(double value) {
    // A value is counted only in the first bucket whose bound is not below it: 0.03 goes under
    // 0.05, and so does exactly 0.05. Past the last bound it lands in no bucket, but still in
    // count and sum.
    for (size_t i = 0; i < bounds.size(); ++i) {
        if (value <= bounds[i]) {
            ++counts[i];
            break;
        }
    }
    ++count;
    sum += value;
}

void BoardMetrics::Histogram::write(std::string& out, const std::string& name) const {
    uint64_t below = 0;
    for (size_t i = 0; i < bounds.size(); ++i) {
        // Prometheus wants cumulative buckets, so they are added up here: counts of 2, 0, 3 print
        // as 2, 2, 5.
        below += counts[i];
        out += name + "_bucket{le=\"" + number(bounds[i]) + "\"} " + std::to_string(below) + "\n";
    }
    // count rather than below, as it includes the values past the last bound.
    out += name + "_bucket{le=\"+Inf\"} " + std::to_string(count) + "\n";
    out += name + "_sum " + number(sum) + "\n";
    out += name + "_count " + std::to_string(count) + "\n";
}

void BoardMetrics::submission(const std::string& outcome) {
    std::lock_guard lock(mutex);
    // An outcome outside the constructor's list would start a series of its own at 1.
    ++submissions[outcome];
}

void BoardMetrics::request(const std::string& route, int status) {
    std::lock_guard lock(mutex);
    // A pair of route and status appears once it has been answered; unlike the outcomes, pairs do
    // not start at 0.
    ++requests[{route, status}];
}

void BoardMetrics::verification(double seconds) {
    std::lock_guard lock(mutex);
    verifications.observe(seconds);
}

void BoardMetrics::healthCheck(double seconds) {
    std::lock_guard lock(mutex);
    healthChecks.observe(seconds);
}

std::string BoardMetrics::exposition(const Gauges& gauges) {
    std::lock_guard lock(mutex);
    const std::string p = PREFIX;
    std::string out;
    describe(out, p + "submissions_total", "counter",
             "Submissions of runs by what became of them.");
    for (const auto& [outcome, count] : submissions) {
        out += p + "submissions_total{outcome=\"" + label(outcome) + "\"} " +
               std::to_string(count) + "\n";
    }
    describe(out, p + "verification_seconds", "histogram",
             "Time from a run's submission to the game's judgement of it, its wait in the "
             "queue included.");
    verifications.write(out, p + "verification_seconds");
    describe(out, p + "queue_runs", "gauge", "Runs waiting for a worker to play them.");
    out += p + "queue_runs " + std::to_string(gauges.queueRuns) + "\n";
    describe(out, p + "workers_busy", "gauge", "Workers playing a run now.");
    out += p + "workers_busy " + std::to_string(gauges.workersBusy) + "\n";
    describe(out, p + "workers", "gauge", "Workers the board plays runs on.");
    out += p + "workers " + std::to_string(gauges.workers) + "\n";
    describe(out, p + "workers_replaced_total", "counter",
             "Workers that died or overran a run and were replaced.");
    out += p + "workers_replaced_total " + std::to_string(gauges.workersReplaced) + "\n";
    describe(out, p + "http_requests_total", "counter",
             "HTTP requests answered, by route and status.");
    for (const auto& [key, count] : requests) {
        out += p + "http_requests_total{route=\"" + label(key.first) + "\",status=\"" +
               std::to_string(key.second) + "\"} " + std::to_string(count) + "\n";
    }
    describe(out, p + "entries", "gauge", "Names with a run on each board.");
    // A board the caller passes no pair for gets no line, rather than a 0.
    for (const auto& [board, count] : gauges.entries) {
        out += p + "entries{board=\"" + label(board) + "\"} " + std::to_string(count) + "\n";
    }
    describe(out, p + "healthz_database_seconds", "histogram",
             "Time the database took to answer /healthz.");
    healthChecks.write(out, p + "healthz_database_seconds");
    return out;
}
