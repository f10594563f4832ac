#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <vector>

#include "board/run_link.h"
#include "tests/board/board_client.h"
#include "tests/board/raw_connection.h"
#include "tests/board/test_database.h"

// What the board does against clients that push it: too many submissions,
// a full queue, paths that climb out of the site, links that inflate, runs
// that kill the process playing them, and names meant to become markup on
// its pages. None of this depends on the database, so a SQLite file serves.

namespace {

using nlohmann::json;

// A run of 72,000 frames, the longest the board plays, with no clear in it:
// it holds a worker for the longest time a submission can.
std::string longestRun() { return "seed 1\n30 key=32\n31\n72000\n"; }

// A process's state letter ('R', 'S', 'Z' once dead and not yet reaped).
char processState(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

class BoardGuardTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (HasFailure() && board) std::cerr << "board's errors:\n" << board->errors();
    }
    BoardProcess& start(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--database", freshDatabase(DatabaseKind::Sqlite)});
        board = std::make_unique<BoardProcess>(arguments);
        return *board;
    }
    std::unique_ptr<BoardProcess> board;
};

TEST_F(BoardGuardTest, SubmissionsPastTheRateWaitAndSayHowLong) {
    BoardProcess& board = start({"--rate", "3"});
    for (int i = 0; i < 3; ++i) EXPECT_EQ(post(board, submission("Ada", "40 jump\n")).status, 400);
    const Answer refused = post(board, submission("Ada", "40 jump\n"));
    EXPECT_EQ(refused.status, 429) << refused.text;
    EXPECT_NE(refused.body.value("error", "").find("3 a minute"), std::string::npos);
    // One submission back in the bucket every 20 s.
    ASSERT_FALSE(refused.retryAfter.empty());
    EXPECT_GE(std::stoi(refused.retryAfter), 1);
    EXPECT_LE(std::stoi(refused.retryAfter), 20);
    EXPECT_EQ(get(board, "/api/board")["status"], 200) << "reading the board is not counted";
}

TEST_F(BoardGuardTest, AFullQueueRefusesWithRetryAfter) {
    BoardProcess& board = start({"--workers", "1", "--queue", "1", "--rate", "0"});
    std::vector<std::future<Answer>> answers;
    for (int i = 0; i < 12; ++i) {
        answers.push_back(std::async(std::launch::async,
                                     [&] { return post(board, submission("Ada", longestRun())); }));
    }
    int played = 0;
    int busy = 0;
    for (auto& answer : answers) {
        const Answer got = answer.get();
        if (got.status == 422) {
            ++played;
        } else {
            EXPECT_EQ(got.status, 503) << got.text;
            EXPECT_EQ(got.retryAfter, "1");
            ++busy;
        }
    }
    // One worker and one place in the queue: twelve at once cannot all wait.
    EXPECT_GE(played, 1);
    EXPECT_GE(busy, 1);
}

TEST_F(BoardGuardTest, TheSiteIsServedAndNothingOutsideIt) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("board-site-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "site");
    std::ofstream(folder / "site" / "index.html") << "the game";
    std::ofstream(folder / "secret.txt") << "SECRET";
    BoardProcess& board = start({"--site", (folder / "site").string()});
    EXPECT_EQ(get(board, "/play/")["text"], "the game");
    for (const char* path :
         {"/play/../secret.txt", "/play/%2e%2e/secret.txt", "/play/..%2fsecret.txt",
          "/play/%2e%2e%2fsecret.txt", "/play//../secret.txt"}) {
        RawConnection connection(board.port);
        ASSERT_TRUE(connection.send(std::string("GET ") + path +
                                    " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
        const std::string answer = connection.receiveAll(std::chrono::seconds(10));
        EXPECT_EQ(answer.find("SECRET"), std::string::npos) << path;
        EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), std::string::npos) << path << ": " << answer;
    }
    std::filesystem::remove_all(folder);
}

