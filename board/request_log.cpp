/*
 * Turns each answer into a request count and, for a POST to /api/runs, also into a submission
 * count and one log line. The handler leaves its facts in a thread-local object and operator()
 * takes them out, so both have to run on the same thread. Status, reason and Retry-After are read
 * from the response itself, the rest from those facts.
 */
#include "board/request_log.h"

#include <nlohmann/json.hpp>

#include "board/board_log.h"
#include "board/board_metrics.h"
#include "board/board_page.h"

namespace {

// The reason a refusal gives its client, as it gave it.
std::string reasonOf(const httplib::Response& response) {
    // Parsed without exceptions: a body that is not JSON gives a value that is no object, and the
    // raw body becomes the reason.
    const nlohmann::json body = nlohmann::json::parse(response.body, nullptr, false);
    if (body.is_object() && body.contains("error") && body["error"].is_string()) {
        return body["error"].get<std::string>();
    }
    return response.body;
}

// 503 is a full queue when it asks the client to come back (Retry-After);
// a database that does not answer asks nothing.
const char* outcomeOf(const httplib::Response& response) {
    if (response.status == 201) return BoardMetrics::OUTCOME_KEPT;
    if (response.status == 202) return BoardMetrics::OUTCOME_PENDING;
    if (response.status == 200) return BoardMetrics::OUTCOME_AGAIN;
    if (response.status == 429) return BoardMetrics::OUTCOME_RATE_LIMITED;
    if (response.status == 503 && response.has_header("Retry-After")) {
        return BoardMetrics::OUTCOME_QUEUE_FULL;
    }
    // A 503 without Retry-After ends here, together with refusals such as 400 and 422.
    return BoardMetrics::OUTCOME_REFUSED;
}

}  // namespace

RequestLog::Facts& RequestLog::current() {
    thread_local Facts facts;
    return facts;
}

std::string RequestLog::route(const std::string& method, const std::string& path) {
    // Requests are counted under this string, so it comes from a fixed set: methods and paths a
    // client makes up share "other" and cannot add counters without end.
    if (method != "GET" && method != "POST" && method != "HEAD") return "other";
    for (const char* exact :
         {"/api/runs", "/api/board", "/api/daily", "/api/categories", "/healthz", "/", "/play",
          BoardPageHtml::STYLE_PATH, BoardPageHtml::SCRIPT_PATH}) {
        if (path == exact) return exact;
    }
    // /api/runs/17 becomes /api/runs/{id}. Plain /api/runs has no final slash and was matched
    // above.
    if (path.starts_with("/api/runs/")) return "/api/runs/{id}";
    if (path.starts_with("/api/names/")) return "/api/names/{name}";
    if (path.starts_with("/play/")) return "/play/";
    return "other";
}

void RequestLog::operator()(const httplib::Request& request, const httplib::Response& response,
                            const std::string& client) {
    const std::string answeredBy = route(request.method, request.path);
    metrics.request(answeredBy, response.status);
    // Taken and emptied before the early return, for every answer: a thread serves many requests,
    // and facts left behind would appear in a later submission's line.
    Facts facts = std::exchange(current(), Facts{});
    if (answeredBy != "/api/runs" || request.method != "POST") return;

    const std::string outcome = outcomeOf(response);
    metrics.submission(outcome);
    if (facts.verificationSeconds) metrics.verification(*facts.verificationSeconds);

    BoardLog::Line line(outcome);
    line.add("client", client).add("status", response.status);
    if (!facts.name.empty()) line.add("name", facts.name);
    if (response.status == 200 || response.status == 201 || response.status == 202) {
        line.add("id", facts.id).add("time", facts.time).add("rank", facts.rank);
        if (!facts.ranks.empty()) line.add("ranks", facts.ranks);
        if (facts.claimed) line.add("claimed", true);
    } else {
        line.add("reason", reasonOf(response));
        if (response.has_header("Retry-After")) {
            line.add("retry_after", response.get_header_value("Retry-After"));
        }
    }
    if (!facts.run.empty()) line.add("run", facts.run);
    if (facts.verificationSeconds) line.seconds("verification_seconds", *facts.verificationSeconds);
    BoardLog::write(line);
}
