#pragma once

#include <httplib.h>

#include <cstdint>
#include <optional>
#include <string>

class BoardMetrics;

// Called with each answer as it is about to be written (cpp-httplib's
// post-routing handler, which sees error pages too): counts it by route and
// status, and writes the log line of a submission's decision from the
// answer and from the few facts only the handler knows, which it leaves in
// current() as it goes.
class RequestLog {
public:
    // The submission being answered on this thread.
    struct Facts {
        std::string name;
        std::string run;  // BoardLog::runHash of its file
        std::optional<double> verificationSeconds;
        int64_t id = 0;
        std::string time;
        int rank = 0;
        std::string ranks;  // on each of its boards: "daily:2,seed-7:1,open:5"
        bool claimed = false;
    };
    static Facts& current();

    // The route a path is answered by, with ids and names left out.
    static std::string route(const std::string& method, const std::string& path);

    explicit RequestLog(BoardMetrics& metrics) : metrics(metrics) {}
    // `client` is whose request it is as the board counts it (behind a
    // trusted proxy, the address the proxy names).
    void operator()(const httplib::Request& request, const httplib::Response& response,
                    const std::string& client);

private:
    BoardMetrics& metrics;
};
