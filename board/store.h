#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "board/category.h"

// Where the board keeps its names and runs: SQLite (one file) or PostgreSQL.
// Every method is one transaction and returns only once it has committed:
// an answer of success means the data is on disk. Every statement is a
// prepared statement with bound parameters. A failure of the database
// raises StoreError; several threads may call one Store at once, and several
// processes may share one PostgreSQL database.

struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A run the game has proven, ready to be kept.
struct ProvenRun {
    std::string identity;  // the seed and the inputs up to its clear, hashed
    std::string run;       // the run file, exactly as sent
    uint32_t seed = 0;
    std::string time;         // "00:53:516"
    int ms = 0;               // 53516
    uint32_t frames = 0;      // the frame its clear first shows
    std::string gameVersion;  // the version of the game that proved it
    std::string assisted;     // the tool its file says made it; empty: played by hand
    // The day ("2026-12-18") whose seed it plays and within whose grace it
    // came, so that it counts for that day's board; empty: none.
    std::string daily;
    // Its clear's splits, as mossfalcon-verify --splits --json gives them.
    std::string splits;
};

// A kept run, as the board and the moderation commands show it.
struct StoredRun {
    int64_t id = 0;
    std::string name;  // as its owner first wrote it
    std::string time;
    int ms = 0;
    uint32_t frames = 0;
    int64_t submitted = 0;  // milliseconds since 1970, UTC
    std::string gameVersion;
    // Empty while on the board; otherwise why it was taken off ("removed",
    // or the reverify's words). Nothing is ever deleted.
    std::string offBoard;
    uint32_t seed = 0;
    std::string assisted;
    std::string daily;
    // The keepers' review: empty (none asked, or approved), PENDING or
    // REJECTED, with the keepers' reason. Only a run with none is ranked.
    std::string review;
    std::string reviewReason;
    // Its clear's splits as JSON; empty for a run kept before the board
    // kept them (the board plays it again when they are asked for).
    std::string splits;

    static constexpr const char* PENDING = "pending";
    static constexpr const char* REJECTED = "rejected";

    std::vector<Category> categories() const { return Category::of(seed, assisted, daily); }
};

struct BoardEntry {
    int rank = 0;
    StoredRun run;  // that name's best
};

struct BoardPage {
    int total = 0;  // names on the board
    std::vector<BoardEntry> entries;
};

enum class SubmitStatus {
    Created,   // kept now, and ranked
    Pending,   // kept now, and waiting for the keepers' review before it is ranked
    Existing,  // the same run was kept before: `run` is that entry
    WrongKey,  // the name is claimed and keyHash is not its key's
};

// The place a run's time takes on one of its categories: 1 + the other
// names whose best there comes strictly before it.
struct Placing {
    Category category;
    int rank = 0;
};

struct SubmitResult {
    SubmitStatus status = SubmitStatus::WrongKey;
    StoredRun run;
    std::vector<Placing> placings;  // one for each of the run's categories
    bool claimed = false;           // this submission claimed the name with claimKeyHash

    // Its place on its first category: open, or assisted for a tool's run.
    int rank() const { return placings.empty() ? 0 : placings.back().rank; }
};

enum class ReviewStatus { Done, NoSuchRun, NotPending, AlreadyRejected };

// Which runs wait for the keepers' review: those played by hand that would
// be their name's best within the first `top` places (0: none) of a
// category the board serves (every day's and open; a seed's only when it
// is in seedBoards).
struct ReviewRule {
    int top = 0;
    std::vector<uint32_t> seedBoards;

    bool covers(const Category& category) const {
        if (category.kind == Category::Kind::Assisted) return false;
        if (category.kind != Category::Kind::Seed) return true;
        for (uint32_t seed : seedBoards) {
            if (seed == category.seed) return true;
        }
        return false;
    }
};

enum class RenameStatus { Renamed, NoSuchName, NameTaken };

class Store {
public:
    virtual ~Store() = default;

    // In one transaction: a run whose identity is kept already answers
    // Existing with that entry (whoever sent it). Otherwise, a name not yet
    // claimed (compared without regard to ASCII case) is claimed with
    // claimKeyHash and the run kept (Created, claimed); a claimed name needs
    // keyHash equal to its key's hash (else WrongKey, nothing written).
    // `submitted` is the time of this submission.
    // A run the review rule covers is kept Pending, and ranked nowhere.
    virtual SubmitResult submit(const std::string& name, const std::string& keyHash,
                                const std::string& claimKeyHash, const ProvenRun& run,
                                int64_t submitted, const ReviewRule& review = {}) = 0;

    // Each name's best run on a category, fastest first, ties to the earlier
    // submission (then the lower id); ranks count from 1 + offset.
    virtual BoardPage board(const Category& category, int limit, int offset) = 0;
    BoardPage board(int limit, int offset) { return board(Category{}, limit, offset); }
    // The days whose board has entries, newest first, at most `limit`.
    virtual std::vector<std::string> dailyDates(int limit) = 0;
    // The run file of a kept run, on the board or not.
    virtual std::optional<std::string> runFile(int64_t id) = 0;
    // A kept run, whatever its state.
    virtual std::optional<StoredRun> run(int64_t id) = 0;
    // A name's runs on the board, pending or rejected, fastest first; empty
    // for a name unknown.
    virtual std::vector<StoredRun> runsOf(const std::string& name) = 0;
    // Every kept run (all of one name's when given), by id, with its file
    // when withFiles: for the moderation list and the reverify.
    virtual std::vector<std::pair<StoredRun, std::string>> allRuns(
        const std::optional<std::string>& name, bool withFiles) = 0;
    // Answers a trivial query: the database is there.
    virtual bool healthy() = 0;

    // Takes a run off the board with a reason, or puts it back (reason
    // empty), and records the game version that last played it. False for
    // an unknown id.
    virtual bool setOffBoard(int64_t id, const std::string& reason,
                             const std::string& gameVersion) = 0;
    virtual RenameStatus rename(const std::string& oldName, const std::string& newName) = 0;
    // The keepers' word on a run: approve a pending run (it is ranked), or
    // reject a pending or ranked one with a reason (kept, ranked nowhere).
    virtual ReviewStatus review(int64_t id, bool approve, const std::string& reason) = 0;
    // Keeps the splits of a run kept without them; false for an unknown id.
    virtual bool setSplits(int64_t id, const std::string& splits) = 0;

    // Small facts of the board itself, such as the game version that last
    // verified every run.
    virtual std::optional<std::string> setting(const std::string& key) = 0;
    virtual void setSetting(const std::string& key, const std::string& value) = 0;
    // Sets the setting only if it has none yet, and answers the value kept:
    // processes starting at once on one database all get the first one's.
    virtual std::string keepSetting(const std::string& key, const std::string& value) = 0;
};

// "PATH" (SQLite, created if missing) or "postgresql://..." (PostgreSQL).
// Applies the numbered migrations not yet applied, in order, each in its
// own transaction. Raises StoreError naming the database on failure.
std::unique_ptr<Store> openStore(const std::string& database);
