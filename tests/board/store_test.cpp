#include "board/store.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <latch>
#include <map>
#include <set>
#include <thread>

#include "board/migrations.h"

namespace {

enum class Db { Sqlite, Postgres };

void PrintTo(Db db, std::ostream* out) { *out << (db == Db::Sqlite ? "SQLite" : "PostgreSQL"); }

using Rows = std::vector<std::vector<std::string>>;

// Runs SQL on a database behind the store's back, to see what the Store
// interface does not show. NULL reads as "".
Rows rawQuery(Db db, const std::string& database, const std::string& sql) {
    Rows rows;
    if (db == Db::Sqlite) {
        sqlite3* handle = nullptr;
        EXPECT_EQ(sqlite3_open_v2(database.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(handle, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK)
            << sqlite3_errmsg(handle);
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int col = 0; col < sqlite3_column_count(stmt); ++col) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
                row.emplace_back(text ? text : "");
            }
            rows.push_back(row);
        }
        sqlite3_finalize(stmt);
        sqlite3_close(handle);
        return rows;
    }
    PGconn* conn = PQconnectdb(database.c_str());
    EXPECT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
    PGresult* result = PQexec(conn, sql.c_str());
    const ExecStatusType status = PQresultStatus(result);
    EXPECT_TRUE(status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK)
        << sql << ": " << PQresultErrorMessage(result);
    for (int r = 0; r < PQntuples(result); ++r) {
        std::vector<std::string> row;
        for (int col = 0; col < PQnfields(result); ++col)
            row.emplace_back(PQgetvalue(result, r, col));
        rows.push_back(row);
    }
    PQclear(result);
    PQfinish(conn);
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
    explicit TestDatabases(Db db) : db_(db) {}
    ~TestDatabases() {
        for (const std::string& name : postgresNames_) {
            rawQuery(db_, server_, "DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
        }
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }

    // Empty when the PostgreSQL server is not there (the test skips).
    std::string fresh() {
        if (db_ == Db::Sqlite) {
            if (dir_.empty()) {
                std::string pattern = (std::filesystem::temp_directory_path() / "board-XXXXXX");
                if (!mkdtemp(pattern.data())) return "";
                dir_ = pattern;
            }
            return dir_ + "/board" + std::to_string(count_++) + ".db";
        }
        if (server_.empty()) {
            const char* file = std::getenv("MOSSFALCON_TEST_POSTGRES_URL_FILE");
            if (!file) return "";
            std::ifstream in(file);
            std::getline(in, server_);
            if (server_.empty()) {
                ADD_FAILURE() << "no server URL in " << file;
                return "";
            }
        }
        const std::string name = "t_" + std::to_string(getpid()) + "_" + std::to_string(count_++);
        rawQuery(db_, server_, "CREATE DATABASE " + name);
        postgresNames_.push_back(name);
        return server_.substr(0, server_.rfind('/') + 1) + name;
    }

    std::string server() const { return server_; }

private:
    Db db_;
    std::string dir_;
    std::string server_;
    std::vector<std::string> postgresNames_;
    int count_ = 0;
};

class StoreTest : public testing::TestWithParam<Db> {
protected:
    void SetUp() override {
        database_ = databases_.fresh();
        if (database_.empty()) GTEST_SKIP() << "MOSSFALCON_TEST_POSTGRES_URL_FILE is not set";
        store_ = openStore(database_);
    }

    SubmitResult claim(const std::string& name, const std::string& key, const ProvenRun& run,
                       int64_t submitted) {
        return store_->submit(name, key, key, run, submitted);
    }

    Rows raw(const std::string& sql) { return rawQuery(GetParam(), database_, sql); }

    std::vector<std::string> boardNames(int limit = 100, int offset = 0) {
        std::vector<std::string> names;
        for (const BoardEntry& entry : store_->board(limit, offset).entries) {
            names.push_back(entry.run.name);
        }
        return names;
    }

