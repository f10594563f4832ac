#include "board/sql_store.h"

#include <charconv>
#include <optional>
#include <type_traits>

#include "board/player_name.h"

namespace {

// Every statement below runs unchanged on SQLite and PostgreSQL.

const std::string RUN_COLUMNS =
    "r.id, n.name, r.time, r.ms, r.frames, r.submitted, r.game_version, r.off_board";
const std::string RUN_FROM = " FROM runs r JOIN names n ON n.id = r.name_id";

// The order of the board, and of a name's runs: the lowest ms, ties to the
// earlier submission, then the lower id. The bests table holds each name's
// first run in that order among those on the board.

int64_t toInt(const std::optional<std::string>& text) {
    int64_t value = 0;
    if (!text) throw StoreError("the database answered NULL where a number belongs");
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size()) {
        throw StoreError("the database answered \"" + *text + "\" where a number belongs");
    }
    return value;
}

std::string toText(const std::optional<std::string>& text) { return text.value_or(""); }

// A row that starts with RUN_COLUMNS.
StoredRun storedRun(const SqlRow& row) {
    StoredRun run;
    run.id = toInt(row.at(0));
    run.name = toText(row.at(1));
    run.time = toText(row.at(2));
    run.ms = static_cast<int>(toInt(row.at(3)));
    run.frames = static_cast<uint32_t>(toInt(row.at(4)));
    run.submitted = toInt(row.at(5));
    run.gameVersion = toText(row.at(6));
    run.offBoard = toText(row.at(7));
    return run;
}

struct KeptRun {
    StoredRun run;
    int64_t nameId = 0;
};

std::optional<KeptRun> runByIdentity(SqlConnection& connection, const std::string& identity) {
    auto rows = connection.query(
        "SELECT " + RUN_COLUMNS + ", r.name_id" + RUN_FROM + " WHERE r.identity = $1", {identity});
    if (rows.empty()) return std::nullopt;
    return KeptRun{storedRun(rows[0]), toInt(rows[0].at(8))};
}

// 1 + the other names whose best comes strictly before this run.
int rankOf(SqlConnection& connection, const KeptRun& kept) {
    auto rows = connection.query(
        "SELECT COUNT(*) FROM bests WHERE name_id <> $1"
        " AND (ms < $2 OR (ms = $2 AND (submitted < $3 OR (submitted = $3 AND run_id < $4))))",
        {kept.nameId, int64_t{kept.run.ms}, kept.run.submitted, kept.run.id});
    return 1 + static_cast<int>(toInt(rows.at(0).at(0)));
}

// A run just put on the board becomes its name's best if it comes first.
// PostgreSQL takes the name's row in bests and weighs the condition against
// its latest version, so two boards keeping runs of one name at once still
// leave the better one.
void offerBest(SqlConnection& connection, const KeptRun& kept) {
    connection.query(
        "INSERT INTO bests (name_id, run_id, ms, submitted) VALUES ($1, $2, $3, $4)"
        " ON CONFLICT (name_id) DO UPDATE SET run_id = excluded.run_id, ms = excluded.ms,"
        " submitted = excluded.submitted"
        " WHERE excluded.ms < bests.ms OR (excluded.ms = bests.ms AND (excluded.submitted <"
        " bests.submitted OR (excluded.submitted = bests.submitted AND excluded.run_id <"
        " bests.run_id)))",
        {kept.nameId, kept.run.id, int64_t{kept.run.ms}, kept.run.submitted});
}

// A run taken off the board, or put back: its name's best is chosen again.
void chooseBest(SqlConnection& connection, int64_t nameId) {
    connection.query("DELETE FROM bests WHERE name_id = $1", {nameId});
    connection.query(
        "INSERT INTO bests (name_id, run_id, ms, submitted)"
        " SELECT name_id, id, ms, submitted FROM runs WHERE name_id = $1 AND off_board = ''"
        " ORDER BY ms, submitted, id LIMIT 1",
        {nameId});
}

// The same identity was kept by another transaction between our look and
// our insert: ours is rolled back (with any name it claimed) and the
// submission answers with the one kept.
struct KeptMeanwhile {};

}  // namespace

