#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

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
    Created,   // kept now
    Existing,  // the same run was kept before: `run` is that entry
    WrongKey,  // the name is claimed and keyHash is not its key's
};

struct SubmitResult {
    SubmitStatus status = SubmitStatus::WrongKey;
    StoredRun run;
    int rank = 0;          // the place this run's time takes on the board
    bool claimed = false;  // this submission claimed the name with claimKeyHash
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
    virtual SubmitResult submit(const std::string& name, const std::string& keyHash,
                                const std::string& claimKeyHash, const ProvenRun& run,
                                int64_t submitted) = 0;

    // Each name's best run on the board, fastest first, ties to the earlier
    // submission (then the lower id); ranks count from 1 + offset.
    virtual BoardPage board(int limit, int offset) = 0;
    // The run file of a kept run, on the board or not.
    virtual std::optional<std::string> runFile(int64_t id) = 0;
    // A name's runs on the board, fastest first; empty for a name unknown.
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

    // Small facts of the board itself, such as the game version that last
    // verified every run.
    virtual std::optional<std::string> setting(const std::string& key) = 0;
    virtual void setSetting(const std::string& key, const std::string& value) = 0;
};

// "PATH" (SQLite, created if missing) or "postgresql://..." (PostgreSQL).
// Applies the numbered migrations not yet applied, in order, each in its
// own transaction. Raises StoreError naming the database on failure.
std::unique_ptr<Store> openStore(const std::string& database);
