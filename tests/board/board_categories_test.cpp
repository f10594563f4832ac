#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "tests/board/board_client.h"
#include "tests/board/test_database.h"

// The board's categories as players meet them: the day's challenge, a
// fixed seed's board, open and assisted, and the keepers' review. The
// board's clock and its secret are the test's, so that the day's seed is
// known: keyed with "daily-test-secret", HMAC-SHA-256 gives (first 32 bits,
// worked out with `openssl dgst -sha256 -hmac`) 1886245954 for 2026-12-18
// and 1060673537 for 2026-12-19.

namespace {

using nlohmann::json;

constexpr const char* SECRET = "daily-test-secret";
constexpr const char* DAILY_CLEAR = "tests/board/clear-daily.txt";  // seed 1886245954
constexpr const char* DAILY_TIME = "00:53:233";
constexpr uint32_t SEED_OF_18TH = 1886245954;
constexpr uint32_t SEED_OF_19TH = 1060673537;

// The committed clear as the clear finder writes its runs now.
std::string assistedClear() {
    std::string text = readFile(repositoryFile(CLEAR));
    text.replace(text.find("seed 7\n"), 7, "seed 7\nassisted clear_finder\n");
    return text;
}

json category(const std::string& name, int rank, const std::string& date = "") {
    json line{{"category", name}, {"rank", rank}};
    if (!date.empty()) line["date"] = date;
    return line;
}

class BoardCategoriesTest : public ::testing::TestWithParam<DatabaseKind> {
protected:
    // A database migrated by the board and holding the test's secret.
    std::string database() {
        const std::string made = freshDatabase(GetParam());
        const CommandResult migrated = runBoardCommand({"list", "--database", made});
        EXPECT_EQ(migrated.status, 0) << migrated.output;
        runSql(made, "INSERT INTO settings (key, value) VALUES ('daily_secret', '" +
                         std::string(SECRET) + "')");
        return made;
    }
    // A board on `db` whose clock starts at `now` (UTC).
    std::unique_ptr<BoardProcess> serve(const std::string& db, const std::string& now,
                                        std::vector<std::string> arguments = {}) {
        arguments.insert(arguments.begin(), {"--database", db, "--rate", "0"});
        return std::make_unique<BoardProcess>(
            arguments, std::vector<std::string>{"MOSSFALCON_BOARD_CLOCK=" + now});
    }
};

// Seed 7 is no day's seed here: the committed clear is on its seed's board
// and on open, ranked first on both, and on no day's.
TEST_P(BoardCategoriesTest, TheCommittedClearIsOnOpenAndItsSeedsBoard) {
    const std::string db = database();
    auto board = serve(db, "2026-12-18T12:00:00Z", {"--seed-board", "7"});
    const Answer kept = post(*board, submission("Ada", readFile(repositoryFile(CLEAR))));
    ASSERT_EQ(kept.status, 201) << kept.text;
    EXPECT_EQ(kept.body["status"], "on the board");
    EXPECT_EQ(kept.body["categories"], json::array({category("seed-7", 1), category("open", 1)}));
    EXPECT_FALSE(kept.body.contains("missed"));
    EXPECT_EQ(post(*board, submission("Ada", readFile(repositoryFile(CLEAR)))).status, 200);

    struct Count {
        std::string query;
        int total;
    };
    for (const Count& c : std::vector<Count>{{"", 1},
                                             {"?category=open", 1},
                                             {"?category=seed-7", 1},
                                             {"?category=daily", 0},
                                             {"?category=daily&date=2026-12-18", 0},
                                             {"?category=assisted", 0}}) {
        const json page = get(*board, "/api/board" + c.query);
        EXPECT_EQ(page["status"], 200) << c.query;
        EXPECT_EQ(page["total"], c.total) << c.query;
    }
    const json categories = get(*board, "/api/categories");
    EXPECT_EQ(categories["categories"], json::parse(R"([{"category": "daily", "date": "2026-12-18"},
                              {"category": "seed-7", "seed": 7}, {"category": "open"},
                              {"category": "assisted"}])"));
    const json runs = get(*board, "/api/names/ada")["runs"];
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0]["categories"],
              json::parse(R"([{"category": "seed-7"}, {"category": "open"}])"));
}