bool sameKeyHash(const std::string& a, const std::string& b) {
    // The length of a hash is no secret; its bytes are.
    unsigned char difference = a.size() == b.size() ? 0 : 1;
    const size_t length = a.size() > b.size() ? a.size() : b.size();
    for (size_t i = 0; i < length; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        difference |= static_cast<unsigned char>(x ^ y);
    }
    return difference == 0;
}

template <class F>
auto SqlStore::transact(Transaction kind, F&& work) {
    using Result = std::invoke_result_t<F, SqlConnection&>;
    std::optional<Result> result;
    withConnection([&](SqlConnection& connection) {
        connection.begin(kind);
        try {
            result.emplace(work(connection));
            connection.commit();
        } catch (...) {
            connection.rollback();
            throw;
        }
    });
    return std::move(*result);
}

SubmitResult SqlStore::submit(const std::string& name, const std::string& keyHash,
                              const std::string& claimKeyHash, const ProvenRun& run,
                              int64_t submitted) {
    auto existing = [&](SqlConnection& connection) -> std::optional<SubmitResult> {
        auto kept = runByIdentity(connection, run.identity);
        if (!kept) return std::nullopt;
        return SubmitResult{SubmitStatus::Existing, kept->run, rankOf(connection, *kept), false};
    };
    try {
        return transact(Transaction::Write, [&](SqlConnection& connection) -> SubmitResult {
            if (auto answer = existing(connection)) return *answer;
            const std::string folded = PlayerName::folded(name);
            // Whoever inserts the folded name first owns it; a concurrent
            // claim of the same name waits on the unique index, finds
            // nothing inserted, and reads the winner's key below.
            auto claim = connection.query(
                "INSERT INTO names (name, folded, key_hash, created) VALUES ($1, $2, $3, $4)"
                " ON CONFLICT (folded) DO NOTHING RETURNING id",
                {name, folded, claimKeyHash, submitted});
            int64_t nameId = 0;
            bool claimed = false;
            if (!claim.empty()) {
                nameId = toInt(claim[0].at(0));
                claimed = true;
            } else {
                auto owner =
                    connection.query("SELECT id, key_hash FROM names WHERE folded = $1", {folded});
                if (owner.empty()) throw StoreError("the name \"" + name + "\" changed meanwhile");
                if (!sameKeyHash(toText(owner[0].at(1)), keyHash)) return SubmitResult{};
                nameId = toInt(owner[0].at(0));
            }
            auto inserted = connection.query(
                "INSERT INTO runs (name_id, identity, run, seed, time, ms, frames, game_version,"
                " submitted) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)"
                " ON CONFLICT (identity) DO NOTHING RETURNING id",
                {nameId, run.identity, run.run, int64_t{run.seed}, run.time, int64_t{run.ms},
                 int64_t{run.frames}, run.gameVersion, submitted});
            if (inserted.empty()) throw KeptMeanwhile{};
            auto kept = runByIdentity(connection, run.identity);
            if (!kept) throw StoreError("a run just kept cannot be read back");
            offerBest(connection, *kept);
            return SubmitResult{SubmitStatus::Created, kept->run, rankOf(connection, *kept),
                                claimed};
        });
    } catch (const KeptMeanwhile&) {
        return transact(Transaction::Read, [&](SqlConnection& connection) {
            auto answer = existing(connection);
            if (!answer) throw StoreError("a run kept meanwhile cannot be read back");
            return *answer;
        });
    }
}

BoardPage SqlStore::board(int limit, int offset) {
    if (limit < 0) limit = 0;
    if (offset < 0) offset = 0;
    return transact(Transaction::Read, [&](SqlConnection& connection) {
        BoardPage page;
        page.total =
            static_cast<int>(toInt(connection.query("SELECT COUNT(*) FROM bests", {}).at(0).at(0)));
        auto rows = connection.query("SELECT " + RUN_COLUMNS +
                                         " FROM bests b JOIN runs r ON r.id = b.run_id"
                                         " JOIN names n ON n.id = r.name_id"
                                         " ORDER BY b.ms, b.submitted, b.run_id LIMIT $1 OFFSET $2",
                                     {int64_t{limit}, int64_t{offset}});
        int rank = offset;
        for (const SqlRow& row : rows) page.entries.push_back({++rank, storedRun(row)});
        return page;
    });
}

