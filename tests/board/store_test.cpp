#include "board/store.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <latch>
#include <map>
#include <set>
#include <thread>

#include "board/migrations.h"
#include "board/sqlite_connection.h"

namespace {

enum class DatabaseKind { Sqlite, Postgres };

void PrintTo(DatabaseKind kind, std::ostream* out) {
    *out << (kind == DatabaseKind::Sqlite ? "SQLite" : "PostgreSQL");
}

using Rows = std::vector<std::vector<std::string>>;

// Runs SQL on a database behind the store's back, to see what the Store
// interface does not show. NULL reads as "".
Rows rawQuery(DatabaseKind kind, const std::string& database, const std::string& sql) {
    Rows rows;
    if (kind == DatabaseKind::Sqlite) {
        sqlite3* handle = nullptr;
        EXPECT_EQ(sqlite3_open_v2(database.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr), SQLITE_OK)
            << sqlite3_errmsg(handle);
        while (statement && sqlite3_step(statement) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                const auto* text =
                    reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
                row.emplace_back(text ? text : "");
            }
            rows.push_back(row);
        }
        sqlite3_finalize(statement);
        sqlite3_close(handle);
        return rows;
    }
    PGconn* connection = PQconnectdb(database.c_str());
    EXPECT_EQ(PQstatus(connection), CONNECTION_OK) << PQerrorMessage(connection);
    PGresult* result = PQexec(connection, sql.c_str());
    const ExecStatusType status = PQresultStatus(result);
    EXPECT_TRUE(status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK)
        << sql << ": " << PQresultErrorMessage(result);
    for (int index = 0; index < PQntuples(result); ++index) {
        std::vector<std::string> row;
        for (int column = 0; column < PQnfields(result); ++column)
            row.emplace_back(PQgetvalue(result, index, column));
        rows.push_back(row);
    }
    PQclear(result);
    PQfinish(connection);
    return rows;
}

ProvenRun provenRun(const std::string& identity, int ms) {
    ProvenRun run;
    run.identity = identity;
    run.run = "run file of " + identity + "\n";
    run.seed = 4242;
    run.time = "ms " + std::to_string(ms);
    run.ms = ms;
    run.frames = static_cast<uint32_t>(ms / 16);
    run.gameVersion = "1.0";
    return run;
}

// Databases made for one test, dropped after it.
class TestDatabases {
public:
    explicit TestDatabases(DatabaseKind kind) : kind(kind) {}
    ~TestDatabases() {
        for (const std::string& name : postgresNames) {
            rawQuery(kind, serverUrl, "DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
        }
        if (!folder.empty()) std::filesystem::remove_all(folder);
    }

    // Empty when the PostgreSQL server is not there (the test skips).
    std::string fresh() {
        if (kind == DatabaseKind::Sqlite) {
            if (folder.empty()) {
                std::string pattern = (std::filesystem::temp_directory_path() / "board-XXXXXX");
                if (!mkdtemp(pattern.data())) return "";
                folder = pattern;
            }
            return folder + "/board" + std::to_string(count++) + ".db";
        }
        if (serverUrl.empty()) {
            const char* file = std::getenv("MOSSFALCON_TEST_POSTGRES_URL_FILE");
            if (!file) return "";
            std::ifstream in(file);
            std::getline(in, serverUrl);
            if (serverUrl.empty()) {
                ADD_FAILURE() << "no server URL in " << file;
                return "";
            }
        }
        const std::string name = "t_" + std::to_string(getpid()) + "_" + std::to_string(count++);
        rawQuery(kind, serverUrl, "CREATE DATABASE " + name);
        postgresNames.push_back(name);
        return serverUrl.substr(0, serverUrl.rfind('/') + 1) + name;
    }

    std::string server() const { return serverUrl; }

private:
    DatabaseKind kind;
    std::string folder;
    std::string serverUrl;
    std::vector<std::string> postgresNames;
    int count = 0;
};

class StoreTest : public testing::TestWithParam<DatabaseKind> {
protected:
    void SetUp() override {
        database = databases.fresh();
        if (database.empty()) GTEST_SKIP() << "MOSSFALCON_TEST_POSTGRES_URL_FILE is not set";
        store = openStore(database);
    }

