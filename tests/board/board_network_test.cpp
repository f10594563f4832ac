#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "tests/board/board_client.h"
#include "tests/board/nginx_process.h"
#include "tests/board/raw_connection.h"
#include "tests/board/test_database.h"

// The board as it faces the internet: behind Debian's nginx with the shipped
// site, its connections from one address capped, and clients kept alive or
// slow. Loopback answers on all of 127.0.0.0/8, so 127.0.0.2, .3 and .4 are
// clients apart. What the board keeps is the API tests' business: a SQLite
// file serves here.

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

std::string request(const std::string& method, const std::string& path,
                    const std::string& headers = "", const std::string& body = "") {
    return method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers +
           (method == "POST" ? "Content-Type: application/json\r\nContent-Length: " +
                                   std::to_string(body.size()) + "\r\n"
                             : "") +
           "\r\n" + body;
}

int statusOf(const std::string& answer) {
    return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(answer.substr(9, 3)) : 0;
}

// One request on a connection of its own from `source`: the answer's status.
int exchange(int port, const std::string& source, const std::string& sent) {
    RawConnection connection(port, source);
    if (!connection.send(sent)) return 0;
    return statusOf(connection.receiveAnswer(std::chrono::seconds(30)));
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class BoardNetworkTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (!HasFailure()) return;
        if (board) std::cerr << "board's errors:\n" << board->errors();
        if (nginx) std::cerr << "nginx's errors:\n" << nginx->errors();
    }
    BoardProcess& start(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--database", freshDatabase(DatabaseKind::Sqlite)});
        board = std::make_unique<BoardProcess>(arguments);
        return *board;
    }
    NginxProcess& proxy() {
        nginx = std::make_unique<NginxProcess>(board->port);
        return *nginx;
    }
    std::unique_ptr<BoardProcess> board;
    std::unique_ptr<NginxProcess> nginx;
};

// What a player's browser and the submit command do, through the proxy.
TEST_F(BoardNetworkTest, TheApiAnswersThroughNginx) {
    start({"--trusted-proxy", "127.0.0.1"});
    httplib::Client client("127.0.0.1", proxy().port);
    client.set_read_timeout(60, 0);
    const std::string clear = readFile(repositoryFile(CLEAR));

    const auto first =
        client.Post("/api/runs", submission("Ada", clear).dump(), "application/json");
    ASSERT_TRUE(first);
    ASSERT_EQ(first->status, 201) << first->body;
    const json kept = json::parse(first->body);
    EXPECT_EQ(kept["time"], CLEAR_TIME);
    EXPECT_TRUE(kept.contains("key"));
    const auto again =
        client.Post("/api/runs", submission("Ada", clear).dump(), "application/json");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 200) << again->body;

    const auto standing = client.Get("/api/board");
    ASSERT_TRUE(standing);
    const json entries = json::parse(standing->body)["entries"];
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["name"], "Ada");
    const auto file = client.Get("/api/runs/" + std::to_string(kept["id"].get<int64_t>()));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->body, clear);
    for (const char* path : {"/api/names/Ada", "/", "/healthz"}) {
        const auto got = client.Get(path);
        ASSERT_TRUE(got) << path;
        EXPECT_EQ(got->status, 200) << path;
    }
    const auto unknown = client.Get("/api/names/Nobody");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);
    // Over the board's 256 KiB: refused by nginx before the board sees it.
    const auto large = client.Post("/api/runs", std::string(300 * 1024, 'x'), "application/json");
    ASSERT_TRUE(large);
    EXPECT_EQ(large->status, 413);
}

// The rate limit counts each client the proxy names by its own address;
// a client that reaches the board directly is counted by its own, whatever
// X-Forwarded-For it sends, and one that sends it through the proxy is
// named by the proxy all the same.
TEST_F(BoardNetworkTest, EachClientHasItsOwnRateThroughTheProxy) {
    BoardProcess& board = start({"--rate", "2", "--trusted-proxy", "127.0.0.1"});
    const int proxyPort = proxy().port;
    // A run the board refuses (400) counts against the rate as any other.
    const std::string body = submission("Ada", "40 jump\n").dump();
    const std::string plain = request("POST", "/api/runs", "", body);
    const std::string forged = request("POST", "/api/runs", "X-Forwarded-For: 127.0.0.3\r\n", body);

    EXPECT_EQ(exchange(proxyPort, "127.0.0.2", plain), 400);
    EXPECT_EQ(exchange(proxyPort, "127.0.0.2", forged), 400) << "named 127.0.0.2 by nginx";
    EXPECT_EQ(exchange(proxyPort, "127.0.0.2", plain), 429);
    EXPECT_EQ(exchange(proxyPort, "127.0.0.3", plain), 400) << "a rate of its own";

    EXPECT_EQ(exchange(board.port, "127.0.0.4", forged), 400);
    EXPECT_EQ(exchange(board.port, "127.0.0.4", forged), 400);
    EXPECT_EQ(exchange(board.port, "127.0.0.4", forged), 429) << "counted as 127.0.0.4";
    EXPECT_EQ(exchange(proxyPort, "127.0.0.3", plain), 400)
        << "127.0.0.4's forged header spent none of 127.0.0.3's rate";
    EXPECT_EQ(exchange(proxyPort, "127.0.0.3", plain), 429);

    // Its log names each client as the rate limit counts it, never the proxy.
    const std::string log = board.output();
    for (const char* client : {"client=127.0.0.2 ", "client=127.0.0.3 ", "client=127.0.0.4 "}) {
        EXPECT_NE(log.find(client), std::string::npos) << client << " in\n" << log;
    }
    EXPECT_EQ(log.find("client=127.0.0.1 "), std::string::npos) << log;
}