// The pages show 50 names a page, each name only as text (in the table, in
// the link to its runs and on its own page), run no script but the board's
// own file, and refuse an odd page.
TEST_F(BoardGuardTest, PagesShowFiftyNamesAPageEachOnlyAsText) {
    BoardProcess& board = start({"--rate", "0"});
    const std::string hostile = "<img src=x onerror=f()>";
    ASSERT_EQ(post(board, submission(hostile, distinctClear(100))).status, 201);
    for (uint32_t i = 1; i <= 50; ++i) {
        ASSERT_EQ(post(board, submission("p" + std::to_string(i), distinctClear(100 + i))).status,
                  201);
    }
    httplib::Client client = board.client();
    const auto first = client.Get("/");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 200);
    const std::string policy = first->get_header_value("Content-Security-Policy");
    EXPECT_NE(policy.find("script-src 'self'"), std::string::npos) << policy;
    EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos) << policy;

    auto rows = [](const std::string& html) {
        size_t count = 0;
        for (size_t at = html.find("<tr><td"); at != std::string::npos;
             at = html.find("<tr><td", at + 1)) {
            ++count;
        }
        return count;
    };
    // Every time is the committed clear's, so the earliest submission, the
    // hostile name, ranks first.
    const std::string escaped = "&lt;img src=x onerror=f()&gt;";
    EXPECT_EQ(rows(first->body), 50u);
    EXPECT_NE(first->body.find(">" + escaped + "</a>"), std::string::npos);
    EXPECT_NE(first->body.find("/?name=%3Cimg%20src%3Dx%20onerror%3Df%28%29%3E"),
              std::string::npos);
    EXPECT_NE(first->body.find("href=\"/?page=2\">Slower"), std::string::npos);
    EXPECT_EQ(first->body.find("Faster"), std::string::npos);

    const json second = get(board, "/?page=2&part=live");
    EXPECT_EQ(second["status"], 200);
    const std::string part = second["text"];
    EXPECT_EQ(rows(part), 1u);
    EXPECT_NE(part.find("<td class=\"rank\">51</td>"), std::string::npos) << part;
    EXPECT_NE(part.find("href=\"/?page=1\">Faster"), std::string::npos);
    EXPECT_EQ(part.find("<html"), std::string::npos) << "the live part only";

    const json named = get(board, "/?name=%3CIMG%20src%3Dx%20onerror%3Df%28%29%3E");
    EXPECT_EQ(named["status"], 200) << "names are found without regard to case";
    const std::string namePage = named["text"];
    EXPECT_NE(namePage.find("<h2 class=\"name\">" + escaped + "</h2>"), std::string::npos);
    EXPECT_NE(namePage.find(CLEAR_TIME), std::string::npos);
    for (const std::string& html : {first->body, part, namePage}) {
        EXPECT_EQ(html.find("<img"), std::string::npos) << html;
        EXPECT_EQ(html.find("<script>"), std::string::npos) << html;
    }

    struct Case {
        std::string path;
        int status;
        std::string shows;
    };
    for (const Case& c : std::vector<Case>{{"/?page=0", 400, "page must be a number from 1"},
                                           {"/?page=x", 400, "page must be a number from 1"},
                                           {"/?page=9", 200, "No names on this page."},
                                           {"/?name=nobody", 404, "No runs on the board"},
                                           {"/board.js", 200, "part', 'live'"},
                                           {"/board.css", 200, "monospace"}}) {
        const json answer = get(board, c.path);
        EXPECT_EQ(answer["status"], c.status) << c.path;
        EXPECT_NE(answer.value("text", "").find(c.shows), std::string::npos) << c.path;
    }
}

TEST_F(BoardGuardTest, ALinkIsTheRunItCarriesAndMayNotInflatePastTheLimit) {
    BoardProcess& board = start({});
    const std::string clear = readFile(repositoryFile(CLEAR));
    const Answer kept = post(board, json{{"name", "Ada"}, {"link", RunLink::encode(clear)}});
    ASSERT_EQ(kept.status, 201) << kept.text;
    EXPECT_EQ(kept.body["time"], CLEAR_TIME);
    EXPECT_EQ(get(board, "/api/runs/" + kept.body["id"].dump())["text"], clear);

    // A few kilobytes that would inflate to a megabyte.
    const std::string bomb = RunLink::encode("# " + std::string(1 << 20, 'x') + "\n");
    ASSERT_LT(bomb.size(), 8000u);
    const Answer refused = post(board, json{{"name", "Ada"}, {"link", bomb}});
    EXPECT_EQ(refused.status, 413) << refused.text;

    // A link carries bytes, not text: what no database keeps as text is
    // refused before it is played.
    for (const std::string& bytes :
         {std::string("seed 7\n# \xff\n"), std::string("seed 7\n#\0\n", 10)}) {
        const Answer binary = post(board, json{{"name", "Ada"}, {"link", RunLink::encode(bytes)}});
        EXPECT_EQ(binary.status, 400) << binary.text;
    }
}

// Runs played at once are played by separate processes, each with a game
// of its own: every answer is its own run's. A worker that dies costs the
// run it was given alone, and another takes its place.
TEST_F(BoardGuardTest, WorkersPlayRunsApartAndOneLostIsReplaced) {
    BoardProcess& board = start({"--workers", "2", "--rate", "0"});
    const std::string gameOver = readFile(repositoryFile(GAME_OVER));
    std::vector<std::future<Answer>> answers;
    for (int i = 0; i < 16; ++i) {
        answers.push_back(std::async(std::launch::async, [&, i] {
            return i % 2 ? post(board, submission("p" + std::to_string(i), distinctClear(100 + i)))
                         : post(board, submission("p" + std::to_string(i), gameOver));
        }));
    }
    for (int i = 0; i < 16; ++i) {
        const Answer got = answers[i].get();
        if (i % 2) {
            EXPECT_EQ(got.status, 201) << got.text;
            EXPECT_EQ(got.body["time"], CLEAR_TIME);
        } else {
            EXPECT_EQ(got.status, 422) << got.text;
            EXPECT_NE(got.text.find("no GAME CLEAR"), std::string::npos) << got.text;
        }
    }

    EXPECT_EQ(childrenOf(board.pid).size(), 2u) << "a process a worker";

    // One worker, killed: the run it is given next is answered 500, and a
    // new worker plays the one after.
    BoardProcess& alone = start({"--workers", "1", "--rate", "0"});
    const std::vector<pid_t> workers = childrenOf(alone.pid);
    ASSERT_EQ(workers.size(), 1u);
    kill(workers[0], SIGKILL);
    // Dead before the run is sent: the board has not reaped it yet.
    for (int wait = 0; wait < 500 && processState(workers[0]) != 'Z'; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(processState(workers[0]), 'Z');
    const Answer lost = post(alone, submission("Ada", distinctClear(98)));
    EXPECT_EQ(lost.status, 500) << lost.text;
    const Answer after = post(alone, submission("Grace", distinctClear(99)));
    EXPECT_EQ(after.status, 201) << after.text;
    const std::vector<pid_t> replaced = childrenOf(alone.pid);
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_NE(replaced[0], workers[0]);
}

}  // namespace
