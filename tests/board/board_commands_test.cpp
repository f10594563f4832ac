#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "tests/board/board_client.h"
#include "tests/board/test_database.h"

// The board's commands besides serve (reverify and moderation), on the
// same databases a serving board uses, and boards sharing one database.

namespace {

using nlohmann::json;

// TEXT as an SQL string literal.
std::string quoted(const std::string& text) {
    std::string literal = "'";
    for (char c : text) literal += c == '\'' ? std::string("''") : std::string(1, c);
    return literal + "'";
}

class BoardCommandsTest : public ::testing::TestWithParam<DatabaseKind> {
protected:
    void SetUp() override { database = freshDatabase(GetParam()); }
    std::unique_ptr<BoardProcess> serve() {
        return std::make_unique<BoardProcess>(std::vector<std::string>{"--database", database});
    }
    CommandResult command(std::vector<std::string> words) {
        words.insert(words.end(), {"--database", database});
        return runBoardCommand(words);
    }
    int64_t keep(BoardProcess& board, const std::string& name, uint32_t frame) {
        const Answer answer = post(board, submission(name, distinctClear(frame)));
        EXPECT_EQ(answer.status, 201) << answer.text;
        return answer.body.value("id", int64_t{0});
    }
    std::string database;
};

// A run the game no longer takes to its time leaves the board (and is
// kept); once the game does again, or a moderator's work is undone, the
// board shows what the game proves.
TEST_P(BoardCommandsTest, ReverifyTakesOffWhatTheGameNoLongerProves) {
    int64_t ada = 0;
    {
        auto board = serve();
        ada = keep(*board, "Ada", 100);
        keep(*board, "Grace", 101);
    }
    // As if the rules had changed under Ada's run: her file is now a game over.
    const std::string gameOver = readFile(repositoryFile(GAME_OVER));
    runSql(database,
           "UPDATE runs SET run = " + quoted(gameOver) + " WHERE id = " + std::to_string(ada));

    const CommandResult reverified = command({"reverify"});
    EXPECT_EQ(reverified.status, 0) << reverified.output;
    EXPECT_NE(reverified.output.find("1 kept, 1 taken off"), std::string::npos)
        << reverified.output;
    const CommandResult listed = command({"list", "ada"});
    EXPECT_NE(listed.output.find("off: no longer reaches its time: the run holds no GAME CLEAR"),
              std::string::npos)
        << listed.output;
    {
        auto board = serve();
        EXPECT_EQ(get(*board, "/api/board")["total"], 1);
        EXPECT_EQ(get(*board, "/api/runs/" + std::to_string(ada))["text"], gameOver)
            << "taken off, never deleted";
    }

    // A new version of the game at start: every run is played again, and
    // Ada's, its file mended, comes back.
    runSql(database, "UPDATE runs SET run = " + quoted(distinctClear(100)) +
                         " WHERE id = " + std::to_string(ada));
    runSql(database, "UPDATE settings SET value = 'mossfalcon 0.0.1' WHERE key = 'game_version'");
    auto board = serve();
    EXPECT_EQ(get(*board, "/api/board")["total"], 2);
    board->terminate();
    EXPECT_NE(board->errors().find("1 put back"), std::string::npos) << board->errors();
}

// A kept run that the game now plays to another clear, slower or faster
// than the time kept, no longer shows its time: taken off, the new time named.
TEST_P(BoardCommandsTest, ReverifyTakesOffARunWhoseTimeMovedEitherWay) {
    struct Kept {
        const char* name;
        uint32_t idleFrame;
        const char* time;  // as if the game had once reached this clear
        int ms;
        int frames;  // and the frame that clear showed at
        int64_t id = 0;
    };
    std::vector<Kept> runs = {
        {"Ada", 100, "00:50:000", 50000, CLEAR_FRAME - 211},    // now slower
        {"Grace", 101, "00:56:016", 56016, CLEAR_FRAME + 150},  // now faster
    };
    {
        auto board = serve();
        for (Kept& run : runs) run.id = keep(*board, run.name, run.idleFrame);
    }
    for (const Kept& run : runs) {
        runSql(database, "UPDATE runs SET time = " + quoted(run.time) + ", ms = " +
                             std::to_string(run.ms) + ", frames = " + std::to_string(run.frames) +
                             " WHERE id = " + std::to_string(run.id));
    }
    const CommandResult reverified = command({"reverify"});
    EXPECT_EQ(reverified.status, 0) << reverified.output;
    EXPECT_NE(reverified.output.find("0 kept, 2 taken off"), std::string::npos)
        << reverified.output;
    for (const Kept& run : runs) {
        const CommandResult listed = command({"list", run.name});
        EXPECT_NE(listed.output.find("off: no longer reaches its time: the game now reaches " +
                                     std::string(CLEAR_TIME) + " at frame " +
                                     std::to_string(CLEAR_FRAME)),
                  std::string::npos)
            << run.name << ": " << listed.output;
    }
}

TEST_P(BoardCommandsTest, ModeratorsListRemoveAndRename) {
    int64_t ada = 0;
    {
        auto board = serve();
        ada = keep(*board, "Ada", 100);
        keep(*board, "Grace", 101);
    }
    const CommandResult listed = command({"list"});
    EXPECT_EQ(listed.status, 0);
    EXPECT_NE(listed.output.find(std::to_string(ada) + "\tAda\t" + CLEAR_TIME), std::string::npos)
        << listed.output;

    EXPECT_EQ(command({"remove", std::to_string(ada)}).status, 0);
    EXPECT_EQ(command({"remove", "999999"}).status, 1);
    EXPECT_NE(command({"list", "Ada"}).output.find("off: removed"), std::string::npos);
    // A removed run stays off through a reverify.
    EXPECT_EQ(command({"reverify"}).status, 0);

    EXPECT_EQ(command({"rename", "grace", "Grace Hopper"}).status, 0);
    const CommandResult taken = command({"rename", "Ada", "grace hopper"});
    EXPECT_EQ(taken.status, 1);
    EXPECT_NE(taken.output.find("taken"), std::string::npos) << taken.output;
    EXPECT_EQ(command({"rename", "Ada", "bell\a"}).status, 1);

    auto board = serve();
    const json standing = get(*board, "/api/board");
    ASSERT_EQ(standing["total"], 1);
    EXPECT_EQ(standing["entries"][0]["name"], "Grace Hopper");
}

INSTANTIATE_TEST_SUITE_P(Databases, BoardCommandsTest,
                         ::testing::Values(DatabaseKind::Sqlite, DatabaseKind::Postgres),
                         [](const auto& info) { return databaseKindName(info.param); });

// Two boards, as behind a load balancer, on one PostgreSQL database: what
// either keeps, both show, and one run sent to both at once is kept once.
TEST(BoardsSharingADatabase, ShowOneBoard) {
    const std::string database = freshDatabase(DatabaseKind::Postgres);
    BoardProcess first({"--database", database});
    BoardProcess second({"--database", database});
    for (uint32_t i = 0; i < 10; ++i) {
        BoardProcess& board = i % 2 ? second : first;
        const Answer answer =
            post(board, submission("p" + std::to_string(i), distinctClear(100 + i)));
        EXPECT_EQ(answer.status, 201) << answer.text;
    }
    std::future<Answer> one = std::async(
        std::launch::async, [&] { return post(first, submission("Ada", distinctClear(200))); });
    const Answer other = post(second, submission("Grace", distinctClear(200)));
    const Answer answer = one.get();
    EXPECT_EQ(std::min(answer.status, other.status), 200);
    EXPECT_EQ(std::max(answer.status, other.status), 201);
    EXPECT_EQ(answer.body["id"], other.body["id"]);

    const json fromFirst = get(first, "/api/board");
    EXPECT_EQ(fromFirst["total"], 11);
    EXPECT_EQ(fromFirst["entries"], get(second, "/api/board")["entries"]);

    // A board keeps its pages for a second at most: a run the other keeps
    // shows on it soon after, though it has just read the board.
    EXPECT_EQ(post(second, submission("Late", distinctClear(300))).status, 201);
    const auto kept = std::chrono::steady_clock::now();
    while (get(first, "/api/board")["total"] != 12 &&
           std::chrono::steady_clock::now() - kept < std::chrono::seconds(5)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(get(first, "/api/board")["total"], 12);
}

TEST(BoardCommandLine, SaysHowToUseItAndRefusesWhatItDoesNotKnow) {
    const CommandResult help = runBoardCommand({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("usage: mossfalcon-board serve"), std::string::npos);
    const CommandResult version = runBoardCommand({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output.rfind("mossfalcon-board ", 0), 0u) << version.output;
    for (const std::vector<std::string>& wrong : {std::vector<std::string>{},
                                                  {"serve", "now"},
                                                  {"remove"},
                                                  {"serve", "--listen", "8080"},
                                                  {"serve", "--rate", "-1"},
                                                  {"submit", "http://127.0.0.1:1/", "run.txt"},
                                                  {"submit", "--name", "Ada"},
                                                  {"fetch", "http://127.0.0.1:1/api/runs/1"},
                                                  {"dance"}}) {
        EXPECT_EQ(runBoardCommand(wrong).status, 2) << (wrong.empty() ? "" : wrong[0]);
    }
}

}  // namespace