// A run made by a tool races only other such runs; the same inputs without
// the line are the same run, and stay where they are.
TEST_P(BoardCategoriesTest, ARunMadeByAToolIsOnAssistedOnly) {
    auto board = serve(database(), "2026-12-18T12:00:00Z", {"--seed-board", "7"});
    const Answer kept = post(*board, submission("Bot", assistedClear()));
    ASSERT_EQ(kept.status, 201) << kept.text;
    EXPECT_EQ(kept.body["categories"], json::array({category("assisted", 1)}));
    EXPECT_EQ(get(*board, "/api/board")["total"], 0);
    EXPECT_EQ(get(*board, "/api/board?category=seed-7")["total"], 0);
    EXPECT_EQ(get(*board, "/api/board?category=assisted")["entries"][0]["name"], "Bot");

    const Answer laundered = post(*board, submission("Ada", readFile(repositoryFile(CLEAR))));
    EXPECT_EQ(laundered.status, 200) << laundered.text;
    EXPECT_EQ(laundered.body["name"], "Bot");
    EXPECT_EQ(get(*board, "/api/board")["total"], 0);
}

// With the review on, a run by hand bound for the first places waits; the
// keepers approve it onto the board or reject it with a reason its player
// reads. A run made by a tool never waits.
TEST_P(BoardCategoriesTest, TheTopPlacesWaitForTheKeepers) {
    const std::string db = database();
    auto board = serve(db, "2026-12-18T12:00:00Z", {"--review-top", "3"});
    const Answer held = post(*board, submission("Ada", readFile(repositoryFile(CLEAR))));
    ASSERT_EQ(held.status, 202) << held.text;
    EXPECT_EQ(held.body["status"], "pending");
    EXPECT_EQ(held.body["categories"], json::array({category("open", 1)}));
    const std::string ada = std::to_string(held.body["id"].get<int64_t>());
    EXPECT_EQ(get(*board, "/api/board")["total"], 0) << "on no public board while it waits";
    EXPECT_EQ(fetch(*board, "/api/runs/" + ada + "/status").body["status"], "pending");
    EXPECT_EQ(post(*board, submission("Ada", readFile(repositoryFile(CLEAR)))).status, 202)
        << "sent again, it still waits";
    EXPECT_EQ(post(*board, submission("Bot", assistedClear())).status, 202)
        << "the same run, still waiting: a tool's line does not make it another";

    // Its log line says so, with the place it would take.
    EXPECT_NE(board->output().find("event=pending"), std::string::npos) << board->output();
    EXPECT_NE(board->output().find("ranks=open:1"), std::string::npos) << board->output();

    const Answer second = post(*board, submission("Grace", distinctClear(100)));
    ASSERT_EQ(second.status, 202) << second.text;
    const std::string grace = std::to_string(second.body["id"].get<int64_t>());

    const CommandResult pending = runBoardCommand({"pending", "--database", db});
    EXPECT_NE(pending.output.find(ada + "\tAda\t" + CLEAR_TIME), std::string::npos)
        << pending.output;
    EXPECT_NE(pending.output.find(grace + "\tGrace\t"), std::string::npos) << pending.output;

    EXPECT_EQ(runBoardCommand({"approve", ada, "--database", db}).status, 0);
    EXPECT_EQ(runBoardCommand({"approve", ada, "--database", db}).status, 1) << "not pending";
    const CommandResult rejected = runBoardCommand(
        {"reject", grace, "--why", "the inputs come every frame: a tool's", "--database", db});
    EXPECT_EQ(rejected.status, 0) << rejected.output;
    EXPECT_EQ(runBoardCommand({"reject", "999999", "--why", "x", "--database", db}).status, 1);
    EXPECT_EQ(runBoardCommand({"reject", grace, "--database", db}).status, 2) << "needs --why";

    // Another process changed the board: the page may be a second old.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const json open = get(*board, "/api/board");
    ASSERT_EQ(open["total"], 1);
    EXPECT_EQ(open["entries"][0]["name"], "Ada");
    EXPECT_EQ(fetch(*board, "/api/runs/" + ada + "/status").body["status"], "on the board");
    const json refused = fetch(*board, "/api/runs/" + grace + "/status").body;
    EXPECT_EQ(refused["status"], "rejected");
    EXPECT_EQ(refused["reason"], "the inputs come every frame: a tool's");
    const json page = get(*board, "/?name=grace");
    EXPECT_NE(
        page["text"].get<std::string>().find("rejected: the inputs come every frame: a tool&#39;s"),
        std::string::npos)
        << page["text"];
    EXPECT_NE(get(*board, "/api/runs/" + grace)["text"].get<std::string>().find("seed 7"),
              std::string::npos)
        << "kept, never deleted";
}

struct Arrival {
    const char* when;  // the board's clock
    std::vector<json> categories;
    std::string missed;  // the day it came too late for, and when that grace ended
};