    SubmitResult claim(const std::string& name, const std::string& key, const ProvenRun& run,
                       int64_t submitted) {
        return store->submit(name, key, key, run, submitted);
    }

    Rows raw(const std::string& sql) { return rawQuery(GetParam(), database, sql); }

    std::vector<std::string> boardNames(int limit = 100, int offset = 0) {
        std::vector<std::string> names;
        for (const BoardEntry& entry : store->board(limit, offset).entries) {
            names.push_back(entry.run.name);
        }
        return names;
    }

    TestDatabases databases{GetParam()};
    std::string database;
    std::unique_ptr<Store> store;
};

TEST_P(StoreTest, ClaimsANameThenWantsItsKey) {
    SubmitResult first = store->submit("Alice", "", "key-a", provenRun("r1", 5000), 1000);
    EXPECT_EQ(first.status, SubmitStatus::Created);
    EXPECT_TRUE(first.claimed);
    EXPECT_EQ(first.run.name, "Alice");
    EXPECT_EQ(first.run.ms, 5000);
    EXPECT_EQ(first.run.submitted, 1000);
    EXPECT_EQ(first.rank(), 1);

    // Wrong keys, including ones a careless comparison would let through;
    // the name is compared without ASCII case, so "alice" is Alice's.
    for (std::string wrong : {"", "key-", "key-a ", "key-A", "key-b", "key-ab"}) {
        SubmitResult refused =
            store->submit("alice", wrong, "new-key", provenRun("r2" + wrong, 4000), 2000);
        EXPECT_EQ(refused.status, SubmitStatus::WrongKey) << "key " << wrong;
        EXPECT_FALSE(refused.claimed);
    }
    EXPECT_EQ(store->allRuns(std::nullopt, false).size(), 1u) << "a refusal wrote a run";

    SubmitResult second = store->submit("ALICE", "key-a", "ignored", provenRun("r2", 4000), 3000);
    EXPECT_EQ(second.status, SubmitStatus::Created);
    EXPECT_FALSE(second.claimed);
    EXPECT_EQ(second.run.name, "Alice") << "the name keeps its first writing";
    // The claim's key still holds: neither refusal nor claim key changed it.
    EXPECT_EQ(store->submit("Alice", "new-key", "", provenRun("r3", 1), 4000).status,
              SubmitStatus::WrongKey);
    EXPECT_EQ(store->submit("Alice", "ignored", "", provenRun("r3", 1), 4000).status,
              SubmitStatus::WrongKey);
    EXPECT_EQ(store->runsOf("alice").size(), 2u);
}

TEST_P(StoreTest, AKeptRunSentAgainIsExistingWhoeverSendsIt) {
    SubmitResult alice = claim("Alice", "key-a", provenRun("same", 5000), 1000);
    claim("Bob", "key-b", provenRun("bobs", 4000), 2000);

    ProvenRun again = provenRun("same", 5000);
    again.run = "another file with the same identity";
    for (auto [name, key] : std::vector<std::pair<std::string, std::string>>{
             {"Mallory", "key-m"}, {"Alice", "wrong"}, {"alice", "key-a"}}) {
        SubmitResult result = store->submit(name, key, key, again, 9000);
        EXPECT_EQ(result.status, SubmitStatus::Existing) << name;
        EXPECT_FALSE(result.claimed);
        EXPECT_EQ(result.run.id, alice.run.id);
        EXPECT_EQ(result.run.name, "Alice");
        EXPECT_EQ(result.run.submitted, 1000);
        EXPECT_EQ(result.rank(), 2) << "Bob's 4000 comes first";
    }
    EXPECT_EQ(store->allRuns(std::nullopt, false).size(), 2u);
    EXPECT_EQ(store->runFile(alice.run.id), "run file of same\n");
    // Mallory's attempt claimed nothing.
    EXPECT_TRUE(claim("mallory", "key-m2", provenRun("m", 6000), 9500).claimed);
}

// Submitted in an order that is neither the board's nor the ids'.
struct Arrival {
    std::string name;
    std::string identity;
    int ms;
    int64_t submitted;
    int rank;  // 1 + other names' bests strictly before it, worked out by hand
};

TEST_P(StoreTest, RanksEachNamesBestWithTiesToTheEarlierSubmission) {
    const std::vector<Arrival> arrivals = {
        {"alice", "a1", 5000, 100, 1},
        {"erin", "e1", 4000, 250, 1},
        {"alice", "a2", 4000, 300, 2},  // erin's 4000 was sent earlier
        {"bob", "b1", 4000, 200, 1},    // earliest of the 4000s
        {"carol", "c1", 4000, 200, 2},  // same time as bob's, a higher id
        {"dave", "d1", 3000, 900, 1},
        {"alice", "a3", 6000, 1000, 5},  // alice's own 4000 does not count
    };
    for (const Arrival& arrival : arrivals) {
        SubmitResult result = claim(arrival.name, "key-" + arrival.name,
                                    provenRun(arrival.identity, arrival.ms), arrival.submitted);
        ASSERT_EQ(result.status, SubmitStatus::Created) << arrival.identity;
        EXPECT_EQ(result.rank(), arrival.rank) << arrival.identity;
    }

    BoardPage page = store->board(10, 0);
    EXPECT_EQ(page.total, 5);
    const std::vector<std::pair<std::string, int>> expected = {
        {"dave", 3000}, {"bob", 4000}, {"carol", 4000}, {"erin", 4000}, {"alice", 4000}};
    ASSERT_EQ(page.entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(page.entries[i].rank, static_cast<int>(i) + 1);
        EXPECT_EQ(page.entries[i].run.name, expected[i].first) << "place " << i + 1;
        EXPECT_EQ(page.entries[i].run.ms, expected[i].second) << "place " << i + 1;
    }
    EXPECT_EQ(page.entries[4].run.submitted, 300) << "alice's best is her later 4000";

    // An Existing answer ranks the kept run the same way.
    EXPECT_EQ(store->submit("x", "", "", provenRun("a3", 6000), 2000).rank(), 5);
    // dave's 3000 has come since carol's arrival.
    EXPECT_EQ(store->submit("x", "", "", provenRun("c1", 4000), 2000).rank(), 3);

    std::vector<int> aliceTimes;
    for (const StoredRun& run : store->runsOf("ALICE")) aliceTimes.push_back(run.ms);
    EXPECT_EQ(aliceTimes, (std::vector<int>{4000, 5000, 6000}));
    EXPECT_TRUE(store->runsOf("nobody").empty());

    struct PageCase {
        int limit, offset, firstRank;
        std::vector<std::string> names;
    };
    for (const PageCase& c : std::vector<PageCase>{{2, 0, 1, {"dave", "bob"}},
                                                   {2, 1, 2, {"bob", "carol"}},
                                                   {10, 3, 4, {"erin", "alice"}},
                                                   {10, 5, 0, {}},
                                                   {0, 0, 0, {}}}) {
        BoardPage slice = store->board(c.limit, c.offset);
        EXPECT_EQ(slice.total, 5);
        EXPECT_EQ(boardNames(c.limit, c.offset), c.names) << c.limit << "/" << c.offset;
        if (!slice.entries.empty()) {
            EXPECT_EQ(slice.entries[0].rank, c.firstRank);
        }
    }
}

// A name's later run of exactly its best's time is kept, but the best, and
// so the name's place, stay with the earlier submission.
TEST_P(StoreTest, ANamesLaterRunOfTheSameTimeLeavesItsBestAndPlace) {
    const int64_t first = claim("alice", "ka", provenRun("a1", 4000), 100).run.id;
    claim("bob", "kb", provenRun("b1", 4000), 200);
    const SubmitResult again = claim("alice", "ka", provenRun("a2", 4000), 300);
    ASSERT_EQ(again.status, SubmitStatus::Created);

    const BoardPage page = store->board(10, 0);
    ASSERT_EQ(page.entries.size(), 2u);
    EXPECT_EQ(page.entries[0].run.name, "alice");
    EXPECT_EQ(page.entries[0].run.id, first) << "the earlier of alice's two 4000s";
    EXPECT_EQ(page.entries[0].run.submitted, 100);
    EXPECT_EQ(page.entries[1].run.name, "bob");
    EXPECT_EQ(store->runsOf("alice").size(), 2u);
}

TEST_P(StoreTest, RunsOffTheBoardAreKeptButNotRanked) {
    const int64_t fast = claim("alice", "ka", provenRun("a-fast", 3000), 100).run.id;
    claim("alice", "ka", provenRun("a-slow", 4000), 200);
    const int64_t bob = claim("bob", "kb", provenRun("b", 3500), 300).run.id;

    EXPECT_TRUE(store->setOffBoard(fast, "removed", "1.1"));
    EXPECT_EQ(boardNames(), (std::vector<std::string>{"bob", "alice"}));
    EXPECT_EQ(store->board(10, 0).entries[1].run.ms, 4000);
    EXPECT_EQ(store->runsOf("alice").size(), 1u);
    EXPECT_EQ(store->runFile(fast), "run file of a-fast\n");

    auto all = store->allRuns(std::string("ALICE"), true);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].first.id, fast);
    EXPECT_EQ(all[0].first.offBoard, "removed");
    EXPECT_EQ(all[0].first.gameVersion, "1.1");
    EXPECT_EQ(all[0].second, "run file of a-fast\n");
    EXPECT_EQ(all[1].first.offBoard, "");

    // Sent again, it stays off and is not kept twice.
    SubmitResult again = claim("alice", "ka", provenRun("a-fast", 3000), 900);
    EXPECT_EQ(again.status, SubmitStatus::Existing);
    EXPECT_EQ(again.run.offBoard, "removed");
    EXPECT_EQ(store->allRuns(std::nullopt, false).size(), 3u);
    EXPECT_EQ(boardNames(), (std::vector<std::string>{"bob", "alice"}));

    EXPECT_TRUE(store->setOffBoard(bob, "reverify: the clear moved", "1.1"));
    EXPECT_EQ(store->board(10, 0).total, 1);
    EXPECT_FALSE(store->setOffBoard(bob + fast + 1000, "removed", "1.1"));

    EXPECT_TRUE(store->setOffBoard(fast, "", "1.2"));  // put back
    EXPECT_EQ(store->board(10, 0).entries.at(0).run.ms, 3000);
    EXPECT_EQ(store->board(10, 0).total, 1);
}

