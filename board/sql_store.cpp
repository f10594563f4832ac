/*
 * Implements the run board's storage as SQL text over a borrowed connection, each public method
 * running its statements in a transaction through transact. A submission is looked up by its
 * identity, tied to a name it claims or holds the key to, inserted, ranked, and then either held
 * for review or offered to board_bests. Ranks and board pages are read from that table rather than
 * worked out from all runs, so a write that changes whether a run counts must update it in the
 * same transaction: offerBest does so for a new run, chooseBests after a removal, a return or a
 * review.
 */
#include "board/sql_store.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <type_traits>

#include "board/player_name.h"

namespace {

// Every statement below runs unchanged on SQLite and PostgreSQL.

const std::string RUN_COLUMNS =
    "r.id, n.name, r.time, r.ms, r.frames, r.submitted, r.game_version, r.off_board, r.seed,"
    " r.assisted, r.daily, r.review, r.review_reason, r.splits";
// The number of columns in RUN_COLUMNS, and so the index of the first column a query appends after
// them: the shared ones take 0 to 13, an extra one is at 14. It changes together with RUN_COLUMNS
// and the positions read in storedRun.
constexpr size_t RUN_COLUMN_COUNT = 14;
// RUN_COLUMNS relies on the aliases r and n set here. The name's spelling comes from the names
// table, so a rename shows on runs kept earlier.
const std::string RUN_FROM = " FROM runs r JOIN names n ON n.id = r.name_id";

// The order of the board, and of a name's runs: the lowest ms, ties to the
// earlier submission, then the lower id. The board_bests table holds, for
// each category's key, each name's first run in that order among those
// ranked there (on the board, not waiting for or refused by the review).

int64_t toInt(const std::optional<std::string>& text) {
    int64_t value = 0;
    if (!text) throw StoreError("the database answered NULL where a number belongs");
    // The whole text must be a number that fits: "12a" stops before the end, while "" and a value
    // beyond 64 bits come back as errors. Each ends in a StoreError instead of a wrong rank or id.
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size()) {
        throw StoreError("the database answered \"" + *text + "\" where a number belongs");
    }
    return value;
}

// NULL and the empty string become the same here, so a caller cannot tell them apart.
std::string toText(const std::optional<std::string>& text) { return text.value_or(""); }

// A row that starts with RUN_COLUMNS.
StoredRun storedRun(const SqlRow& row) {
    // Values are taken by position, so this order must match RUN_COLUMNS exactly. A row shorter
    // than that makes at() throw; columns after the fourteenth are ignored and left to the caller.
    StoredRun run;
    run.id = toInt(row.at(0));
    run.name = toText(row.at(1));
    run.time = toText(row.at(2));
    run.ms = static_cast<int>(toInt(row.at(3)));
    run.frames = static_cast<uint32_t>(toInt(row.at(4)));
    run.submitted = toInt(row.at(5));
    run.gameVersion = toText(row.at(6));
    run.offBoard = toText(row.at(7));
    run.seed = static_cast<uint32_t>(toInt(row.at(8)));
    run.assisted = toText(row.at(9));
    run.daily = toText(row.at(10));
    run.review = toText(row.at(11));
    run.reviewReason = toText(row.at(12));
    run.splits = toText(row.at(13));
    return run;
}

// Carries the name's id beside the run, because board_bests is keyed by that id and not by the
// name's text.
struct KeptRun {
    StoredRun run;
    int64_t nameId = 0;
};

// The identity is the key that makes a repeated submission the same run; the insert in submit
// relies on it being unique. The appended r.name_id is read at RUN_COLUMN_COUNT.
std::optional<KeptRun> runByIdentity(SqlConnection& connection, const std::string& identity) {
    auto rows = connection.query(
        "SELECT " + RUN_COLUMNS + ", r.name_id" + RUN_FROM + " WHERE r.identity = $1", {identity});
    if (rows.empty()) return std::nullopt;
    return KeptRun{storedRun(rows[0]), toInt(rows[0].at(RUN_COLUMN_COUNT))};
}

