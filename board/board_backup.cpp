/*
 * Copies a live SQLite database to a file through a neighbouring ".partial" file. The order is
 * what protects an existing copy: the pages are copied, the partial's connection is closed, its
 * bytes are synced, it is renamed onto the target, and last the folder is synced. A failure before
 * the rename leaves the old target as it was.
 */
#include "board/board_backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace {

constexpr int BUSY_TIMEOUT_MS = 30000;

// A connection that closes itself, however the copy ends.
struct Connection {
    sqlite3* handle = nullptr;
    // Also runs after a failed open, when SQLite may still have set a handle to be released;
    // closing null does nothing.
    ~Connection() { sqlite3_close(handle); }
    std::string error() const { return handle ? sqlite3_errmsg(handle) : "out of memory"; }
};

void open(Connection& connection, const std::string& path, int flags) {
    if (sqlite3_open_v2(path.c_str(), &connection.handle, flags, nullptr) != SQLITE_OK) {
        throw std::runtime_error("cannot open " + path + ": " + connection.error());
    }
    sqlite3_busy_timeout(connection.handle, BUSY_TIMEOUT_MS);
}

// Opening read-only is enough for fsync and lets the same function take a folder.
void syncFile(const std::string& path) {
    const int handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = handle >= 0 && fsync(handle) == 0;
    if (handle >= 0) close(handle);
    if (!synced) throw std::runtime_error("cannot write " + path + " to disk");
}

}  // namespace

void BoardBackup::copy(const std::string& database, const std::string& file) {
    const std::string_view name = database;
    if (name.starts_with("postgresql://") || name.starts_with("postgres://")) {
        throw std::runtime_error(
            "backup copies a SQLite board; for PostgreSQL use its own tools: "
            "pg_dump --format=custom --file=FILE DATABASE, and pg_restore --dbname=DATABASE "
            "FILE (README, \"Run a board\")");
    }
    namespace fs = std::filesystem;
    // With an error code, a target that does not exist yet compares as not equivalent instead of
    // throwing.
    std::error_code same;
    if (fs::equivalent(database, file, same)) {
        throw std::runtime_error("the copy cannot be the database itself: " + file);
    }
    if (!fs::exists(database)) throw std::runtime_error("no database " + database);

    // Without SQLITE_OPEN_CREATE: a mistyped name is an error, not a new
    // empty board.
    Connection source;
    open(source, database, SQLITE_OPEN_READWRITE);
    const std::string partial = file + ".partial";
    // A partial left by an interrupted backup would otherwise be opened as the destination.
    std::remove(partial.c_str());
    {
        // This scope closes the copy's connection before the file is synced and renamed.
        Connection copy;
        open(copy, partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        sqlite3_backup* backup = sqlite3_backup_init(copy.handle, "main", source.handle, "main");
        if (!backup) throw std::runtime_error("cannot copy " + database + ": " + copy.error());
        // Every page in one step: one read transaction, so one moment of the
        // board, however many runs the server keeps meanwhile.
        // A writer holding a lock the read needs is waited for, a while.
        int step = sqlite3_backup_step(backup, -1);
        // At most 99 further tries, 100 ms apart, on top of the busy timeout set in open. Any
        // other result ends the loop at once.
        for (int tries = 1; tries < 100 && (step == SQLITE_BUSY || step == SQLITE_LOCKED);
             ++tries) {
            sqlite3_sleep(100);
            step = sqlite3_backup_step(backup, -1);
        }
        // Finishing comes before the result is examined, so the backup object is released on
        // failure too and its error is on the copy's connection for error() to read.
        sqlite3_backup_finish(backup);
        if (step != SQLITE_DONE) {
            const std::string why = copy.error();
            std::remove(partial.c_str());
            throw std::runtime_error("cannot copy " + database + ": " + why);
        }
    }
    syncFile(partial);
    if (std::rename(partial.c_str(), file.c_str()) != 0) {
        std::remove(partial.c_str());
        throw std::runtime_error("cannot write " + file);
    }
    // The rename is an entry in the folder, so the folder needs its own sync to survive a power
    // cut. A bare file name has an empty parent path, hence absolute first.
    const fs::path folder = fs::absolute(file).parent_path();
    syncFile(folder.string());
}