// A proxy may add the address it saw after those the client sent, in one
// header or another line of it: the client is the last address there.
TEST_F(BoardNetworkTest, TheLastForwardedAddressIsTheClient) {
    BoardProcess& board = start({"--rate", "2", "--trusted-proxy", "127.0.0.1"});
    const std::string body = submission("Ada", "40 jump\n").dump();
    const std::vector<std::pair<std::string, int>> sent = {
        {"X-Forwarded-For: 127.0.0.6, 127.0.0.5", 400},
        {"X-Forwarded-For: 127.0.0.6, 127.0.0.7,127.0.0.5", 400},
        {"X-Forwarded-For: 127.0.0.5", 429},
        {"X-Forwarded-For: 127.0.0.5, 127.0.0.6", 400},
        {"X-Forwarded-For: 127.0.0.5\r\nX-Forwarded-For: 127.0.0.6", 400},
        {"X-Forwarded-For: 127.0.0.6\r\nX-Forwarded-For: 127.0.0.5", 429},
        // No address: the proxy's own, with a rate of its own.
        {"X-Forwarded-For: 127.0.0.6, unknown", 400},
        {"", 400},
        {"X-Forwarded-For: ::1, 127.0.0.1", 429},
    };
    for (const auto& [headers, status] : sent) {
        EXPECT_EQ(
            exchange(board.port, "127.0.0.1",
                     request("POST", "/api/runs", headers.empty() ? "" : headers + "\r\n", body)),
            status)
            << headers;
    }
}

// Past the cap, an address's new connection is answered 429 and closed
// before it sends a byte; other addresses, and the trusted proxy's, are
// served.
TEST_F(BoardNetworkTest, ConnectionsPastTheCapAreRefusedAtOnce) {
    struct Case {
        std::vector<std::string> arguments;
        std::string source;
        int expected;  // the fourth connection's status
    };
    const std::vector<Case> cases = {
        {{"--connections-per-address", "3"}, "127.0.0.2", 429},
        {{"--connections-per-address", "3", "--trusted-proxy", "127.0.0.1"}, "127.0.0.2", 429},
        {{"--connections-per-address", "3", "--trusted-proxy", "127.0.0.1"}, "127.0.0.1", 200},
        {{"--connections-per-address", "4"}, "127.0.0.2", 200},
        {{"--connections-per-address", "0"}, "127.0.0.2", 200},
    };
    for (const Case& c : cases) {
        BoardProcess& board = start(c.arguments);
        const std::string label = c.source + " with " + c.arguments[1];
        // Three connections kept alive: each is answered, so each holds its
        // place in the count when the fourth comes.
        std::vector<std::unique_ptr<RawConnection>> held;
        for (int i = 0; i < 3; ++i) {
            held.push_back(std::make_unique<RawConnection>(board.port, c.source));
            ASSERT_TRUE(held.back()->send(request("GET", "/healthz")));
            ASSERT_EQ(statusOf(held.back()->receiveAnswer(std::chrono::seconds(10))), 200) << label;
        }
        RawConnection fourth(board.port, c.source);
        // A refusal comes at once; an admitted connection waits for its
        // request (what it may have said in 300 ms, a slow host only hides).
        const std::string answer = fourth.receiveAnswer(
            c.expected == 429 ? std::chrono::milliseconds(10000) : std::chrono::milliseconds(300));
        if (c.expected == 429) {
            EXPECT_EQ(statusOf(answer), 429) << label << ": " << answer;
            EXPECT_NE(answer.find("too many connections from this address: 3 at once"),
                      std::string::npos)
                << answer;
            EXPECT_EQ(fourth.receiveAll(std::chrono::seconds(5)), "");
            EXPECT_TRUE(fourth.closedByPeer()) << label;
        } else {
            EXPECT_EQ(answer, "") << label << ": answered before it asked";
            ASSERT_TRUE(fourth.send(request("GET", "/healthz")));
            EXPECT_EQ(statusOf(fourth.receiveAnswer(std::chrono::seconds(10))), 200) << label;
        }
        EXPECT_EQ(exchange(board.port, "127.0.0.3", request("GET", "/healthz")), 200) << label;
    }
}