TEST_P(StoreTest, RenamesANameUnlessAnotherHasIt) {
    claim("alice", "ka", provenRun("a", 3000), 100);
    claim("Bob", "kb", provenRun("b", 4000), 200);

    EXPECT_EQ(store->rename("ALICE", "Alicia"), RenameStatus::Renamed);
    EXPECT_EQ(boardNames(), (std::vector<std::string>{"Alicia", "Bob"}));
    EXPECT_TRUE(store->runsOf("alice").empty());
    EXPECT_EQ(store->runsOf("alicia").size(), 1u);
    SubmitResult more = store->submit("aLICIA", "ka", "", provenRun("a2", 5000), 300);
    EXPECT_EQ(more.status, SubmitStatus::Created) << "the key moves with the name";
    EXPECT_EQ(more.run.name, "Alicia");

    EXPECT_EQ(store->rename("alicia", "BOB"), RenameStatus::NameTaken);
    EXPECT_EQ(store->rename("nobody", "x"), RenameStatus::NoSuchName);
    EXPECT_EQ(store->rename("bob", "BoB"), RenameStatus::Renamed) << "only its writing changes";
    EXPECT_EQ(boardNames(), (std::vector<std::string>{"Alicia", "BoB"}));

    // The old name is free again.
    EXPECT_TRUE(claim("Alice", "new", provenRun("a3", 9000), 400).claimed);
}

