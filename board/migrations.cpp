#include "board/migrations.h"

#include <chrono>
#include <utility>

#include "board/board_log.h"

namespace {

// The one place the two databases' schemas differ: how a row gets its id.
// Everything else is written once, in SQL both accept (no booleans: a run's
// place on the board is its off_board text, empty while on it).
const char* idColumn(Dialect dialect) {
    return dialect == Dialect::Sqlite ? "INTEGER PRIMARY KEY"
                                      : "BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY";
}

// A board's key, compared byte by byte on both, so that the days' boards
// ("daily-...") are one range of the index whatever PostgreSQL's locale.
const char* keyColumn(Dialect dialect) {
    return dialect == Dialect::Sqlite ? "TEXT" : "TEXT COLLATE \"C\"";
}

// Never edit a migration once released: add the next number instead.
const std::vector<Migration>& written() {
    static const std::vector<Migration> list = {
        {1, R"(
CREATE TABLE names (
    id {id},
    name TEXT NOT NULL,
    folded TEXT NOT NULL UNIQUE,
    key_hash TEXT NOT NULL,
    created BIGINT NOT NULL
);
CREATE TABLE runs (
    id {id},
    name_id BIGINT NOT NULL REFERENCES names (id),
    identity TEXT NOT NULL UNIQUE,
    run TEXT NOT NULL,
    seed BIGINT NOT NULL,
    time TEXT NOT NULL,
    ms INTEGER NOT NULL,
    frames BIGINT NOT NULL,
    game_version TEXT NOT NULL,
    submitted BIGINT NOT NULL,
    off_board TEXT NOT NULL DEFAULT ''
);
-- The board picks each name's best on-board run in exactly this order.
CREATE INDEX runs_on_board ON runs (name_id, ms, submitted, id) WHERE off_board = '';
CREATE TABLE settings (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
)"},
        // Each name's best run on the board, kept as runs come and go, so that
        // reading the board and ranking a run go down one index instead of
        // ranking every run at each request.
        {2, R"(
CREATE TABLE bests (
    name_id BIGINT PRIMARY KEY REFERENCES names (id),
    run_id BIGINT NOT NULL REFERENCES runs (id),
    ms INTEGER NOT NULL,
    submitted BIGINT NOT NULL
);
CREATE INDEX bests_in_order ON bests (ms, submitted, run_id);
INSERT INTO bests (name_id, run_id, ms, submitted)
SELECT name_id, id, ms, submitted FROM (
    SELECT name_id, id, ms, submitted,
           ROW_NUMBER() OVER (PARTITION BY name_id ORDER BY ms, submitted, id) AS pick
    FROM runs WHERE off_board = '') ranked
WHERE pick = 1;
)"},
        // Categories: a name's best on each board a run can be on (open, one
        // for each seed, one for each day, assisted), and the keepers' review.
        // Every run kept so far was played by hand on no day's seed: it is on
        // open, where it was, and on its seed's board.
        {3, R"(
ALTER TABLE runs ADD COLUMN assisted TEXT NOT NULL DEFAULT '';
ALTER TABLE runs ADD COLUMN daily TEXT NOT NULL DEFAULT '';
ALTER TABLE runs ADD COLUMN review TEXT NOT NULL DEFAULT '';
ALTER TABLE runs ADD COLUMN review_reason TEXT NOT NULL DEFAULT '';
CREATE TABLE board_bests (
    board {key} NOT NULL,
    name_id BIGINT NOT NULL REFERENCES names (id),
    run_id BIGINT NOT NULL REFERENCES runs (id),
    ms INTEGER NOT NULL,
    submitted BIGINT NOT NULL,
    PRIMARY KEY (board, name_id)
);
CREATE INDEX board_bests_in_order ON board_bests (board, ms, submitted, run_id);
INSERT INTO board_bests (board, name_id, run_id, ms, submitted)
SELECT 'open', name_id, run_id, ms, submitted FROM bests;
INSERT INTO board_bests (board, name_id, run_id, ms, submitted)
SELECT 'seed-' || seed, name_id, id, ms, submitted FROM (
    SELECT name_id, id, ms, submitted, seed,
           ROW_NUMBER() OVER (PARTITION BY name_id, seed ORDER BY ms, submitted, id) AS pick
    FROM runs WHERE off_board = '') ranked
WHERE pick = 1;
DROP TABLE bests;
)"},
        // Each run's splits, kept with it; runs kept before are played again
        // for theirs when they are first asked for.
        {4, R"(
ALTER TABLE runs ADD COLUMN splits TEXT NOT NULL DEFAULT '';
)"},
    };
    return list;
}

std::string substitute(std::string sql, Dialect dialect) {
    for (const auto& [token, text] :
         {std::pair<std::string, std::string>{"{id}", idColumn(dialect)},
          {"{key}", keyColumn(dialect)}}) {
        for (size_t at = sql.find(token); at != std::string::npos; at = sql.find(token, at)) {
            sql.replace(at, token.size(), text);
        }
    }
    return sql;
}

template <class F>
void inTransaction(SqlConnection& connection, F&& work) {
    connection.begin(Transaction::Migrate);
    try {
        work();
        connection.commit();
    } catch (...) {
        connection.rollback();
        throw;
    }
}

}  // namespace

std::vector<Migration> migrations(Dialect dialect) {
    std::vector<Migration> out;
    for (const Migration& migration : written()) {
        out.push_back({migration.number, substitute(migration.sql, dialect)});
    }
    return out;
}

void migrate(SqlConnection& connection, Dialect dialect) {
    // Under the migration lock even this: two PostgreSQL sessions creating
    // the same table "IF NOT EXISTS" at once can still collide.
    inTransaction(connection, [&] {
        connection.script(
            "CREATE TABLE IF NOT EXISTS schema_migrations ("
            " number INTEGER PRIMARY KEY, applied BIGINT NOT NULL)");
    });
    for (const Migration& migration : migrations(dialect)) {
        bool applied = false;
        inTransaction(connection, [&] {
            if (!connection
                     .query("SELECT 1 FROM schema_migrations WHERE number = $1",
                            {int64_t{migration.number}})
                     .empty()) {
                return;
            }
            connection.script(migration.sql);
            applied = true;
            const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count();
            connection.query("INSERT INTO schema_migrations (number, applied) VALUES ($1, $2)",
                             {int64_t{migration.number}, now});
        });
        if (applied) {
            BoardLog::write(
                BoardLog::Line("migration_applied")
                    .add("number", migration.number)
                    .add("database", dialect == Dialect::Sqlite ? "sqlite" : "postgresql"));
        }
    }
}