    TestDatabases databases_{GetParam()};
    std::string database_;
    std::unique_ptr<Store> store_;
};

TEST_P(StoreTest, ClaimsANameThenWantsItsKey) {
    SubmitResult first = store_->submit("Alice", "", "key-a", provenRun("r1", 5000), 1000);
    EXPECT_EQ(first.status, SubmitStatus::Created);
    EXPECT_TRUE(first.claimed);
    EXPECT_EQ(first.run.name, "Alice");
    EXPECT_EQ(first.run.ms, 5000);
    EXPECT_EQ(first.run.submitted, 1000);
    EXPECT_EQ(first.rank, 1);

    // Wrong keys, including ones a careless comparison would let through;
    // the name is compared without ASCII case, so "alice" is Alice's.
    for (std::string wrong : {"", "key-", "key-a ", "key-A", "key-b", "key-ab"}) {
        SubmitResult refused =
            store_->submit("alice", wrong, "new-key", provenRun("r2" + wrong, 4000), 2000);
        EXPECT_EQ(refused.status, SubmitStatus::WrongKey) << "key " << wrong;
        EXPECT_FALSE(refused.claimed);
    }
    EXPECT_EQ(store_->allRuns(std::nullopt, false).size(), 1u) << "a refusal wrote a run";

    SubmitResult second = store_->submit("ALICE", "key-a", "ignored", provenRun("r2", 4000), 3000);
    EXPECT_EQ(second.status, SubmitStatus::Created);
    EXPECT_FALSE(second.claimed);
    EXPECT_EQ(second.run.name, "Alice") << "the name keeps its first writing";
    // The claim's key still holds: neither refusal nor claim key changed it.
    EXPECT_EQ(store_->submit("Alice", "new-key", "", provenRun("r3", 1), 4000).status,
              SubmitStatus::WrongKey);
    EXPECT_EQ(store_->submit("Alice", "ignored", "", provenRun("r3", 1), 4000).status,
              SubmitStatus::WrongKey);
    EXPECT_EQ(store_->runsOf("alice").size(), 2u);
}

TEST_P(StoreTest, AKeptRunSentAgainIsExistingWhoeverSendsIt) {
    SubmitResult alice = claim("Alice", "key-a", provenRun("same", 5000), 1000);
    claim("Bob", "key-b", provenRun("bobs", 4000), 2000);

    ProvenRun again = provenRun("same", 5000);
    again.run = "another file with the same identity";
    for (auto [name, key] : std::vector<std::pair<std::string, std::string>>{
             {"Mallory", "key-m"}, {"Alice", "wrong"}, {"alice", "key-a"}}) {
        SubmitResult result = store_->submit(name, key, key, again, 9000);
        EXPECT_EQ(result.status, SubmitStatus::Existing) << name;
        EXPECT_FALSE(result.claimed);
        EXPECT_EQ(result.run.id, alice.run.id);
        EXPECT_EQ(result.run.name, "Alice");
        EXPECT_EQ(result.run.submitted, 1000);
        EXPECT_EQ(result.rank, 2) << "Bob's 4000 comes first";
    }
    EXPECT_EQ(store_->allRuns(std::nullopt, false).size(), 2u);
    EXPECT_EQ(store_->runFile(alice.run.id), "run file of same\n");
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
    for (const Arrival& a : arrivals) {
        SubmitResult result =
            claim(a.name, "key-" + a.name, provenRun(a.identity, a.ms), a.submitted);
        ASSERT_EQ(result.status, SubmitStatus::Created) << a.identity;
        EXPECT_EQ(result.rank, a.rank) << a.identity;
    }

    BoardPage page = store_->board(10, 0);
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
    EXPECT_EQ(store_->submit("x", "", "", provenRun("a3", 6000), 2000).rank, 5);
    // dave's 3000 has come since carol's arrival.
    EXPECT_EQ(store_->submit("x", "", "", provenRun("c1", 4000), 2000).rank, 3);

    std::vector<int> aliceTimes;
    for (const StoredRun& run : store_->runsOf("ALICE")) aliceTimes.push_back(run.ms);
    EXPECT_EQ(aliceTimes, (std::vector<int>{4000, 5000, 6000}));
    EXPECT_TRUE(store_->runsOf("nobody").empty());

    struct PageCase {
        int limit, offset, firstRank;
        std::vector<std::string> names;
    };
    for (const PageCase& c : std::vector<PageCase>{{2, 0, 1, {"dave", "bob"}},
                                                   {2, 1, 2, {"bob", "carol"}},
                                                   {10, 3, 4, {"erin", "alice"}},
                                                   {10, 5, 0, {}},
                                                   {0, 0, 0, {}}}) {
        BoardPage slice = store_->board(c.limit, c.offset);
        EXPECT_EQ(slice.total, 5);
        EXPECT_EQ(boardNames(c.limit, c.offset), c.names) << c.limit << "/" << c.offset;
        if (!slice.entries.empty()) {
            EXPECT_EQ(slice.entries[0].rank, c.firstRank);
        }
    }
}

TEST_P(StoreTest, RunsOffTheBoardAreKeptButNotRanked) {
    const int64_t fast = claim("alice", "ka", provenRun("a-fast", 3000), 100).run.id;
    claim("alice", "ka", provenRun("a-slow", 4000), 200);
    const int64_t bob = claim("bob", "kb", provenRun("b", 3500), 300).run.id;

    EXPECT_TRUE(store_->setOffBoard(fast, "removed", "1.1"));
    EXPECT_EQ(boardNames(), (std::vector<std::string>{"bob", "alice"}));
    EXPECT_EQ(store_->board(10, 0).entries[1].run.ms, 4000);
    EXPECT_EQ(store_->runsOf("alice").size(), 1u);
    EXPECT_EQ(store_->runFile(fast), "run file of a-fast\n");

    auto all = store_->allRuns(std::string("ALICE"), true);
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
    EXPECT_EQ(store_->allRuns(std::nullopt, false).size(), 3u);
    EXPECT_EQ(boardNames(), (std::vector<std::string>{"bob", "alice"}));

    EXPECT_TRUE(store_->setOffBoard(bob, "reverify: the clear moved", "1.1"));
    EXPECT_EQ(store_->board(10, 0).total, 1);
    EXPECT_FALSE(store_->setOffBoard(bob + fast + 1000, "removed", "1.1"));

    EXPECT_TRUE(store_->setOffBoard(fast, "", "1.2"));  // put back
    EXPECT_EQ(store_->board(10, 0).entries.at(0).run.ms, 3000);
    EXPECT_EQ(store_->board(10, 0).total, 1);
}

TEST_P(StoreTest, RenamesANameUnlessAnotherHasIt) {
    claim("alice", "ka", provenRun("a", 3000), 100);
    claim("Bob", "kb", provenRun("b", 4000), 200);

    EXPECT_EQ(store_->rename("ALICE", "Alicia"), RenameStatus::Renamed);
    EXPECT_EQ(boardNames(), (std::vector<std::string>{"Alicia", "Bob"}));
    EXPECT_TRUE(store_->runsOf("alice").empty());
    EXPECT_EQ(store_->runsOf("alicia").size(), 1u);
    SubmitResult more = store_->submit("aLICIA", "ka", "", provenRun("a2", 5000), 300);
    EXPECT_EQ(more.status, SubmitStatus::Created) << "the key moves with the name";
    EXPECT_EQ(more.run.name, "Alicia");

    EXPECT_EQ(store_->rename("alicia", "BOB"), RenameStatus::NameTaken);
    EXPECT_EQ(store_->rename("nobody", "x"), RenameStatus::NoSuchName);
    EXPECT_EQ(store_->rename("bob", "BoB"), RenameStatus::Renamed) << "only its writing changes";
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
    int n = 0;
    for (const Pair& p : pairs) {
        ASSERT_TRUE(claim(p.first, "first", provenRun("f" + std::to_string(n), 1000), n).claimed);
        SubmitResult second = claim(p.second, "second", provenRun("s" + std::to_string(n), 900), n);
        if (p.same) {
            EXPECT_EQ(second.status, SubmitStatus::WrongKey) << p.first << " / " << p.second;
        } else {
            EXPECT_TRUE(second.claimed) << p.first << " / " << p.second;
            EXPECT_EQ(second.run.name, p.second);
        }
        ++n;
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
    EXPECT_EQ(store_->runFile(kept.run.id), run.run);
    auto all = store_->allRuns(name, true);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].second, run.run);
    EXPECT_EQ(store_->submit(name, "k'ey", "", run, 200).status, SubmitStatus::Existing);