std::optional<std::string> SqlStore::runFile(int64_t id) {
    return transact(Transaction::Read,
                    [&](SqlConnection& connection) -> std::optional<std::string> {
                        auto rows = connection.query("SELECT run FROM runs WHERE id = $1", {id});
                        if (rows.empty()) return std::nullopt;
                        return toText(rows[0].at(0));
                    });
}

std::vector<StoredRun> SqlStore::runsOf(const std::string& name) {
    return transact(Transaction::Read, [&](SqlConnection& connection) {
        std::vector<StoredRun> runs;
        for (const SqlRow& row : connection.query("SELECT " + RUN_COLUMNS + RUN_FROM +
                                                      " WHERE n.folded = $1 AND r.off_board = ''"
                                                      " ORDER BY r.ms, r.submitted, r.id",
                                                  {PlayerName::folded(name)})) {
            runs.push_back(storedRun(row));
        }
        return runs;
    });
}

std::vector<std::pair<StoredRun, std::string>> SqlStore::allRuns(
    const std::optional<std::string>& name, bool withFiles) {
    // Four fixed statements: the files are read only when asked for.
    const std::string sql = "SELECT " + RUN_COLUMNS + (withFiles ? ", r.run" : "") + RUN_FROM +
                            (name ? " WHERE n.folded = $1" : "") + " ORDER BY r.id";
    std::vector<SqlParameter> parameters;
    if (name) parameters.push_back(PlayerName::folded(*name));
    return transact(Transaction::Read, [&](SqlConnection& connection) {
        std::vector<std::pair<StoredRun, std::string>> runs;
        for (const SqlRow& row : connection.query(sql, parameters)) {
            runs.emplace_back(storedRun(row), withFiles ? toText(row.at(8)) : std::string());
        }
        return runs;
    });
}

bool SqlStore::healthy() {
    try {
        return transact(Transaction::Read, [](SqlConnection& connection) {
            return toInt(connection.query("SELECT 1", {}).at(0).at(0)) == 1;
        });
    } catch (const StoreError&) {
        return false;
    }
}

bool SqlStore::setOffBoard(int64_t id, const std::string& reason, const std::string& gameVersion) {
    return transact(Transaction::Write, [&](SqlConnection& connection) {
        auto updated = connection.query(
            "UPDATE runs SET off_board = $2, game_version = $3 WHERE id = $1 RETURNING name_id",
            {id, reason, gameVersion});
        if (updated.empty()) return false;
        chooseBest(connection, toInt(updated[0].at(0)));
        return true;
    });
}

RenameStatus SqlStore::rename(const std::string& oldName, const std::string& newName) {
    try {
        return transact(Transaction::Write, [&](SqlConnection& connection) {
            auto old = connection.query("SELECT id FROM names WHERE folded = $1",
                                        {PlayerName::folded(oldName)});
            if (old.empty()) return RenameStatus::NoSuchName;
            const int64_t id = toInt(old[0].at(0));
            auto owner = connection.query("SELECT id FROM names WHERE folded = $1",
                                          {PlayerName::folded(newName)});
            if (!owner.empty() && toInt(owner[0].at(0)) != id) return RenameStatus::NameTaken;
            connection.query("UPDATE names SET name = $2, folded = $3 WHERE id = $1",
                             {id, newName, PlayerName::folded(newName)});
            return RenameStatus::Renamed;
        });
    } catch (const UniqueViolation&) {
        // Claimed by another process between our look and our update.
        return RenameStatus::NameTaken;
    }
}

std::optional<std::string> SqlStore::setting(const std::string& key) {
    return transact(
        Transaction::Read, [&](SqlConnection& connection) -> std::optional<std::string> {
            auto rows = connection.query("SELECT value FROM settings WHERE key = $1", {key});
            if (rows.empty()) return std::nullopt;
            return toText(rows[0].at(0));
        });
}

void SqlStore::setSetting(const std::string& key, const std::string& value) {
    transact(Transaction::Write, [&](SqlConnection& connection) {
        connection.query(
            "INSERT INTO settings (key, value) VALUES ($1, $2)"
            " ON CONFLICT (key) DO UPDATE SET value = excluded.value",
            {key, value});
        return true;
    });
}
