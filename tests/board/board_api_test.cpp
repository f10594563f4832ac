/*
 * Drives a real board process over HTTP as its clients do, submitting runs and reading back
 * standings, run files, splits and pages, once on each kind of database. The fixture makes the
 * database before the test and the test itself starts the board, so a board can be killed and
 * another started on the same rows. Raw connections serve the tests that must stop partway through
 * a request, and runSql reads or changes rows without going through the board. The board knows a
 * run by its text, so tests that need several distinct runs put an idle key at differing frames of
 * one committed clear.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <future>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/board/board_client.h"
#include "tests/board/board_process.h"
#include "tests/board/raw_connection.h"
#include "tests/board/run_variants.h"
#include "tests/board/test_database.h"

// The board as a client sees it: a real mossfalcon-board process on a
// loopback port, over a real database of each kind. The expected times are
// the committed runs' own (their comments say where each game ends).

namespace {

using nlohmann::json;

// The parameter is the kind of database. The database belongs to the test and not to a board, so
// whatever one board kept is there for the next one started in the same test.
class BoardApiTest : public ::testing::TestWithParam<DatabaseKind> {
protected:
    void SetUp() override { database = freshDatabase(GetParam()); }
    void TearDown() override {
        // Printed for a failed test only; board is still null if the failure came before start.
        if (HasFailure() && board) std::cerr << "board's errors:\n" << board->errors();
    }
    // Puts --database and its value ahead of the given arguments, so start({"--rate", "0"}) passes
    // four. The new process is made before the old BoardProcess is destroyed: end the old one
    // first if the two must not run on the database together. A second call also leaves references
    // from the first one dangling.
    BoardProcess& start(std::vector<std::string> arguments = {}) {
        arguments.insert(arguments.begin(), {"--database", database});
        board = std::make_unique<BoardProcess>(arguments);
        return *board;
    }

    std::string database;
    std::unique_ptr<BoardProcess> board;
};

TEST_P(BoardApiTest, TheCommittedClearIsRankedOnceWhoeverSendsItAgain) {
    BoardProcess& board = start();
    const std::string clear = readFile(repositoryFile(CLEAR));
    const Answer first = post(board, submission("Ada", clear));
    ASSERT_EQ(first.status, 201) << first.text;
    EXPECT_EQ(first.body["name"], "Ada");
    EXPECT_EQ(first.body["time"], CLEAR_TIME);
    EXPECT_EQ(first.body["ms"], CLEAR_MS);
    EXPECT_EQ(first.body["frames"], CLEAR_FRAME);
    EXPECT_EQ(first.body["rank"], 1);
    ASSERT_TRUE(first.body.contains("key")) << "the submission that claims a name gets its key";

    // The same run text under another name is no error: 200 instead of 201 tells the sender that
    // it was already kept, and no key is given out, since nothing was claimed.
    const Answer again = post(board, submission("Bob", clear));
    ASSERT_EQ(again.status, 200) << again.text;
    EXPECT_EQ(again.body["id"], first.body["id"]);
    EXPECT_EQ(again.body["name"], "Ada") << "the first submitter keeps it";
    EXPECT_FALSE(again.body.contains("key"));

    const json standing = get(board, "/api/board");
    EXPECT_EQ(standing["total"], 1);
    ASSERT_EQ(standing["entries"].size(), 1u);
    EXPECT_EQ(standing["entries"][0]["rank"], 1);
    EXPECT_EQ(standing["entries"][0]["name"], "Ada");
    EXPECT_EQ(standing["entries"][0]["time"], CLEAR_TIME);
    EXPECT_EQ(standing["entries"][0]["id"], first.body["id"]);

    // The id is a JSON number, so dump() gives its bare digits, fit for a path; a JSON string
    // would come with its quotes.
    httplib::Client client = board.client();
    const auto file = client.Get("/api/runs/" + first.body["id"].dump());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->status, 200);
    EXPECT_EQ(file->body, clear) << "the run file exactly as sent";
    EXPECT_EQ(file->get_header_value("Content-Type"), "text/plain; charset=utf-8");

    const json runs = get(board, "/api/names/aDA");
    EXPECT_EQ(runs["name"], "Ada") << "names are found without regard to ASCII case";
    EXPECT_EQ(runs["runs"].size(), 1u);
    EXPECT_EQ(get(board, "/healthz")["status"], 200);
}

TEST_P(BoardApiTest, AClaimedNameTakesNewRunsOnlyWithItsKey) {
    BoardProcess& board = start();
    const std::string clear = readFile(repositoryFile(CLEAR));
    const Answer claimed = post(board, submission("Ada", clear));
    ASSERT_EQ(claimed.status, 201) << claimed.text;
    const std::string key = claimed.body["key"];

    // The text must differ from the first run's, or the board would take it for the run it already
    // has and the name's key would not be put to the test.
    const std::string second = withIdleKey(clear, 100, IDLE_KEY);
    const Answer withoutKey = post(board, submission("ADA", second));
    EXPECT_EQ(withoutKey.status, 403) << withoutKey.text;
    json wrongKey = submission("ada", second);
    // The right key with one character too many, which a check of the beginning alone would let
    // through.
    wrongKey["key"] = key + "0";
    EXPECT_EQ(post(board, wrongKey).status, 403);

    json withKey = submission("ada", second);
    withKey["key"] = key;
    // 201 here also shows that neither refusal above kept the run: had one done so, this same text
    // would be answered with 200.
    const Answer kept = post(board, withKey);
    ASSERT_EQ(kept.status, 201) << kept.text;
    EXPECT_EQ(kept.body["name"], "Ada") << "the name as its owner first wrote it";
    EXPECT_EQ(kept.body["time"], CLEAR_TIME) << "a key the game never reads changes no time";
    EXPECT_FALSE(kept.body.contains("key"));
    // Both runs have the same time and both are kept, but the standings count names while the
    // name's own page counts runs: 1 against 2.
    EXPECT_EQ(get(board, "/api/board")["total"], 1) << "one entry a name";
    EXPECT_EQ(get(board, "/api/names/Ada")["runs"].size(), 2u);
}

// A kept run's splits are its clear's own, worked out by hand from the
// committed clear's golden trace (tests/verifier/splits_command_test.cpp
// says how); a run kept before the board kept splits is played again for
// them once, and they are kept.
TEST_P(BoardApiTest, AKeptRunsSplitsAreItsClearsOwn) {
    BoardProcess& board = start({"--site", repositoryFile("web")});
    const Answer kept = post(board, submission("Ada", readFile(repositoryFile(CLEAR))));
    ASSERT_EQ(kept.status, 201) << kept.text;
    const std::string id = std::to_string(kept.body["id"].get<int64_t>());
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"wave 1", "00:06:233"}, {"wave 2", "00:10:400"}, {"wave 3", "00:14:566"},
        {"wave 4", "00:19:233"}, {"wave 5", "00:29:300"}, {"wave 6", "00:36:150"},
        {"wave 7", "00:37:733"}, {"wave 8", "00:45:416"}, {"wave 9", "00:46:933"},
        {"boss", "00:47:416"},   {"clear", CLEAR_TIME},
    };
    // Keeps the order of the answer, so the comparison with expected checks the sequence of the
    // splits as well as their times.
    auto splitsOf = [&](const json& answer) {
        std::vector<std::pair<std::string, std::string>> splits;
        for (const json& split : answer["splits"])
            splits.emplace_back(split["split"], split["time"]);
        return splits;
    };
    const json first = get(board, "/api/runs/" + id + "/splits");
    EXPECT_EQ(splitsOf(first), expected) << first;
    // The frame is a figure of its own, not the time in another form: 00:06:233 is 374 sixtieths
    // of a second, while the split lies at frame 404.
    EXPECT_EQ(first["splits"][0]["frame"], 404);

    // Empties the column behind the running board's back, which makes the row look like one kept
    // without splits. The request after it must work them out again, and only then can the column
    // be read to see that they were written.
    runSql(database, "UPDATE runs SET splits = '' WHERE id = " + id);
    EXPECT_EQ(splitsOf(get(board, "/api/runs/" + id + "/splits")), expected) << "played again";
    EXPECT_NE(runSql(database, "SELECT splits FROM runs WHERE id = " + id), "") << "and kept";
    EXPECT_EQ(get(board, "/api/runs/999/splits")["status"], 404);

    // The board's page: Race beside Watch, the splits a tap away, and the
    // name's best parts, which for one run add up to its time.
    const std::string page = get(board, "/")["text"];
    EXPECT_NE(page.find("<a href=\"/play/?race=" + id + "\">Race</a>"), std::string::npos) << page;
    EXPECT_NE(page.find("<summary>Splits</summary>"), std::string::npos);
    // Asked for in lower case though the name was claimed as Ada, so the page's lookup ignores
    // case too.
    const std::string named = get(board, "/?name=ada")["text"];
    EXPECT_NE(named.find("Sum of the best parts</td><td class=\"time\">" + std::string(CLEAR_TIME)),
              std::string::npos)
        << named;
}

// One submission that must be turned away. The strings are borrowed, so text built at run time,
// such as parting, has to outlive the list of cases.
struct Refusal {
    const char* what;
    int status;
    const char* words;  // found in the error
};

TEST_P(BoardApiTest, RefusesWhatIsNotAProvenClearAndSaysWhy) {
    BoardProcess& board = start();
    const std::string checked = readFile(repositoryFile(CHECKED_CLEAR));
    // A press of fire from the 20th frame line on, with its release, 3
    // frames later (where there is room for it): the mirror stands later, and
    // the game parts from the recording between the checks around it (one
    // each 60 frames).
    constexpr int FIRE = 122;
    size_t line = 20;
    // Passes over lines until a press of fire can move 3 frames later without changing anything
    // else. The gap after its release must be over 3 frames, so the lines stay in order. The press
    // must lie 1 to 56 frames past a check, so that even moved (56 + 3 = 59) it stays before the
    // next one; on a check itself, the range worked out below would start too late.
    while (!lineHoldsKey(checked, line, FIRE) ||
           frameOfLine(checked, line + 2) - frameOfLine(checked, line + 1) <= 3 ||
           frameOfLine(checked, line) % 60 >= 57 || frameOfLine(checked, line) % 60 == 0) {
        ++line;
    }
    const uint32_t moved = frameOfLine(checked, line);
    // Rounds down to the last check before the moved press: for a press at frame 1210 that is
    // 1200, and the message must name frames 1201 to 1260.
    const uint32_t lastMatched = moved / 60 * 60;
    const std::string parting = "part in frames " + std::to_string(lastMatched + 1) + " to " +
                                std::to_string(lastMatched + 60);
    // The checked clear, a proven run but for being taken over at frame 600.
    std::string practice = checked;
    // The text searched for is 8 characters long, newlines included, so the new line goes in
    // directly after the seed line. The search starts with a newline, so the seed must not be the
    // recording's first line.
    practice.insert(practice.find("\nseed 7\n") + 8, "practice 600\n");
    // Taken over before its first frame: still not one run's time.
    std::string practiceFromStart = checked;
    practiceFromStart.insert(practiceFromStart.find("\nseed 7\n") + 8, "practice 0\n");
    // The statuses fall into groups: 422 for a run that can be read but does not count as a clear,
    // 400 for a body or run that cannot be read, 413 for size. The oversized run is a single
    // comment line of 300 KiB, so it is its length that has to be refused.
    const std::vector<std::pair<Refusal, std::string>> cases = {
        {{"the game over replay", 422, "no GAME CLEAR"},
         submission("Ada", readFile(repositoryFile(GAME_OVER))).dump()},
        {{"an input moved", 422, parting.c_str()},
         submission("Ada", withLinesMoved(checked, line, 2, 3)).dump()},
        {{"a practice run", 422,
          "the run is practice: it was taken over from a watched run at frame 600 and played "
          "by hand from there"},
         submission("Ada", practice).dump()},
        {{"a run taken over at frame 0", 422, "taken over from a watched run at frame 0 "},
         submission("Ada", practiceFromStart).dump()},
        {{"a malformed run", 400, "line 3: unknown token 'jump'"},
         submission("Ada", "seed 7\n30 key=32\n40 jump\n").dump()},
        {{"a body over 256 KiB", 413, "256 KiB"},
         submission("Ada", "# " + std::string(300 * 1024, 'x') + "\n").dump()},
        {{"malformed JSON", 400, "not a JSON object"}, "{\"name\": \"Ada\", "},
        {{"no run", 400, "\"run\""}, json{{"name", "Ada"}}.dump()},
        {{"a link that is not one", 400, "base64url"},
         json{{"name", "Ada"}, {"link", "not a link!"}}.dump()},
    };
    for (const auto& [refusal, body] : cases) {
        const Answer answer = post(board, body);
        EXPECT_EQ(answer.status, refusal.status) << refusal.what << ": " << answer.text;
        // value() gives an empty string when the answer has no error field, which then fails the
        // search for the words instead of throwing.
        EXPECT_NE(answer.body.value("error", "").find(refusal.words), std::string::npos)
            << refusal.what << ": " << answer.text;
    }
    EXPECT_EQ(get(board, "/api/board")["total"], 0);
}

TEST_P(BoardApiTest, ARunLongerThanTwentyMinutesIsRefusedAtOnce) {
    BoardProcess& board = start();
    std::string run = "seed 7\n30 key=32\n";
    // Builds 800 lines, 100 frames apart, that switch between key 273 and no key, with the last at
    // frame 80000. The limit is 72000 frames, 20 minutes at 60 a second.
    for (int frame = 100; frame <= 80000; frame += 100) {
        run += std::to_string(frame) + (frame % 200 ? " key=273\n" : "\n");
    }
    // Taken after the run is built, so only the request is timed. The one-second bound is what
    // tells a refusal by length from one reached by playing the frames.
    const auto started = std::chrono::steady_clock::now();
    const Answer answer = post(board, submission("Ada", run));
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(answer.status, 422) << answer.text;
    EXPECT_NE(answer.text.find("72000"), std::string::npos) << answer.text;
    EXPECT_LT(took, std::chrono::seconds(1));
}

TEST_P(BoardApiTest, HostileNamesAreKeptAsTextOrRefused) {
    BoardProcess& board = start();
    const std::string clear = readFile(repositoryFile(CLEAR));
    struct Name {
        std::string sent;
        std::string kept;  // empty: refused
    };
    // Quotes, markup, SQL and non-ASCII letters are kept as they are, and outer spaces are
    // trimmed. Refused are 25 letters, a control character, a zero-width space, and names that are
    // empty or nothing but spaces.
    const std::vector<Name> names = {
        {"\"'><script>x</script>", "\"'><script>x</script>"},
        {"x'); DROP TABLE runs;--", "x'); DROP TABLE runs;--"},
        {"  Ada Lovelace  ", "Ada Lovelace"},
        {"ÆØÅ 日本語 🦅", "ÆØÅ 日本語 🦅"},
        {std::string(25, 'n'), ""},
        {"bell\a", ""},
        {"   ", ""},
        {"", ""},
        {"zero\u200bwidth", ""},
    };
    uint32_t frame = 100;
    size_t kept = 0;
    for (const Name& name : names) {
        // The frame goes up with each name, so each run is a new one. Were the text repeated, the
        // board would answer with the first submitter's name and say nothing about this one.
        const Answer answer =
            post(board, submission(name.sent, withIdleKey(clear, frame++, IDLE_KEY)));
        if (name.kept.empty()) {
            EXPECT_EQ(answer.status, 400) << json(name.sent).dump() << ": " << answer.text;
            continue;
        }
        ++kept;
        ASSERT_EQ(answer.status, 201) << json(name.sent).dump() << ": " << answer.text;
        EXPECT_EQ(answer.body["name"], name.kept);
    }
    const json standing = get(board, "/api/board");
    ASSERT_EQ(standing["total"], kept) << "the database is intact";
    std::vector<std::string> shown;
    for (const json& entry : standing["entries"]) shown.push_back(entry["name"]);
    for (const Name& name : names) {
        if (!name.kept.empty()) {
            EXPECT_NE(std::find(shown.begin(), shown.end(), name.kept), shown.end()) << name.kept;
        }
    }
    httplib::Client client = board.client();
    const auto page = client.Get("/");
    ASSERT_TRUE(page);
    // Relies on the page having no plain script tag of its own, one without attributes; the check
    // below makes sure the name is there in escaped form and not merely left out.
    EXPECT_EQ(page->body.find("<script>"), std::string::npos) << "names are text on the page";
    EXPECT_NE(page->body.find("&lt;script&gt;x&lt;/script&gt;"), std::string::npos);
}

// Killed at random moments while a client submits distinct runs, the board
// keeps every run it answered 201 for, and its database stays whole.
TEST_P(BoardApiTest, EveryKeptRunSurvivesTheBoardKilledAtRandomMoments) {
    const std::string clear = readFile(repositoryFile(CLEAR));
    // A fixed seed repeats the same waits in each run of the test; where they catch the board
    // still depends on the machine.
    std::mt19937 random(20261216);
    std::vector<int64_t> kept;
    uint32_t frame = 100;
    for (int kill = 0; kill < 20; ++kill) {
        // No rate limit: past it, the client's loop would be refused as fast
        // as it can connect and fill the loopback's ports with closed ones.
        BoardProcess& board = start({"--rate", "0"});
        std::atomic<bool> stop{false};
        std::atomic<int> answeredCount{0};
        // Written by the client thread alone and read here only after join, so it needs no lock.
        // The atomic count beside it is what can be polled meanwhile.
        std::vector<int64_t> answered;
        std::thread client([&] {
            while (!stop) {
                const Answer answer = post(board, submission("p" + std::to_string(frame),
                                                             withIdleKey(clear, frame, IDLE_KEY)));
                // Goes on across the kills, so no name or run is ever sent twice, and a run whose
                // answer was lost is not tried again.
                ++frame;
                if (answer.status == 201) {
                    answered.push_back(answer.body["id"].get<int64_t>());
                    ++answeredCount;
                }
                if (answer.status == 0) break;  // killed
            }
        });
        // The kill comes at a random moment after the first run this board
        // kept, however slowly it runs (under the sanitizers, say).
        for (int wait = 0; wait < 3000 && answeredCount == 0; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 300));
        // The kill comes before stop is set, so the client is still submitting when the board
        // dies; the other way round it could finish its request in peace.
        board.kill();
        stop = true;
        client.join();
        kept.insert(kept.end(), answered.begin(), answered.end());
    }
    ASSERT_GE(kept.size(), 20u) << "the client got runs kept between the kills";

    BoardProcess& board = start();
    const json standing = get(board, "/api/board?limit=100");
    // At least, not exactly: a board may have kept a run and been killed before its 201 got out,
    // and such a run is in the database but not in kept.
    EXPECT_GE(standing["total"].get<size_t>(), kept.size());
    httplib::Client client = board.client();
    for (int64_t id : kept) {
        const auto file = client.Get("/api/runs/" + std::to_string(id));
        ASSERT_TRUE(file);
        EXPECT_EQ(file->status, 200) << "run " << id << " was answered 201 and is gone";
    }
    board.terminate();
    if (GetParam() == DatabaseKind::Sqlite) {
        EXPECT_EQ(runSql(database, "PRAGMA integrity_check"), "ok");
    }
    EXPECT_GE(std::stoul(runSql(database, "SELECT count(*) FROM runs")), kept.size());
}

// SIGTERM lets a request in flight finish, then the board ends with 0: the
// request is sent in two halves, with the signal between them.
TEST_P(BoardApiTest, SigtermFinishesTheRequestInFlight) {
    BoardProcess& board = start();
    const std::string body = submission("Ada", readFile(repositoryFile(CLEAR))).dump();
    const std::string request =
        "POST /api/runs HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "Content-Type: application/json\r\nConnection: close\r\n"
        "Content-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body;
    RawConnection connection(board.port);
    // Content-Length promises the whole body, so after the first half the board must still be
    // waiting for the rest when the signal comes.
    const size_t half = request.size() / 2;
    ASSERT_TRUE(connection.send(request.substr(0, half)));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::kill(board.pid, SIGTERM);
    // Gives the signal time to be acted on while the request is still incomplete.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(connection.send(request.substr(half)));
    const std::string answer = connection.receiveAll(std::chrono::seconds(30));
    // rfind with position 0 matches only at the very start, which makes this a test of the status
    // line.
    EXPECT_EQ(answer.rfind("HTTP/1.1 201", 0), 0u) << answer;
    EXPECT_EQ(board.terminate(), 0);
}

// A client that sends its request's body a byte at a time is cut off once
// the request's 10 s are over, and others are served meanwhile. (Its
// headers have 5 s: tests/board/board_network_test.cpp.)
TEST_P(BoardApiTest, ASlowClientIsCutOffAfterTenSeconds) {
    BoardProcess& board = start();
    RawConnection slow(board.port);
    const std::string request =
        "POST /api/runs HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
        "Content-Length: 1000\r\n\r\n{\"name\": \"";
    ASSERT_TRUE(slow.send(request));
    const auto started = std::chrono::steady_clock::now();
    bool cut = false;
    while (std::chrono::steady_clock::now() - started < std::chrono::seconds(15)) {
        // A send can succeed after the other side has closed, as the system only takes the byte
        // into its buffer, so the connection is also asked directly.
        if (!slow.send("a") || slow.closedByPeer()) {
            cut = true;
            break;
        }
        EXPECT_EQ(get(board, "/healthz")["status"], 200);
        // At two bytes a second, 15 s add about 30 of the promised 1000, so the body cannot
        // complete and only a time limit can end the request.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_TRUE(cut) << "still connected after 15 s";
    // The bounds leave room on both sides of 10 s: the clock here starts after the first bytes
    // were sent, and a cut is noticed only at the next turn of the loop.
    EXPECT_GE(took, std::chrono::milliseconds(9500));
    EXPECT_LT(took, std::chrono::seconds(13));
}

// Each test above runs once per kind, with the kind's name in the test's own.
INSTANTIATE_TEST_SUITE_P(Databases, BoardApiTest,
                         ::testing::Values(DatabaseKind::Sqlite, DatabaseKind::Postgres),
                         [](const auto& info) { return databaseKindName(info.param); });

}  // namespace
