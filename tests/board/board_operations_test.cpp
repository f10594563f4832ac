/*
 * Drives real boards over HTTP and compares what they say about themselves with what their clients
 * saw. Log text passes through logfmt() and logLines() into maps of fields, which withEvent()
 * filters, so a test can hold a line against the answer it belongs to. Metrics text goes to
 * promtool and, through samples(), into a map of numbers. The log and metrics tests run on SQLite
 * and PostgreSQL and share a fixture whose database outlives a single board, which lets them look
 * at restarts. The backup tests use SQLite and need SubmitLoop's thread to keep runs coming while
 * the copy is made.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/board_key.h"
#include "board/migrations.h"
#include "tests/board/board_client.h"
#include "tests/board/board_process.h"
#include "tests/board/test_database.h"

// Operating a board: the log a serving board writes on standard output, the
// metrics it answers on an address of its own, and the copy `backup` takes
// of a SQLite board while it serves. Real boards, real databases, and
// Prometheus's own promtool.

namespace {

using nlohmann::json;
using Fields = std::map<std::string, std::string>;

// A name meant to forge a field or a line of its own in a log that does not
// quote: quotes, a backslash, key=value text.
const std::string FORGER = R"(Q"\ id=9 event=kept)";

// One logfmt line's fields, read as a log reader reads them; nothing for a
// line that is not logfmt or names a key twice.
std::optional<Fields> logfmt(const std::string& line) {
    // Each pass reads one key=value pair and the space after it, so `at` is at the start of a key
    // whenever the loop begins. An empty line gives an empty map, not nullopt.
    Fields fields;
    size_t at = 0;
    while (at < line.size()) {
        const size_t equals = line.find('=', at);
        if (equals == std::string::npos || equals == at) return std::nullopt;
        const std::string key = line.substr(at, equals - at);
        // Text that spilled out of an unquoted value is caught here: in name=Ada Lee id=1 the
        // second key would be "Lee id", which holds a space.
        if (key.find_first_of(" \"\\") != std::string::npos) return std::nullopt;
        std::string value;
        at = equals + 1;
        if (at < line.size() && line[at] == '"') {
            // Reads to the closing quote and turns escapes back into their characters; reaching
            // the end of the line first means the quote was left open.
            for (++at;; ++at) {
                if (at >= line.size()) return std::nullopt;
                if (line[at] == '"') break;
                // A backslash that ends the line escapes nothing: it joins the value, and the next
                // turn finds the line over and gives up.
                if (line[at] == '\\' && at + 1 < line.size()) {
                    const char escaped = line[++at];
                    const std::map<char, char> plain{
                        {'"', '"'}, {'\\', '\\'}, {'n', '\n'}, {'r', '\r'}, {'t', '\t'}};
                    if (!plain.contains(escaped)) return std::nullopt;
                    value += plain.at(escaped);
                } else {
                    value += line[at];
                }
            }
            ++at;
        } else {
            // With no space left, find() gives npos, which min() cuts to the line's length. An
            // unquoted value may hold an equals sign: a=b=c is the key a with the value b=c.
            const size_t end = std::min(line.find(' ', at), line.size());
            value = line.substr(at, end - at);
            at = end;
        }
        // emplace() inserts nothing when the key is already there, so a second id= or event=
        // forged inside a name fails the line.
        if (!fields.emplace(key, value).second) return std::nullopt;
        // The increment takes the space while testing for it. In a="x"b=1 the closing quote is
        // followed by b, so the line fails; a doubled space fails on the next pass, as part of a
        // key.
        if (at < line.size() && line[at++] != ' ') return std::nullopt;
    }
    return fields;
}

// The board's log lines (all but the first, which says where it listens).
std::vector<Fields> logLines(const BoardProcess& board) {
    // Takes what has been printed up to now, so a test that wants the stop line must call
    // terminate() first.
    std::istringstream output(board.output());
    std::string line;
    std::getline(output, line);
    std::vector<Fields> lines;
    while (std::getline(output, line)) {
        const std::optional<Fields> fields = logfmt(line);
        // A bad line fails the test but does not stop the reading, so later bad lines are reported
        // too.
        EXPECT_TRUE(fields) << "not one logfmt line: " << line;
        if (fields) lines.push_back(*fields);
    }
    return lines;
}

// Keeps the lines in their order. at() throws for a line that has no event field, which ends the
// test.
std::vector<Fields> withEvent(const std::vector<Fields>& lines, const std::string& event) {
    std::vector<Fields> found;
    for (const Fields& line : lines) {
        if (line.at("event") == event) found.push_back(line);
    }
    return found;
}

// A run of 72,000 frames, the longest the board plays, with no clear in it.
std::string longestRun() { return "seed 1\n30 key=32\n31\n72000\n"; }

class BoardOperationsTest : public ::testing::TestWithParam<DatabaseKind> {
protected:
    void SetUp() override { database = freshDatabase(GetParam()); }
    void TearDown() override {
        // The board's destructor deletes the file the errors are in, so they are printed here,
        // while the board still exists. A test that failed before start() has no board to ask.
        if (HasFailure() && board) std::cerr << "board's errors:\n" << board->errors();
    }
    BoardProcess& start(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--database", database});
        // The new board is constructed, and so already listening, before the assignment destroys
        // the old one. A reference from an earlier start() must not be used after this line.
        board = std::make_unique<BoardProcess>(arguments);
        return *board;
    }

    std::string database;
    std::unique_ptr<BoardProcess> board;
};

TEST_P(BoardOperationsTest, EachDecisionIsOneLogLineWithItsFields) {
    const std::string clear = readFile(repositoryFile(CLEAR));
    const std::string gameOver = readFile(repositoryFile(GAME_OVER));
    {
        BoardProcess& first = start({"--workers", "1", "--queue", "1", "--rate", "0"});
        const Answer kept = post(first, submission(FORGER, clear));
        ASSERT_EQ(kept.status, 201) << kept.text;
        // The same run under another name gets 200 and not 201: the board holds it already, and
        // the log calls this `again`.
        ASSERT_EQ(post(first, submission("Bob", clear)).status, 200);
        ASSERT_EQ(post(first, submission("Ada", gameOver)).status, 422);
        // A run the board does not hold yet, so that the claimed name decides the answer and not
        // the repeated run.
        const Answer wrongKey = post(first, submission(FORGER, distinctClear(100)));
        ASSERT_EQ(wrongKey.status, 403) << wrongKey.text;
        ASSERT_EQ(post(first, std::string("{}")).status, 400);
        // One worker and one place in the queue: twelve at once cannot all wait.
        std::vector<std::future<Answer>> burst;
        for (int i = 0; i < 12; ++i) {
            // launch::async gives each post a thread at once. The default policy may put a call
            // off until get(), and the posts would then go one after another and never fill the
            // queue.
            burst.push_back(std::async(
                std::launch::async, [&] { return post(first, submission("Ada", longestRun())); }));
        }
        int busy = 0;
        // get() waits for its answer, so the whole burst has been answered before the worker is
        // killed below.
        for (auto& answer : burst) busy += answer.get().status == 503;
        ASSERT_GE(busy, 1);
        // The worker killed: the run it is given next loses it.
        const std::vector<pid_t> workers = childrenOf(first.pid);
        ASSERT_EQ(workers.size(), 1u);
        kill(workers[0], SIGKILL);
        // A run not sent before in this test, so the board cannot answer from what it holds and
        // has to give it to the worker.
        const std::string lostRun = distinctClear(98);
        ASSERT_EQ(post(first, submission("Ada", lostRun)).status, 500);
        EXPECT_EQ(first.terminate(), 0);

        const std::vector<Fields> lines = logLines(first);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines.front().at("event"), "migration_applied");
        EXPECT_EQ(lines.back().at("event"), "stop");
        // The SQLite list gives the expected count for PostgreSQL as well, so a migration added
        // for one dialect needs a counterpart in the other.
        EXPECT_EQ(withEvent(lines, "migration_applied").size(), migrations(Dialect::Sqlite).size())
            << "each numbered one";
        const std::vector<Fields> reverified = withEvent(lines, "reverified");
        ASSERT_EQ(reverified.size(), 1u);
        // The database is new and has no runs to keep, yet the line is written all the same.
        EXPECT_EQ(reverified[0].at("kept"), "0");
        const std::vector<Fields> started = withEvent(lines, "start");
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(started[0].at("listen"), first.url + "/");
        EXPECT_EQ(started[0].at("workers"), "1");
        EXPECT_EQ(started[0].at("queue"), "1");
        EXPECT_EQ(started[0].at("metrics"), "off");
        EXPECT_EQ(started[0].count("database"), 1u);

        const std::vector<Fields> keptLines = withEvent(lines, "kept");
        ASSERT_EQ(keptLines.size(), 1u);
        const Fields& keptLine = keptLines[0];
        EXPECT_EQ(keptLine.at("name"), FORGER) << "the whole name, one field";
        EXPECT_EQ(keptLine.at("id"), std::to_string(kept.body["id"].get<int64_t>()));
        EXPECT_EQ(keptLine.at("time"), CLEAR_TIME);
        EXPECT_EQ(keptLine.at("rank"), "1");
        EXPECT_EQ(keptLine.at("claimed"), "true");
        EXPECT_EQ(keptLine.at("client"), "127.0.0.1");
        EXPECT_EQ(keptLine.at("status"), "201");
        // regex_match() has to cover the whole value: 0.042 passes, while 0.04 and 1e-05 do not.
        EXPECT_TRUE(
            std::regex_match(keptLine.at("verification_seconds"), std::regex(R"(\d+\.\d{3})")));
        const std::vector<Fields> again = withEvent(lines, "again");
        ASSERT_EQ(again.size(), 1u);
        EXPECT_EQ(again[0].at("name"), "Bob");
        // The id is that of the entry already on the board, although the name on this line is
        // Bob's.
        EXPECT_EQ(again[0].at("id"), keptLine.at("id"));
        EXPECT_EQ(again[0].at("run"), keptLine.at("run")) << "one run, one hash";

        // Refusals by status, each with the reason its answer gave.
        std::map<std::string, Fields> refused;
        // Keyed by status, so the last line of a status wins: a run of the burst refused with 422
        // replaces Ada's game over here. The four left are 400, 403, 422 and 500, as a 503 is
        // logged under queue_full.
        for (const Fields& line : withEvent(lines, "refused")) refused[line.at("status")] = line;
        ASSERT_EQ(refused.size(), 4u);
        EXPECT_NE(refused["422"].at("reason").find("no GAME CLEAR"), std::string::npos);
        EXPECT_EQ(refused["422"].count("verification_seconds"), 1u);
        EXPECT_EQ(refused["403"].at("reason"),
                  "the name \"" + FORGER + "\" is claimed: send its key");
        EXPECT_EQ(refused["400"].at("reason"), "the request has no \"name\"");
        EXPECT_EQ(refused["400"].count("verification_seconds"), 0u) << "nothing was played";
        // The log shortens a run's hash to its first 16 characters.
        EXPECT_EQ(refused["500"].at("run"), BoardKey::sha256(lostRun).substr(0, 16));

        const std::vector<Fields> full = withEvent(lines, "queue_full");
        // As many lines as the clients counted 503 answers, so no refusal for a full queue goes
        // unlogged.
        EXPECT_EQ(full.size(), static_cast<size_t>(busy));
        EXPECT_EQ(full.at(0).at("status"), "503");
        EXPECT_EQ(full.at(0).at("retry_after"), "1");
        const std::vector<Fields> replaced = withEvent(lines, "worker_replaced");
        ASSERT_EQ(replaced.size(), 1u);
        // This is the pid of the worker that was killed, not of the one that takes its place.
        EXPECT_EQ(replaced[0].at("pid"), std::to_string(workers[0]));
        EXPECT_EQ(replaced[0].at("run"), refused["500"].at("run")) << "the run it was playing";

        // Every decision with the client's address.
        for (const Fields& line : lines) {
            const std::string& event = line.at("event");
            if (event == "kept" || event == "again" || event == "refused" ||
                event == "queue_full") {
                EXPECT_EQ(line.at("client"), "127.0.0.1") << event;
            }
        }
        // The runs' frame lines read "105 key=274"; no field is named key.
        EXPECT_EQ(first.output().find("key="), std::string::npos) << first.output();
    }

    // Started again on the same database: no migration left to apply; and
    // a limit of one submission a minute.
    BoardProcess& second = start({"--rate", "1"});
    // This post uses up the minute's one submission although it is refused with 400, so the next
    // gets 429.
    ASSERT_EQ(post(second, std::string("{}")).status, 400);
    const Answer limited = post(second, std::string("{}"));
    ASSERT_EQ(limited.status, 429);
    EXPECT_EQ(second.terminate(), 0);
    const std::vector<Fields> lines = logLines(second);
    EXPECT_TRUE(withEvent(lines, "migration_applied").empty());
    EXPECT_TRUE(withEvent(lines, "reverified").empty()) << "this version verified them";
    const std::vector<Fields> rateLimited = withEvent(lines, "rate_limited");
    ASSERT_EQ(rateLimited.size(), 1u);
    EXPECT_EQ(rateLimited[0].at("client"), "127.0.0.1");
    EXPECT_EQ(rateLimited[0].at("retry_after"), limited.retryAfter);
    EXPECT_EQ(rateLimited[0].at("reason"), limited.body["error"]);
}

// A reverify at start, when the game's version changed: a line for each run
// it takes off the board, and its counts.
TEST_P(BoardOperationsTest, AReverifyAtStartLogsEachRunItTakesOff) {
    int64_t ada = 0;
    {
        // This board is still running while the database is edited below; it ends when start()
        // puts the second one in its place.
        BoardProcess& first = start({});
        const Answer kept = post(first, submission("Ada", distinctClear(100)));
        ASSERT_EQ(kept.status, 201) << kept.text;
        ada = kept.body["id"].get<int64_t>();
        ASSERT_EQ(post(first, submission("Grace", distinctClear(101))).status, 201);
    }
    // As if the rules had changed under Ada's run: her file is now a game over.
    std::string gameOver;
    // The run goes into an SQL string literal, where a single quote is written twice: it's becomes
    // it''s.
    for (const char c : readFile(repositoryFile(GAME_OVER))) {
        gameOver += c == '\'' ? std::string("''") : std::string(1, c);
    }
    runSql(database, "UPDATE runs SET run = '" + gameOver + "' WHERE id = " + std::to_string(ada));
    // A stored version that differs from the board's own is what makes the next start verify the
    // runs again; the restart in the test above, with the version unchanged, logs no reverified
    // line.
    runSql(database, "UPDATE settings SET value = 'mossfalcon 0.0.1' WHERE key = 'game_version'");

    BoardProcess& second = start({});
    EXPECT_EQ(second.terminate(), 0);
    const std::vector<Fields> lines = logLines(second);
    const std::vector<Fields> takenOff = withEvent(lines, "taken_off");
    ASSERT_EQ(takenOff.size(), 1u);
    EXPECT_EQ(takenOff[0].at("id"), std::to_string(ada));
    EXPECT_EQ(takenOff[0].at("name"), "Ada");
    EXPECT_EQ(takenOff[0].at("time"), CLEAR_TIME);
    EXPECT_NE(takenOff[0].at("reason").find("no GAME CLEAR"), std::string::npos);
    const std::vector<Fields> reverified = withEvent(lines, "reverified");
    ASSERT_EQ(reverified.size(), 1u);
    // The one kept is Grace's, whose stored run was not touched.
    EXPECT_EQ(reverified[0].at("kept"), "1");
    EXPECT_EQ(reverified[0].at("taken_off"), "1");
    EXPECT_EQ(reverified[0].at("put_back"), "0");
}

// The exposition's samples: "name{labels}" to value.
std::map<std::string, double> samples(const std::string& exposition) {
    std::map<std::string, double> found;
    std::istringstream in(exposition);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        // The value follows the last space, because a label's value may hold spaces itself: a{b="c
        // d"} 3 gives the key a{b="c d"} and the value 3. A sample with a timestamp after its
        // value would be misread.
        const size_t space = line.rfind(' ');
        found[line.substr(0, space)] = std::stod(line.substr(space + 1));
    }
    return found;
}

// promtool's verdict on an exposition: its exit status and what it said.
CommandResult promtool(const std::string& exposition) {
    // mkstemp() writes the name it chose over the X's, so this has to be an array that can be
    // changed.
    char path[] = "/tmp/board-metrics-XXXXXX";
    const int handle = mkstemp(path);
    if (handle < 0) throw std::runtime_error("mkstemp");
    FILE* file = fdopen(handle, "w");
    fwrite(exposition.data(), 1, exposition.size(), file);
    // Writes out what is still buffered and closes the handle too; without it promtool could read
    // a file cut short.
    fclose(file);
    CommandResult result;
    FILE* pipe = popen(("promtool check metrics < " + std::string(path) + " 2>&1").c_str(), "r");
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
    const int status = pclose(pipe);
    // A shell that cannot find promtool exits with 127, so a machine without it fails the check
    // instead of passing it.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::remove(path);
    return result;
}

TEST_P(BoardOperationsTest, MetricsCountWhatTheBoardDidAndPromtoolAcceptsThem) {
    BoardProcess& board = start({"--rate", "3", "--metrics", "127.0.0.1:0"});
    ASSERT_EQ(post(board, submission("Ada", readFile(repositoryFile(CLEAR)))).status, 201);
    ASSERT_EQ(post(board, submission("Ada", readFile(repositoryFile(GAME_OVER)))).status, 422);
    ASSERT_EQ(post(board, std::string("[]")).status, 400);
    // The three posts before this one used up the rate of 3, the refused ones included, so the
    // same body that got 400 now gets 429.
    ASSERT_EQ(post(board, std::string("[]")).status, 429);
    EXPECT_EQ(get(board, "/metrics")["status"], 404) << "not on the board's own address";

    std::string metricsUrl;
    // The metrics address was asked for with port 0, so the port really in use has to be read from
    // the start line. Without such a line the URL stays empty and the match below fails.
    for (const Fields& line : withEvent(logLines(board), "start")) metricsUrl = line.at("metrics");
    std::smatch port;
    ASSERT_TRUE(
        std::regex_match(metricsUrl, port, std::regex(R"(http://127\.0\.0\.1:(\d+)/metrics)")))
        << metricsUrl;
    httplib::Client client("127.0.0.1", std::stoi(port[1]));
    client.set_read_timeout(10, 0);
    const auto scraped = client.Get("/metrics");
    ASSERT_TRUE(scraped);
    ASSERT_EQ(scraped->status, 200);
    // rfind() with position 0 tests for a prefix, so a charset may follow the version.
    EXPECT_EQ(scraped->get_header_value("Content-Type").rfind("text/plain; version=0.0.4", 0), 0u);

    const CommandResult checked = promtool(scraped->body);
    EXPECT_EQ(checked.status, 0) << checked.output;
    const std::map<std::string, double> got = samples(scraped->body);
    const std::string p = "mossfalcon_board_";
    // Samples expected to be 0 must still be present: an outcome that has not happened yet is
    // reported as 0, not left out. The 2 refused are the 422 and the 400; the 429 has an outcome
    // of its own.
    const std::vector<std::pair<std::string, double>> expected = {
        {p + R"(submissions_total{outcome="kept"})", 1},
        {p + R"(submissions_total{outcome="again"})", 0},
        {p + R"(submissions_total{outcome="pending"})", 0},
        {p + R"(submissions_total{outcome="refused"})", 2},
        {p + R"(submissions_total{outcome="rate_limited"})", 1},
        {p + R"(submissions_total{outcome="queue_full"})", 0},
        {p + R"(http_requests_total{route="/api/runs",status="201"})", 1},
        {p + R"(http_requests_total{route="/api/runs",status="422"})", 1},
        {p + R"(http_requests_total{route="/api/runs",status="400"})", 1},
        {p + R"(http_requests_total{route="/api/runs",status="429"})", 1},
        {p + R"(http_requests_total{route="other",status="404"})", 1},
        // The clear and the game over were played; the others never reached a worker.
        {p + "verification_seconds_count", 2},
        {p + R"(verification_seconds_bucket{le="+Inf"})", 2},
        {p + "queue_runs", 0},
        {p + "workers_busy", 0},
        {p + R"(entries{board="open"})", 1},
        // The committed clear is on seed 7, no day's seed, and played by hand.
        {p + R"(entries{board="daily"})", 0},
        {p + R"(entries{board="assisted"})", 0},
        {p + "healthz_database_seconds_count", 0},
    };
    for (const auto& [sample, value] : expected) {
        ASSERT_TRUE(got.contains(sample)) << sample << " missing from\n" << scraped->body;
        EXPECT_EQ(got.at(sample), value) << sample;
    }
    // Moves the health check's count, 0 in the first scrape, to 1 in the second.
    EXPECT_EQ(get(board, "/healthz")["status"], 200);
    const auto again = client.Get("/metrics");
    ASSERT_TRUE(again);
    EXPECT_EQ(samples(again->body).at(p + "healthz_database_seconds_count"), 1);
    EXPECT_EQ(samples(again->body).at(p + R"(http_requests_total{route="/healthz",status="200"})"),
              1);
}

// Runs each TEST_P above once per database kind. The kind's name becomes part of the test's name,
// so GoogleTest needs it to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Databases, BoardOperationsTest,
                         ::testing::Values(DatabaseKind::Sqlite, DatabaseKind::Postgres),
                         [](const auto& info) { return databaseKindName(info.param); });

TEST(BoardMetricsAddress, AnAddressBeyondLoopbackNeedsToBeAskedFor) {
    for (const char* address :
         {"0.0.0.0:0", "[::]:0", "10.1.2.3:0", "128.0.0.1:0", "board.example:0"}) {
        const CommandResult refused = runBoardCommand({"serve", "--metrics", address});
        EXPECT_EQ(refused.status, 2) << address << ": " << refused.output;
        EXPECT_NE(refused.output.find("add --metrics-public"), std::string::npos) << refused.output;
    }
}

// A client submitting distinct verified runs in a loop, each under a name
// of its own, while the board serves; the ids whose 201 it has received.
class SubmitLoop {
public:
    // The board is held by reference and must outlive the loop, so declare the loop after it: it
    // is then destroyed first, and its destructor joins the thread.
    explicit SubmitLoop(const BoardProcess& board) : thread([this, &board] { run(board); }) {}
    ~SubmitLoop() { stop(); }

    // Waits for the submission in flight to be answered. A second call, such as the destructor's
    // after a test's own, finds nothing to join.
    void stop() {
        stopping = true;
        if (thread.joinable()) thread.join();
    }
    std::set<int64_t> kept() {
        std::lock_guard lock(mutex);
        return ids;
    }
    std::vector<int> refusals() {
        std::lock_guard lock(mutex);
        return statuses;
    }

private:
    // Bounded however the test goes: 200 runs or 60 s.
    void run(const BoardProcess& board) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (uint32_t i = 0; i < 200 && !stopping && std::chrono::steady_clock::now() < giveUp;
             ++i) {
            // Posts before taking the lock, so kept() and refusals() do not have to wait for an
            // answer from the board.
            const Answer got =
                post(board, submission("p" + std::to_string(i), distinctClear(100 + i)));
            std::lock_guard lock(mutex);
            if (got.status == 201) {
                ids.insert(got.body["id"].get<int64_t>());
            } else {
                // Anything but 201 lands here, a 200 for a repeated run included, so an empty list
                // means that each post added a run.
                statuses.push_back(got.status);
            }
        }
    }

    std::atomic<bool> stopping{false};
    std::mutex mutex;
    std::set<int64_t> ids;
    std::vector<int> statuses;
    // Declared last because members are initialized in order of declaration: the thread starts
    // using the flag, the mutex and both containers as soon as it is constructed.
    std::thread thread;
};

// Returns without a word when 30 s run out, so the caller has to check the count itself.
void waitForKept(SubmitLoop& loop, size_t count) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (loop.kept().size() < count && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The board's entries (rank, name, time, id), in its order.
std::vector<std::string> entries(const BoardProcess& board, const std::set<int64_t>& only) {
    const json page = get(board, "/api/board?limit=100");
    std::vector<std::string> shown;
    for (const json& entry : page["entries"]) {
        // Skipped entries leave their mark: the ranks shown are the board's own and are not
        // counted anew, so a skipped entry ranked above the others would show as a gap.
        if (!only.contains(entry["id"].get<int64_t>())) continue;
        shown.push_back(std::to_string(entry["rank"].get<int>()) + " " +
                        entry["name"].get<std::string>() + " " + entry["time"].get<std::string>() +
                        " id " + std::to_string(entry["id"].get<int64_t>()));
    }
    return shown;
}

TEST(BoardBackup, ACopyTakenWhileRunsArriveIsWholeAndServes) {
    const std::string database = freshDatabase(DatabaseKind::Sqlite);
    const std::string copy = std::filesystem::path(database).parent_path() / "copy.sqlite";
    BoardProcess board({"--database", database, "--rate", "0"});
    SubmitLoop loop(board);
    waitForKept(loop, 10);
    // Answered with 201 before the backup begins, so each of these ids must be in the copy. Runs
    // kept while it is being made may be in it or not.
    const std::set<int64_t> before = loop.kept();
    ASSERT_GE(before.size(), 10u);
    const CommandResult backup = runBoardCommand({"backup", copy, "--database", database});
    // Five more than before the backup, 15 if there were 10, shows that the board went on taking
    // runs.
    waitForKept(loop, before.size() + 5);
    loop.stop();
    ASSERT_EQ(backup.status, 0) << backup.output;
    EXPECT_TRUE(loop.refusals().empty());
    EXPECT_GT(loop.kept().size(), before.size()) << "runs went on arriving";

    EXPECT_EQ(runSql(copy, "PRAGMA integrity_check"), "ok");
    std::set<int64_t> copied;
    // group_concat gives the ids as one text such as 1,2,3, which is split at the commas.
    std::istringstream ids(runSql(copy, "SELECT group_concat(id) FROM runs"));
    for (std::string id; std::getline(ids, id, ',');) copied.insert(std::stoll(id));
    for (const int64_t id : before) EXPECT_TRUE(copied.contains(id)) << "run " << id;

    // The same board: the copy's entries are the served board's, less the
    // runs kept after the copy, in the same order and with the same ranks.
    BoardProcess fromCopy({"--database", copy, "--rate", "0"});
    const std::vector<std::string> served = entries(board, copied);
    EXPECT_EQ(entries(fromCopy, copied), served);
    EXPECT_EQ(served.size(), copied.size());
    EXPECT_EQ(get(fromCopy, "/api/board")["total"], copied.size());
}

TEST(BoardBackup, RefusesWhatItCannotCopyAndSaysWhy) {
    const std::string database = freshDatabase(DatabaseKind::Sqlite);
    // SQLite writes its file when something is first stored, so the table makes sure the last two
    // cases have a database to copy from.
    runSql(database, "CREATE TABLE t (x INTEGER)");
    const std::string folder = std::filesystem::path(database).parent_path();
    const struct {
        std::vector<std::string> arguments;
        std::string says;
    } cases[] = {
        {{"backup", folder + "/copy", "--database", "postgresql://board@127.0.0.1:5432/board"},
         "pg_dump"},
        {{"backup", folder + "/copy", "--database", folder + "/missing.sqlite"}, "no database"},
        {{"backup", database, "--database", database}, "cannot be the database itself"},
        {{"backup", "/nonexistent-folder/copy", "--database", database}, "cannot"},
    };
    for (const auto& [arguments, says] : cases) {
        const CommandResult result = runBoardCommand(arguments);
        // Exit status 1 is for a backup that could not be made; the refused metrics address above
        // ends with 2.
        EXPECT_EQ(result.status, 1) << arguments[1];
        EXPECT_NE(result.output.find(says), std::string::npos) << result.output;
    }
    // Opening a missing file with SQLite creates it by default, so a mistyped path could leave an
    // empty database behind.
    EXPECT_FALSE(std::filesystem::exists(folder + "/missing.sqlite")) << "nothing created";
    EXPECT_FALSE(std::filesystem::exists(folder + "/copy"));
}

}  // namespace