// 1 + the other names whose best on the category comes strictly before this run.
int rankOf(SqlConnection& connection, const std::string& board, const KeptRun& kept) {
    // The name's own best is left out, so the answer is the same whether or not this run is
    // already in board_bests. With bests of A 900, B 1000 and C 1200 ms, a run of 1100 ms by B
    // ranks 2: only A is counted. Equal ms fall to the submission time and then the id, so two
    // names never share a rank.
    auto rows = connection.query(
        "SELECT COUNT(*) FROM board_bests WHERE board = $1 AND name_id <> $2"
        " AND (ms < $3 OR (ms = $3 AND (submitted < $4 OR (submitted = $4 AND run_id < $5))))",
        {board, kept.nameId, int64_t{kept.run.ms}, kept.run.submitted, kept.run.id});
    return 1 + static_cast<int>(toInt(rows.at(0).at(0)));
}

std::vector<Placing> placingsOf(SqlConnection& connection, const KeptRun& kept) {
    std::vector<Placing> placings;
    // One placing for each category the run belongs to, in the order categories() gives them.
    // These are the ranks the run earns by its own time, even where its name already has a better
    // best.
    for (const Category& category : kept.run.categories()) {
        placings.push_back({category, rankOf(connection, category.key(), kept)});
    }
    return placings;
}

// Whether the run would be its name's best on the category: it comes before
// the best there, or the name has none there yet.
bool wouldBeBest(SqlConnection& connection, const std::string& board, const KeptRun& kept) {
    auto best = connection.query(
        "SELECT ms, submitted, run_id FROM board_bests WHERE board = $1 AND name_id = $2",
        {board, kept.nameId});
    if (best.empty()) return true;
    const int64_t ms = toInt(best[0].at(0));
    const int64_t submitted = toInt(best[0].at(1));
    const int64_t id = toInt(best[0].at(2));
    // The same three-step order as the SQL in rankOf and offerBest; if one changes, the others
    // must too. The run's own entry would compare as not better, so this is asked before the run
    // is offered.
    if (kept.run.ms != ms) return kept.run.ms < ms;
    if (kept.run.submitted != submitted) return kept.run.submitted < submitted;
    return kept.run.id < id;
}

// A run just ranked becomes its name's best on a category if it comes
// first. PostgreSQL takes the name's row and weighs the condition against
// its latest version, so two boards keeping runs of one name at once still
// leave the better one.
void offerBest(SqlConnection& connection, const std::string& board, const KeptRun& kept) {
    // One statement inserts the name's first best or replaces a worse one. When the stored best
    // comes first, or is this very run, the WHERE is false and the row stays as it is.
    connection.query(
        "INSERT INTO board_bests (board, name_id, run_id, ms, submitted) VALUES ($1, $2, $3, $4, "
        "$5)"
        " ON CONFLICT (board, name_id) DO UPDATE SET run_id = excluded.run_id, ms = excluded.ms,"
        " submitted = excluded.submitted"
        " WHERE excluded.ms < board_bests.ms OR (excluded.ms = board_bests.ms AND"
        " (excluded.submitted < board_bests.submitted OR (excluded.submitted ="
        " board_bests.submitted AND excluded.run_id < board_bests.run_id)))",
        {board, kept.nameId, kept.run.id, int64_t{kept.run.ms}, kept.run.submitted});
}

// A run taken off the board, put back or reviewed: its name's best on every
// category is chosen again, from its runs in the board's order.
void chooseBests(SqlConnection& connection, int64_t nameId) {
    // The old rows go first, so a name with no ranked run left also disappears from the boards.
    // This must run after the change to the run and inside its transaction, since it reads
    // off_board and review as they then stand.
    connection.query("DELETE FROM board_bests WHERE name_id = $1", {nameId});
    std::vector<std::string> chosen;
    for (const SqlRow& row :
         connection.query("SELECT " + RUN_COLUMNS + RUN_FROM +
                              " WHERE r.name_id = $1 AND r.off_board = '' AND r.review = ''"
                              " ORDER BY r.ms, r.submitted, r.id",
                          {nameId})) {
        const StoredRun run = storedRun(row);
        for (const Category& category : run.categories()) {
            const std::string board = category.key();
            // Rows come best first, so the first run seen for a category is its best and later
            // ones are skipped. If a name's runs are 900 ms in category X and 1000 ms in X and Y,
            // X gets the 900 and Y the 1000. Inserting a second row for X would break the
            // uniqueness of board and name.
            if (std::find(chosen.begin(), chosen.end(), board) != chosen.end()) continue;
            chosen.push_back(board);
            connection.query(
                "INSERT INTO board_bests (board, name_id, run_id, ms, submitted)"
                " VALUES ($1, $2, $3, $4, $5)",
                {board, nameId, run.id, int64_t{run.ms}, run.submitted});
        }
    }
}