TEST_P(StoreTest, NamesAreOneOnlyAcrossAsciiCase) {
    struct Pair {
        std::string first, second;
        bool same;
    };
    const std::vector<Pair> pairs = {
        {"Ab", "aB", true},
        {"ZZ top", "zz TOP", true},
        {"\xC3\x84x", "\xC3\xA4x", false},  // Äx, äx
        {"\xC3\x96Y", "\xC3\x96y", true},   // ÖY, Öy
        {"Stra\xC3\x9F"
         "e",
         "STRASSE", false},  // Straße
        {"\xE2\x84\xAA"
         "elvin",
         "kelvin", false},                       // the Kelvin sign
        {"\xC4\xB0stanbul", "istanbul", false},  // İstanbul
    };
    int i = 0;
    for (const Pair& pair : pairs) {
        ASSERT_TRUE(
            claim(pair.first, "first", provenRun("f" + std::to_string(i), 1000), i).claimed);
        SubmitResult second =
            claim(pair.second, "second", provenRun("s" + std::to_string(i), 900), i);
        if (pair.same) {
            EXPECT_EQ(second.status, SubmitStatus::WrongKey) << pair.first << " / " << pair.second;
        } else {
            EXPECT_TRUE(second.claimed) << pair.first << " / " << pair.second;
            EXPECT_EQ(second.run.name, pair.second);
        }
        ++i;
    }
}