    const std::string unicode = "\xE5\x90\x8D\xE5\x89\x8D \xF0\x9F\x9A\x80 '\"";
    EXPECT_EQ(store_->rename(name, unicode), RenameStatus::Renamed);
    EXPECT_EQ(boardNames(), (std::vector<std::string>{unicode}));

    store_->setSetting("k'; --", "v\"\n'");
    EXPECT_EQ(store_->setting("k'; --"), "v\"\n'");
    EXPECT_EQ(raw("SELECT COUNT(*) FROM runs"), (Rows{{"1"}}));
    EXPECT_EQ(raw("SELECT COUNT(*) FROM names"), (Rows{{"1"}}));
}

TEST_P(StoreTest, SettingsAreSetThenReplaced) {
    EXPECT_EQ(store_->setting("verified-with"), std::nullopt);
    store_->setSetting("verified-with", "1.0");
    store_->setSetting("other", "x");
    store_->setSetting("verified-with", "1.1");
    EXPECT_EQ(store_->setting("verified-with"), "1.1");
    EXPECT_EQ(store_->setting("other"), "x");
    EXPECT_TRUE(store_->healthy());
}

TEST_P(StoreTest, MigrationsApplyOnceAndReopeningKeepsTheData) {
    claim("alice", "ka", provenRun("a", 3000), 100);
    store_.reset();
    store_ = openStore(database_);
    store_ = openStore(database_);
    EXPECT_EQ(store_->board(10, 0).total, 1);
    EXPECT_EQ(store_->submit("alice", "ka", "", provenRun("a", 3000), 200).status,
              SubmitStatus::Existing);

    Rows expected;
    for (const Migration& m : migrations(Dialect::Sqlite)) {
        expected.push_back({std::to_string(m.number), "1"});
    }
    EXPECT_EQ(raw("SELECT number, COUNT(*) FROM schema_migrations GROUP BY number ORDER BY number"),
              expected);
}