bool needsReview(SqlConnection& connection, const KeptRun& kept,
                 const std::vector<Placing>& placings, const ReviewRule& review) {
    // One covered category is enough to hold the run back. Ranks start at 1, so a top of 0 holds
    // nothing. A run that would not replace its name's best passes even with a high rank, because
    // it would not change the board.
    for (const Placing& placing : placings) {
        if (review.covers(placing.category) && placing.rank <= review.top &&
            wouldBeBest(connection, placing.category.key(), kept)) {
            return true;
        }
    }
    return false;
}

// The same identity was kept by another transaction between our look and
// our insert: ours is rolled back (with any name it claimed) and the
// submission answers with the one kept.
struct KeptMeanwhile {};

}  // namespace

bool sameKeyHash(const std::string& a, const std::string& b) {
    // The length of a hash is no secret; its bytes are.
    unsigned char difference = a.size() == b.size() ? 0 : 1;
    // The loop runs to the longer length, reading missing bytes as 0, and has no early exit.
    // Differences pile up in one byte through OR, so a later match cannot clear an earlier
    // mismatch. The starting value keeps a text and the same text followed by zero bytes unequal.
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
    // withConnection takes work that returns nothing, so the result leaves the lambda through this
    // optional. The work must therefore return a value and not void, and the result type needs no
    // default constructor.
    std::optional<Result> result;
    withConnection([&](SqlConnection& connection) {
        connection.begin(kind);
        try {
            // A normal return commits, early returns included; work that must undo its writes has
            // to throw. An exception from the work or from commit is rolled back and passed on,
            // while a failing begin has nothing to roll back and leaves directly.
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
                              int64_t submitted, const ReviewRule& review) {
    // Looks for a run already kept under this identity and ranks it afresh, since the board may
    // have moved since then. It writes nothing, so it serves both the write transaction and the
    // later read-only one.
    auto existing = [&](SqlConnection& connection) -> std::optional<SubmitResult> {
        auto kept = runByIdentity(connection, run.identity);
        if (!kept) return std::nullopt;
        return SubmitResult{SubmitStatus::Existing, kept->run, placingsOf(connection, *kept),
                            false};
    };
    try {
        return transact(Transaction::Write, [&](SqlConnection& connection) -> SubmitResult {
            // This comes before the name and key are looked at: sending a kept run again answers
            // with the stored run and its owner's name, whatever name or key came with it, and
            // claims no name.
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
                // The insert met an owner of this folded name, yet none is found now, so the name
                // was changed by someone else in between.
                if (owner.empty()) throw StoreError("the name \"" + name + "\" changed meanwhile");
                // The name belongs to another key. Nothing has been written by now, so returning
                // the default result commits an empty transaction.
                if (!sameKeyHash(toText(owner[0].at(1)), keyHash)) return SubmitResult{};
                nameId = toInt(owner[0].at(0));
            }
            auto inserted = connection.query(
                "INSERT INTO runs (name_id, identity, run, seed, time, ms, frames, game_version,"
                " submitted, assisted, daily, splits)"
                " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12)"
                " ON CONFLICT (identity) DO NOTHING RETURNING id",
                {nameId, run.identity, run.run, int64_t{run.seed}, run.time, int64_t{run.ms},
                 int64_t{run.frames}, run.gameVersion, submitted, run.assisted, run.daily,
                 run.splits});
            // Thrown rather than returned: a return would commit the name claimed above, leaving
            // it owned with no run from this submission.
            if (inserted.empty()) throw KeptMeanwhile{};
            // Reading the row back gives the new id, which breaks ties in the ranking, and the
            // name as its owner spelled it rather than as typed this time.
            auto kept = runByIdentity(connection, run.identity);
            if (!kept) throw StoreError("a run just kept cannot be read back");
            const std::vector<Placing> placings = placingsOf(connection, *kept);
            if (needsReview(connection, *kept, placings, review)) {
                // The run is stored but not offered to board_bests, so it takes no place yet. The
                // placings returned are the ranks it would have; an approval in review() puts it
                // on the boards later.
                connection.query("UPDATE runs SET review = $2 WHERE id = $1",
                                 {kept->run.id, std::string(StoredRun::PENDING)});
                kept->run.review = StoredRun::PENDING;
                return SubmitResult{SubmitStatus::Pending, kept->run, placings, claimed};
            }
            // The placings were worked out before these writes and still hold after them, because
            // rankOf does not count the name's own row.
            for (const Placing& placing : placings) {
                offerBest(connection, placing.category.key(), *kept);
            }
            return SubmitResult{SubmitStatus::Created, kept->run, placings, claimed};
        });
    } catch (const KeptMeanwhile&) {
        // The first transaction has been rolled back by the time this catch runs, so a new one is
        // needed to see the run the other submission committed.
        return transact(Transaction::Read, [&](SqlConnection& connection) {
            auto answer = existing(connection);
            if (!answer) throw StoreError("a run kept meanwhile cannot be read back");
            return *answer;
        });
    }
}

BoardPage SqlStore::board(const Category& category, int limit, int offset) {
    // SQLite reads a negative LIMIT as no limit and PostgreSQL refuses it, so both values are
    // raised to 0 for the same behaviour. A limit of 0 still gives the total, with no entries.
    if (limit < 0) limit = 0;
    if (offset < 0) offset = 0;
    const std::string board = category.key();
    // The count and the page share one transaction, so the total and the entries describe the same
    // state of the board.
    return transact(Transaction::Read, [&](SqlConnection& connection) {
        BoardPage page;
        page.total = static_cast<int>(
            toInt(connection.query("SELECT COUNT(*) FROM board_bests WHERE board = $1", {board})
                      .at(0)
                      .at(0)));
        auto rows = connection.query("SELECT " + RUN_COLUMNS +
                                         " FROM board_bests b JOIN runs r ON r.id = b.run_id"
                                         " JOIN names n ON n.id = r.name_id WHERE b.board = $1"
                                         " ORDER BY b.ms, b.submitted, b.run_id LIMIT $2 OFFSET $3",
                                     {board, int64_t{limit}, int64_t{offset}});
        // Ranks go on from the rows skipped: with an offset of 20 the first entry is 21. They
        // agree with rankOf because both use the same order and each name has one row per board.
        int rank = offset;
        for (const SqlRow& row : rows) page.entries.push_back({++rank, storedRun(row)});
        return page;
    });
}

std::vector<std::string> SqlStore::dailyDates(int limit) {
    // A daily key with an empty date is the bare prefix. The range excludes it and the last line
    // cuts it off, leaving the date alone.
    const std::string prefix = Category{Category::Kind::Daily, 0, ""}.key();
    return transact(Transaction::Read, [&](SqlConnection& connection) {
        std::vector<std::string> dates;
        // "daily-" up to "daily." (the next byte): one range of the index.
        for (const SqlRow& row : connection.query(
                 "SELECT DISTINCT board FROM board_bests WHERE board > $1 AND board < $2"
                 " ORDER BY board DESC LIMIT $3",
                 {prefix, prefix.substr(0, prefix.size() - 1) + ".", int64_t{limit}})) {
            dates.push_back(toText(row.at(0)).substr(prefix.size()));
        }
        return dates;
    });
}

std::optional<StoredRun> SqlStore::run(int64_t id) {
    return transact(Transaction::Read, [&](SqlConnection& connection) -> std::optional<StoredRun> {
        // Found by id alone, so runs off the board, pending or rejected are returned too; their
        // fields tell which they are.
        auto rows = connection.query("SELECT " + RUN_COLUMNS + RUN_FROM + " WHERE r.id = $1", {id});
        if (rows.empty()) return std::nullopt;
        return storedRun(rows[0]);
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
        // Runs off the board are left out, but pending and rejected ones are listed with their
        // review state. An unknown name gives an empty list, not an error.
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
    // Must follow the same condition as the WHERE above, so that $1 has a value exactly when the
    // text uses it.
    if (name) parameters.emplace_back(std::in_place_type<std::string>, PlayerName::folded(*name));
    return transact(Transaction::Read, [&](SqlConnection& connection) {
        std::vector<std::pair<StoredRun, std::string>> runs;
        for (const SqlRow& row : connection.query(sql, parameters)) {
            runs.emplace_back(storedRun(row),
                              withFiles ? toText(row.at(RUN_COLUMN_COUNT)) : std::string());
        }
        return runs;
    });
}

bool SqlStore::healthy() {
    try {
        // Going through transact tests getting a connection, begin and commit as well as the
        // query. Only a StoreError counts as unhealthy; other exceptions pass through.
        return transact(Transaction::Read, [](SqlConnection& connection) {
            return toInt(connection.query("SELECT 1", {}).at(0).at(0)) == 1;
        });
    } catch (const StoreError&) {
        return false;
    }
}

bool SqlStore::setOffBoard(int64_t id, const std::string& reason, const std::string& gameVersion) {
    return transact(Transaction::Write, [&](SqlConnection& connection) {
        // An empty reason puts the run back on the board, as the queries here take off_board = ''
        // to mean it counts. RETURNING serves both to detect an unknown id and to name whose bests
        // must be chosen again.
        auto updated = connection.query(
            "UPDATE runs SET off_board = $2, game_version = $3 WHERE id = $1 RETURNING name_id",
            {id, reason, gameVersion});
        if (updated.empty()) return false;
        chooseBests(connection, toInt(updated[0].at(0)));
        return true;
    });
}

ReviewStatus SqlStore::review(int64_t id, bool approve, const std::string& reason) {
    return transact(Transaction::Write, [&](SqlConnection& connection) {
        auto rows = connection.query("SELECT review, name_id FROM runs WHERE id = $1", {id});
        if (rows.empty()) return ReviewStatus::NoSuchRun;
        const std::string now = toText(rows[0].at(0));
        // A rejection is final: neither approving nor rejecting again changes it or its reason.
        // Approval needs a pending run, while a rejection also works on one already ranked.
        if (now == StoredRun::REJECTED) return ReviewStatus::AlreadyRejected;
        if (approve && now != StoredRun::PENDING) return ReviewStatus::NotPending;
        connection.query("UPDATE runs SET review = $2, review_reason = $3 WHERE id = $1",
                         {id, std::string(approve ? "" : StoredRun::REJECTED),
                          approve ? std::string() : reason});
        // Needed both ways: an approved run may now become a best, and a rejected one that was a
        // best gives its place to the name's next run.
        chooseBests(connection, toInt(rows[0].at(1)));
        return ReviewStatus::Done;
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
            // A match with the same id is the name itself, so a new spelling that folds to the
            // same text is allowed. Runs and bests refer to the id and need no change.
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
            // No row means the setting was never stored, which differs from one stored as empty
            // text.
            if (rows.empty()) return std::nullopt;
            return toText(rows[0].at(0));
        });
}

bool SqlStore::setSplits(int64_t id, const std::string& splits) {
    return transact(Transaction::Write, [&](SqlConnection& connection) {
        // RETURNING gives a row whenever the id exists, even if the splits were already the same,
        // so false means no such run. Splits play no part in the ranking, so the bests stay as
        // they are.
        return !connection
                    .query("UPDATE runs SET splits = $2 WHERE id = $1 RETURNING id", {id, splits})
                    .empty();
    });
}

std::string SqlStore::keepSetting(const std::string& key, const std::string& value) {
    return transact(Transaction::Write, [&](SqlConnection& connection) {
        // The first value wins: with "a" stored, a call with "b" changes nothing and returns "a".
        // Callers must go on with the returned value, not the one they passed.
        connection.query(
            "INSERT INTO settings (key, value) VALUES ($1, $2) ON CONFLICT (key) DO NOTHING",
            {key, value});
        return toText(
            connection.query("SELECT value FROM settings WHERE key = $1", {key}).at(0).at(0));
    });
}

void SqlStore::setSetting(const std::string& key, const std::string& value) {
    transact(Transaction::Write, [&](SqlConnection& connection) {
        connection.query(
            "INSERT INTO settings (key, value) VALUES ($1, $2)"
            " ON CONFLICT (key) DO UPDATE SET value = excluded.value",
            {key, value});
        // The value itself is unused; transact keeps the work's result in an optional, which
        // cannot hold void.
        return true;
    });
}