// Timing: four requests on one kept-alive connection, the last three as
// quick as the first. An answer's headers and body are written apart; were
// the second write held back until the client acknowledged the first
// (Nagle's algorithm), every request but the first would wait out the
// client's delayed acknowledgement, 40 ms on Linux. Judged on the median of
// those later requests over six connections: a stall delays each of them,
// a busy host only a few.
TEST_F(BoardNetworkTest, TimingKeptAliveRequestsDoNotStall) {
    BoardProcess& board = start({});
    ASSERT_EQ(post(board, submission("Ada", readFile(repositoryFile(CLEAR)))).status, 201);
    std::vector<double> later;
    std::string times;
    for (int c = 0; c < 6; ++c) {
        const std::string path = c % 2 ? "/healthz" : "/api/board";
        RawConnection connection(board.port);
        times += "\n" + path + ":";
        for (int i = 0; i < 4; ++i) {
            const auto sent = Clock::now();
            ASSERT_TRUE(connection.send(request("GET", path)));
            const std::string answer = connection.receiveAnswer(std::chrono::seconds(10));
            const double ms = msSince(sent);
            ASSERT_EQ(statusOf(answer), 200) << answer;
            if (i > 0) later.push_back(ms);
            times += " " + std::to_string(ms);
        }
    }
    std::sort(later.begin(), later.end());
    EXPECT_LT(later[later.size() / 2], 10) << "ms, the median; each connection's times:" << times;
}

// Timing: an attacker at 127.0.0.2 opens more connections than the board
// has threads and sends its headers a byte every 200 ms. Past the cap its
// connections are refused at once; the others are cut off at the header
// deadline (5 s); meanwhile 127.0.0.3's requests are answered as quickly as
// ever.
TEST_F(BoardNetworkTest, TimingASlowHeaderAttackLeavesOthersServed) {
    BoardProcess& board = start({});
    ASSERT_EQ(post(board, submission("Ada", readFile(repositoryFile(CLEAR)))).status, 201);
    // Threads: 16 queued runs, 1 or more workers, 16 connections of one
    // address and 16 besides: 60 is more than all of them.
    constexpr int ATTACKERS = 60;
    constexpr int CAP = 16;
    const auto attackStart = Clock::now();
    std::vector<std::unique_ptr<RawConnection>> attack;
    for (int i = 0; i < ATTACKERS; ++i) {
        attack.push_back(std::make_unique<RawConnection>(board.port, "127.0.0.2"));
        attack.back()->send("GET /api/board HTTP/1.1\r\nX-Slow: ");
    }
    std::vector<bool> closed(ATTACKERS, false);
    auto trickle = [&] {
        for (int i = 0; i < ATTACKERS; ++i) {
            if (!closed[i] && (attack[i]->closedByPeer() || !attack[i]->send("a"))) {
                closed[i] = true;
            }
        }
    };

    double slowest = 0;
    int answered = 0;
    int asked = 0;
    const auto probesStart = Clock::now();
    for (int round = 0; round < 20 && msSince(probesStart) < 4000; ++round) {
        trickle();
        for (const char* path : {"/healthz", "/api/board"}) {
            const auto sent = Clock::now();
            answered += exchange(board.port, "127.0.0.3", request("GET", path)) == 200;
            ++asked;
            slowest = std::max(slowest, msSince(sent));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_GE(asked, 10);
    EXPECT_EQ(answered, asked);
    EXPECT_LT(slowest, 200) << "ms, the slowest answer to 127.0.0.3 during the attack";
    trickle();
    EXPECT_EQ(std::count(closed.begin(), closed.end(), true), ATTACKERS - CAP)
        << "refused past the cap, within the header deadline's first " << msSince(attackStart)
        << " ms";

    // Those held are cut off at the header deadline, 5 s after they came.
    while (std::count(closed.begin(), closed.end(), false) > 0 && msSince(attackStart) < 8000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        trickle();
    }
    EXPECT_EQ(std::count(closed.begin(), closed.end(), false), 0);
    EXPECT_GT(msSince(attackStart), 4800);
    EXPECT_LT(msSince(attackStart), 7000);
}

}  // namespace