TEST_P(StoreTest, ProcessesOpeningAFreshDatabaseAtOnceMigrateItOnce) {
    const std::string fresh = databases_.fresh();
    constexpr int kOpeners = 4;
    std::latch start(kOpeners);
    std::atomic<int> failures{0};
    std::vector<std::thread> openers;
    for (int i = 0; i < kOpeners; ++i) {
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
    for (std::thread& t : openers) t.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(rawQuery(GetParam(), fresh,
                       "SELECT COUNT(*), COUNT(DISTINCT number) FROM schema_migrations"),
              (Rows{{std::to_string(migrations(Dialect::Sqlite).size()),
                     std::to_string(migrations(Dialect::Sqlite).size())}}));
}

TEST_P(StoreTest, ThreadsSubmittingAtOnceAllLand) {
    constexpr int kThreads = 8, kRuns = 10;
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    std::atomic<int> created{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            const std::string name = "player" + std::to_string(t);
            for (int i = 0; i < kRuns; ++i) {
                const std::string identity = name + "-" + std::to_string(i);
                try {
                    SubmitResult r =
                        claim(name, "k" + name, provenRun(identity, 1000 + t * 100 + i), i);
                    if (r.status == SubmitStatus::Created && r.claimed == (i == 0)) ++created;
                } catch (const StoreError& error) {
                    ADD_FAILURE() << error.what();
                }
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(created, kThreads * kRuns);
    EXPECT_EQ(store_->board(100, 0).total, kThreads);
    EXPECT_EQ(store_->allRuns(std::nullopt, false).size(), size_t{kThreads * kRuns});
    EXPECT_EQ(store_->runsOf("PLAYER3").size(), size_t{kRuns});
}

// Two Store objects stand for two board processes sharing the database.
TEST_P(StoreTest, TwoStoresRacingForOneNameLeaveOneOwner) {
    std::unique_ptr<Store> other = openStore(database_);
    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; ++round) {
        const std::string name = "racer" + std::to_string(round);
        SubmitResult results[2];
        std::latch start(2);
        auto race = [&](int side, Store& store) {
            start.arrive_and_wait();
            const std::string key = "key" + std::to_string(side);
            try {
                results[side] = store.submit(side ? name : "RACER" + std::to_string(round), key,
                                             key, provenRun(name + "/" + key, 1000 + side), 10);
            } catch (const StoreError& error) {
                ADD_FAILURE() << error.what();
            }
        };
        std::thread a(race, 0, std::ref(*store_));
        std::thread b(race, 1, std::ref(*other));
        a.join();
        b.join();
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
    EXPECT_EQ(store_->board(100, 0).total, kRounds);
    EXPECT_EQ(store_->allRuns(std::nullopt, false).size(), size_t{2 * kRounds});

    // The same run sent through both at once is kept once.
    for (int round = 0; round < kRounds; ++round) {
        SubmitResult results[2];
        std::latch start(2);
        auto race = [&](int side, Store& store) {
            start.arrive_and_wait();
            const std::string name = "dup" + std::to_string(round) + "-" + std::to_string(side);
            try {
                results[side] =
                    store.submit(name, "k", "k", provenRun("dup" + std::to_string(round), 500), 30);
            } catch (const StoreError& error) {
                ADD_FAILURE() << error.what();
            }
        };
        std::thread a(race, 0, std::ref(*store_));
        std::thread b(race, 1, std::ref(*other));
        a.join();
        b.join();
        std::multiset<SubmitStatus> statuses{results[0].status, results[1].status};
        EXPECT_EQ(statuses,
                  (std::multiset<SubmitStatus>{SubmitStatus::Created, SubmitStatus::Existing}));
        EXPECT_EQ(results[0].run.id, results[1].run.id);
        EXPECT_EQ(results[0].run.name, results[1].run.name);
        EXPECT_TRUE(results[0].claimed != results[1].claimed) << "the loser's name was claimed too";
    }
    EXPECT_EQ(store_->allRuns(std::nullopt, false).size(), size_t{3 * kRounds});
    EXPECT_EQ(store_->board(100, 0).total, 2 * kRounds);
}

// A SQLite file has no connection to lose.
class PostgresStoreTest : public StoreTest {};

TEST_P(PostgresStoreTest, ALostConnectionIsOpenedAgain) {
    claim("alice", "ka", provenRun("a", 3000), 100);
    const std::string name = database_.substr(database_.rfind('/') + 1);
    Rows killed = rawQuery(Db::Postgres, databases_.server(),
                           "SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                           " WHERE datname = '" +
                               name + "'");
    ASSERT_FALSE(killed.empty());
    EXPECT_EQ(store_->board(10, 0).total, 1);
    EXPECT_EQ(claim("bob", "kb", provenRun("b", 2000), 200).status, SubmitStatus::Created);
    EXPECT_TRUE(store_->healthy());
}

std::string dbName(const testing::TestParamInfo<Db>& info) {
    return info.param == Db::Sqlite ? "Sqlite" : "Postgres";
}
INSTANTIATE_TEST_SUITE_P(Databases, StoreTest, testing::Values(Db::Sqlite, Db::Postgres), dbName);
INSTANTIATE_TEST_SUITE_P(Databases, PostgresStoreTest, testing::Values(Db::Postgres), dbName);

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
    std::string dir = (std::filesystem::temp_directory_path() / "board-XXXXXX");
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const std::string path = dir + "/postgresql:board.db";
    {
        auto store = openStore(path);
        EXPECT_TRUE(store->healthy());
    }
    EXPECT_TRUE(std::filesystem::exists(path));
    // WAL is recorded in the file itself.
    EXPECT_EQ(rawQuery(Db::Sqlite, path, "PRAGMA journal_mode"), (Rows{{"wal"}}));
    std::filesystem::remove_all(dir);
}

}  // namespace