TEST_P(StoreTest, HostileStringsAreKeptExactly) {
    const std::string name = "x'); DROP TABLE runs;--";
    ProvenRun run = provenRun("id' OR '1'='1", 1234);
    run.run =
        "line one\r\nit's \"quoted\" \\ $1 ?1 %s :name\n\xE5\x90\x8D\xE5\x89\x8D "
        "\xF0\x9F\x9A\x80\n";
    run.time = "00:01:234'";
    run.gameVersion = "1.0\"; DELETE FROM names; --";
    SubmitResult kept = claim(name, "k'ey", run, 100);
    ASSERT_EQ(kept.status, SubmitStatus::Created);
    EXPECT_EQ(kept.run.name, name);
    EXPECT_EQ(kept.run.time, run.time);
    EXPECT_EQ(kept.run.gameVersion, run.gameVersion);
    EXPECT_EQ(store->runFile(kept.run.id), run.run);
    auto all = store->allRuns(name, true);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].second, run.run);
    EXPECT_EQ(store->submit(name, "k'ey", "", run, 200).status, SubmitStatus::Existing);

    const std::string unicode = "\xE5\x90\x8D\xE5\x89\x8D \xF0\x9F\x9A\x80 '\"";
    EXPECT_EQ(store->rename(name, unicode), RenameStatus::Renamed);
    EXPECT_EQ(boardNames(), (std::vector<std::string>{unicode}));

    store->setSetting("k'; --", "v\"\n'");
    EXPECT_EQ(store->setting("k'; --"), "v\"\n'");
    EXPECT_EQ(raw("SELECT COUNT(*) FROM runs"), (Rows{{"1"}}));
    EXPECT_EQ(raw("SELECT COUNT(*) FROM names"), (Rows{{"1"}}));
}

TEST_P(StoreTest, SettingsAreSetThenReplaced) {
    EXPECT_EQ(store->setting("verified-with"), std::nullopt);
    store->setSetting("verified-with", "1.0");
    store->setSetting("other", "x");
    store->setSetting("verified-with", "1.1");
    EXPECT_EQ(store->setting("verified-with"), "1.1");
    EXPECT_EQ(store->setting("other"), "x");
    EXPECT_TRUE(store->healthy());
}

