/*
 * Sends the tests' HTTP requests to a running board, with a client made for each call, and turns a
 * request that got no response into status 0, so a test fails on its own expectation.
 */
#include "tests/board/board_client.h"

#include "tests/board/run_variants.h"

using nlohmann::json;

json submission(const std::string& name, const std::string& run) {
    return json{{"name", name}, {"run", run}};
}

Answer post(const BoardProcess& board, const std::string& body) {
    httplib::Client client = board.client();
    const auto result = client.Post("/api/runs", body, "application/json");
    if (!result) return Answer{0, {}, "no answer: " + httplib::to_string(result.error()), ""};
    // With exceptions off, a body that isn't JSON parses to a discarded value instead of throwing;
    // its text is still kept for failure messages.
    return Answer{result->status, json::parse(result->body, nullptr, false), result->body,
                  result->get_header_value("Retry-After")};
}

Answer post(const BoardProcess& board, const json& body) { return post(board, body.dump()); }

json get(const BoardProcess& board, const std::string& path) {
    httplib::Client client = board.client();
    const auto result = client.Get(path);
    if (!result) return json{{"status", 0}};
    json body = json::parse(result->body, nullptr, false);
    if (body.is_discarded()) body = json{{"text", result->body}};
    // Set last, so the HTTP status replaces the body's own: a waiting run's "pending" would read
    // 200 here.
    body["status"] = result->status;
    return body;
}

Answer fetch(const BoardProcess& board, const std::string& path) {
    httplib::Client client = board.client();
    const auto result = client.Get(path);
    if (!result) return Answer{0, {}, "no answer: " + httplib::to_string(result.error()), ""};
    return Answer{result->status, json::parse(result->body, nullptr, false), result->body,
                  result->get_header_value("Retry-After")};
}

std::string distinctClear(uint32_t frame) {
    // Read once, on the first call; later calls, even from other threads, share the unchanged
    // text.
    static const std::string clear = readFile(repositoryFile(CLEAR));
    return withIdleKey(clear, frame, IDLE_KEY);
}