// A run on 2026-12-18's seed counts for that day until 00:30 the next day;
// after that it is on open alone, and its answer names the day it missed.
TEST_P(BoardCategoriesTest, ARunOnTheDaysSeedCountsForThatDayWithinItsGrace) {
    const std::vector<Arrival> arrivals = {
        {"2026-12-18T00:00:05Z", {category("daily", 1, "2026-12-18"), category("open", 1)}, ""},
        {"2026-12-19T00:29:50Z", {category("daily", 1, "2026-12-18"), category("open", 1)}, ""},
        {"2026-12-19T00:30:05Z", {category("open", 1)}, "2026-12-18"},
        {"2026-12-25T09:00:00Z", {category("open", 1)}, "2026-12-18"},
    };
    for (const Arrival& arrival : arrivals) {
        auto board = serve(database(), arrival.when);
        const Answer kept = post(*board, submission("Ada", readFile(repositoryFile(DAILY_CLEAR))));
        ASSERT_EQ(kept.status, 201) << arrival.when << ": " << kept.text;
        EXPECT_EQ(kept.body["time"], DAILY_TIME);
        EXPECT_EQ(kept.body["categories"], json(arrival.categories)) << arrival.when;
        if (arrival.missed.empty()) {
            EXPECT_FALSE(kept.body.contains("missed")) << arrival.when;
            const json day = get(*board, "/api/board?category=daily&date=2026-12-18");
            EXPECT_EQ(day["total"], 1) << arrival.when;
            EXPECT_EQ(get(*board, "/api/categories")["days"], json::array({"2026-12-18"}));
        } else {
            EXPECT_EQ(kept.body["missed"],
                      json({{"date", arrival.missed}, {"graceEnded", "2026-12-19T00:30:00Z"}}))
                << arrival.when;
            EXPECT_EQ(get(*board, "/api/board?category=daily&date=2026-12-18")["total"], 0);
        }
    }
}

// The day's seed changes at midnight UTC, and every board process on one
// database gives the same; a new database's secret is made once, whoever
// starts first.
TEST_P(BoardCategoriesTest, TheDaysSeedIsOneForEveryBoardAndChangesAtMidnight) {
    const std::string db = database();
    auto before = serve(db, "2026-12-18T23:59:55Z");
    auto after = serve(db, "2026-12-19T00:00:00Z");
    EXPECT_EQ(get(*before, "/api/daily"), json({{"date", "2026-12-18"},
                                                {"seed", SEED_OF_18TH},
                                                {"ends", "2026-12-19T00:00:00Z"},
                                                {"graceEnds", "2026-12-19T00:30:00Z"},
                                                {"status", 200}}));
    const json next = get(*after, "/api/daily");
    EXPECT_EQ(next["date"], "2026-12-19");
    EXPECT_EQ(next["seed"], SEED_OF_19TH);

    const std::string fresh = freshDatabase(GetParam());
    std::vector<std::future<std::unique_ptr<BoardProcess>>> starting;
    for (int i = 0; i < 3; ++i) {
        starting.push_back(std::async(std::launch::async, [&] {
            return std::make_unique<BoardProcess>(std::vector<std::string>{"--database", fresh});
        }));
    }
    std::vector<json> seeds;
    for (auto& started : starting) seeds.push_back(get(*started.get(), "/api/daily")["seed"]);
    EXPECT_EQ(seeds[1], seeds[0]);
    EXPECT_EQ(seeds[2], seeds[0]);
}

TEST_P(BoardCategoriesTest, AQueryForABoardItDoesNotServeNamesTheParameter) {
    auto board = serve(database(), "2026-12-18T12:00:00Z", {"--seed-board", "7"});
    struct Case {
        std::string query;
        std::string error;
    };
    for (const Case& c : std::vector<Case>{
             {"category=weekly", "category must be one of daily, seed-7, open, assisted"},
             {"category=seed-8", "category must be one of daily, seed-7, open, assisted"},
             {"category=seed-07", "category must be one of"},
             {"category=daily&date=2026-02-30", "date must be a day written YYYY-MM-DD"},
             {"category=daily&date=18-12-2026", "date must be a day written YYYY-MM-DD"},
             {"category=daily&date=2026-12-19", "date must not be after today, 2026-12-18"},
             {"category=open&date=2026-12-18", "date is only for the daily category"},
         }) {
        const json answer = get(*board, "/api/board?" + c.query);
        EXPECT_EQ(answer["status"], 400) << c.query;
        EXPECT_NE(answer.value("error", "").find(c.error), std::string::npos)
            << c.query << ": " << answer;
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, BoardCategoriesTest,
                         ::testing::Values(DatabaseKind::Sqlite, DatabaseKind::Postgres),
                         [](const auto& info) { return databaseKindName(info.param); });

}  // namespace