TEST_P(StoreTest, MigrationsApplyOnceAndReopeningKeepsTheData) {
    claim("alice", "ka", provenRun("a", 3000), 100);
    store.reset();
    store = openStore(database);
    store = openStore(database);
    EXPECT_EQ(store->board(10, 0).total, 1);
    EXPECT_EQ(store->submit("alice", "ka", "", provenRun("a", 3000), 200).status,
              SubmitStatus::Existing);

    Rows expected;
    for (const Migration& migration : migrations(Dialect::Sqlite)) {
        expected.push_back({std::to_string(migration.number), "1"});
    }
    EXPECT_EQ(raw("SELECT number, COUNT(*) FROM schema_migrations GROUP BY number ORDER BY number"),
              expected);
}

// A kill test cannot see this: the kernel's cache survives a SIGKILL. In
// WAL, NORMAL (1) would let a commit return before it is on disk.
TEST(SqliteConnectionTest, CommitsReachTheDiskBeforeTheyReturn) {
    TestDatabases databases(DatabaseKind::Sqlite);
    SqliteConnection connection(databases.fresh());
    EXPECT_EQ(connection.query("PRAGMA journal_mode", {}).at(0).at(0), "wal");
    EXPECT_EQ(connection.query("PRAGMA synchronous", {}).at(0).at(0), "2") << "FULL";
}

// A board's database as the board before categories left it (migrations 1
// and 2, runs kept on it) opens with every run where it stood on open, and
// on its seed's board.
TEST_P(StoreTest, ABoardFromBeforeCategoriesKeepsItsRanksOnOpen) {
    store.reset();
    const std::string old = databases.fresh();
    std::vector<Migration> before =
        migrations(GetParam() == DatabaseKind::Sqlite ? Dialect::Sqlite : Dialect::Postgres);
    before.resize(2);
    auto script = [&](const std::string& sql) {
        if (GetParam() == DatabaseKind::Sqlite) {
            SqliteConnection(old).script(sql);
        } else {
            rawQuery(GetParam(), old, sql);
        }
    };
    script("CREATE TABLE schema_migrations (number INTEGER PRIMARY KEY, applied BIGINT NOT NULL)");
    script(before[0].sql);
    script(
        "INSERT INTO names (name, folded, key_hash, created) VALUES"
        " ('alice', 'alice', 'k', 1), ('bob', 'bob', 'k', 2), ('carol', 'carol', 'k', 3);"
        "INSERT INTO runs (name_id, identity, run, seed, time, ms, frames, game_version,"
        " submitted, off_board) VALUES"
        " (1, 'r1', 'f', 7, 't', 5000, 1, 'v', 100, ''),"
        " (2, 'r2', 'f', 7, 't', 4000, 1, 'v', 200, ''),"
        " (3, 'r3', 'f', 9, 't', 4500, 1, 'v', 300, ''),"
        " (1, 'r4', 'f', 9, 't', 3000, 1, 'v', 400, 'removed'),"
        " (3, 'r5', 'f', 7, 't', 4800, 1, 'v', 500, '')");
    script(before[1].sql);
    script("INSERT INTO schema_migrations (number, applied) VALUES (1, 0), (2, 0)");

    store = openStore(old);
    struct Expected {
        Category category;
        std::vector<std::pair<std::string, int>> entries;  // worked out from the rows above
    };
    for (const Expected& board : std::vector<Expected>{
             {{}, {{"bob", 4000}, {"carol", 4500}, {"alice", 5000}}},
             {{Category::Kind::Seed, 7, ""}, {{"bob", 4000}, {"carol", 4800}, {"alice", 5000}}},
             {{Category::Kind::Seed, 9, ""}, {{"carol", 4500}}},
             {{Category::Kind::Assisted, 0, ""}, {}},
         }) {
        std::vector<std::pair<std::string, int>> entries;
        for (const BoardEntry& entry : store->board(board.category, 10, 0).entries) {
            EXPECT_EQ(entry.rank, static_cast<int>(entries.size()) + 1);
            entries.emplace_back(entry.run.name, entry.run.ms);
        }
        EXPECT_EQ(entries, board.entries) << board.category.key();
    }
    // Ranked as before: a new run of bob's own does not move him.
    EXPECT_EQ(store->submit("bob", "k", "", provenRun("b2", 4100), 600).rank(), 1);
}

TEST_P(StoreTest, ProcessesOpeningAFreshDatabaseAtOnceMigrateItOnce) {
    const std::string fresh = databases.fresh();
    constexpr int OPENERS = 4;
    std::latch start(OPENERS);
    std::atomic<int> failures{0};
    std::vector<std::thread> openers;
    for (int i = 0; i < OPENERS; ++i) {
        openers.emplace_back([&] {
            start.arrive_and_wait();
            try {
                openStore(fresh);
            } catch (const StoreError& error) {
                ++failures;
                ADD_FAILURE() << error.what();
            }
        });
    }
    for (std::thread& opener : openers) opener.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(rawQuery(GetParam(), fresh,
                       "SELECT COUNT(*), COUNT(DISTINCT number) FROM schema_migrations"),
              (Rows{{std::to_string(migrations(Dialect::Sqlite).size()),
                     std::to_string(migrations(Dialect::Sqlite).size())}}));
}

TEST_P(StoreTest, ThreadsSubmittingAtOnceAllLand) {
    constexpr int THREADS = 8, RUNS = 10;
    std::latch start(THREADS);
    std::vector<std::thread> threads;
    std::atomic<int> created{0};
    for (int player = 0; player < THREADS; ++player) {
        threads.emplace_back([&, player] {
            start.arrive_and_wait();
            const std::string name = "player" + std::to_string(player);
            for (int i = 0; i < RUNS; ++i) {
                const std::string identity = name + "-" + std::to_string(i);
                try {
                    SubmitResult result =
                        claim(name, "k" + name, provenRun(identity, 1000 + player * 100 + i), i);
                    if (result.status == SubmitStatus::Created && result.claimed == (i == 0)) {
                        ++created;
                    }
                } catch (const StoreError& error) {
                    ADD_FAILURE() << error.what();
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(created, THREADS * RUNS);
    EXPECT_EQ(store->board(100, 0).total, THREADS);
    EXPECT_EQ(store->allRuns(std::nullopt, false).size(), size_t{THREADS * RUNS});
    EXPECT_EQ(store->runsOf("PLAYER3").size(), size_t{RUNS});
}

// Two Store objects stand for two board processes sharing the database.
TEST_P(StoreTest, TwoStoresRacingForOneNameLeaveOneOwner) {
    std::unique_ptr<Store> other = openStore(database);
    constexpr int ROUNDS = 20;
    // One submission through each store, both let go at once; what each got.
    // A store error in either thread fails the test, not the program.
    const auto race = [&](const std::function<SubmitResult(int side, Store& board)>& submit) {
        std::array<SubmitResult, 2> results;
        std::latch start(2);
        auto side = [&](int index, Store& board) {
            start.arrive_and_wait();
            try {
                results[index] = submit(index, board);
            } catch (const StoreError& error) {
                ADD_FAILURE() << error.what();
            }
        };
        std::thread a(side, 0, std::ref(*store));
        std::thread b(side, 1, std::ref(*other));
        a.join();
        b.join();
        return results;
    };
    for (int round = 0; round < ROUNDS; ++round) {
        const std::string name = "racer" + std::to_string(round);
        const auto results = race([&](int side, Store& board) {
            const std::string key = "key" + std::to_string(side);
            return board.submit(side ? name : "RACER" + std::to_string(round), key, key,
                                provenRun(name + "/" + key, 1000 + side), 10);
        });
        const int winner = results[0].claimed ? 0 : 1;
        ASSERT_TRUE(results[winner].claimed) << name << ": nobody claimed it";
        EXPECT_EQ(results[winner].status, SubmitStatus::Created);
        EXPECT_EQ(results[1 - winner].status, SubmitStatus::WrongKey) << name;
        EXPECT_FALSE(results[1 - winner].claimed) << name << ": claimed twice";
        // The loser knows the key now, as a player who shares it would.
        const std::string winnerKey = "key" + std::to_string(winner);
        EXPECT_EQ(other->submit(name, winnerKey, "", provenRun(name + "/late", 2000), 20).status,
                  SubmitStatus::Created);
    }
    EXPECT_EQ(store->board(100, 0).total, ROUNDS);
    EXPECT_EQ(store->allRuns(std::nullopt, false).size(), size_t{2 * ROUNDS});

    // The same run sent through both at once is kept once.
    for (int round = 0; round < ROUNDS; ++round) {
        const auto results = race([&](int side, Store& board) {
            const std::string name = "dup" + std::to_string(round) + "-" + std::to_string(side);
            return board.submit(name, "k", "k", provenRun("dup" + std::to_string(round), 500), 30);
        });
        std::multiset<SubmitStatus> statuses{results[0].status, results[1].status};
        EXPECT_EQ(statuses,
                  (std::multiset<SubmitStatus>{SubmitStatus::Created, SubmitStatus::Existing}));
        EXPECT_EQ(results[0].run.id, results[1].run.id);
        EXPECT_EQ(results[0].run.name, results[1].run.name);
        EXPECT_TRUE(results[0].claimed != results[1].claimed) << "the loser's name was claimed too";
    }
    EXPECT_EQ(store->allRuns(std::nullopt, false).size(), size_t{3 * ROUNDS});
    EXPECT_EQ(store->board(100, 0).total, 2 * ROUNDS);
}

// A SQLite file has no connection to lose.
class PostgresStoreTest : public StoreTest {};

TEST_P(PostgresStoreTest, ALostConnectionIsOpenedAgain) {
    claim("alice", "ka", provenRun("a", 3000), 100);
    const std::string name = database.substr(database.rfind('/') + 1);
    Rows killed = rawQuery(DatabaseKind::Postgres, databases.server(),
                           "SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                           " WHERE datname = '" +
                               name + "'");
    ASSERT_FALSE(killed.empty());
    EXPECT_EQ(store->board(10, 0).total, 1);
    EXPECT_EQ(claim("bob", "kb", provenRun("b", 2000), 200).status, SubmitStatus::Created);
    EXPECT_TRUE(store->healthy());
}

std::string kindName(const testing::TestParamInfo<DatabaseKind>& info) {
    return info.param == DatabaseKind::Sqlite ? "Sqlite" : "Postgres";
}
INSTANTIATE_TEST_SUITE_P(Databases, StoreTest,
                         testing::Values(DatabaseKind::Sqlite, DatabaseKind::Postgres), kindName);
INSTANTIATE_TEST_SUITE_P(Databases, PostgresStoreTest, testing::Values(DatabaseKind::Postgres),
                         kindName);

TEST(OpenStoreTest, ErrorsNameTheDatabaseButNoPassword) {
    struct Case {
        std::string database, shown, secret;
    };
    for (const Case& c : std::vector<Case>{
             {"postgresql://board:s3cret@127.0.0.1:1/db", "127.0.0.1:1/db", "s3cret"},
             {"postgres://board@127.0.0.1:1/db?password=s3cret&sslmode=disable", "127.0.0.1:1/db",
              "s3cret"},
             {"/nonexistent-board-dir/board.db", "/nonexistent-board-dir/board.db", ""}}) {
        try {
            openStore(c.database);
            ADD_FAILURE() << c.database << " opened";
        } catch (const StoreError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(c.shown), std::string::npos) << message;
            if (!c.secret.empty()) {
                EXPECT_EQ(message.find(c.secret), std::string::npos) << message;
            }
        }
    }
}

TEST(OpenStoreTest, AnythingButAPostgresUrlIsASqliteFile) {
    std::string folder = (std::filesystem::temp_directory_path() / "board-XXXXXX");
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string path = folder + "/postgresql:board.db";
    {
        auto store = openStore(path);
        EXPECT_TRUE(store->healthy());
    }
    EXPECT_TRUE(std::filesystem::exists(path));
    // WAL is recorded in the file itself.
    EXPECT_EQ(rawQuery(DatabaseKind::Sqlite, path, "PRAGMA journal_mode"), (Rows{{"wal"}}));
    std::filesystem::remove_all(folder);
}

}  // namespace
