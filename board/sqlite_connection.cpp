#include "board/sqlite_connection.h"

#include <sqlite3.h>

#include <chrono>
#include <thread>

namespace {

// Long enough to outwait a reverify's transaction in another process.
constexpr int BUSY_TIMEOUT_MS = 30000;

}  // namespace

SqliteConnection::SqliteConnection(const std::string& path) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &database, flags, nullptr) != SQLITE_OK) {
        const std::string why = database ? sqlite3_errmsg(database) : "out of memory";
        sqlite3_close(database);
        throw StoreError(why);
    }
    sqlite3_extended_result_codes(database, 1);
    // Before anything else: even switching to WAL may wait on another process.
    sqlite3_busy_timeout(database, BUSY_TIMEOUT_MS);
    try {
        switchToWal();
        script("PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
    } catch (...) {
        close();
        throw;
    }
}

SqliteConnection::~SqliteConnection() { close(); }

std::vector<SqlRow> SqliteConnection::query(const std::string& sql,
                                            const std::vector<SqlParameter>& parameters) {
    sqlite3_stmt* statement = prepared(sql);
    // Leaves the statement ready for its next use, and releases its read of
    // the database, whatever happens below.
    struct Reset {
        sqlite3_stmt* statement;
        ~Reset() {
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
        }
    } reset{statement};
    for (size_t i = 0; i < parameters.size(); ++i) {
        const int at = static_cast<int>(i) + 1;
        int code;
        if (auto* number = std::get_if<int64_t>(&parameters[i])) {
            code = sqlite3_bind_int64(statement, at, *number);
        } else {
            const std::string& text = std::get<std::string>(parameters[i]);
            code = sqlite3_bind_text(statement, at, text.data(), static_cast<int>(text.size()),
                                     SQLITE_TRANSIENT);
        }
        check(code);
    }
    std::vector<SqlRow> rows;
    for (;;) {
        const int code = sqlite3_step(statement);
        if (code == SQLITE_DONE) break;
        if (code != SQLITE_ROW) check(code);
        SqlRow row;
        const int columns = sqlite3_column_count(statement);
        for (int column = 0; column < columns; ++column) {
            if (sqlite3_column_type(statement, column) == SQLITE_NULL) {
                row.emplace_back(std::nullopt);
                continue;
            }
            const auto* text =
                reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            row.emplace_back(std::string(text, sqlite3_column_bytes(statement, column)));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void SqliteConnection::script(const std::string& sql) {
    check(sqlite3_exec(database, sql.c_str(), nullptr, nullptr, nullptr));
}

void SqliteConnection::begin(Transaction kind) {
    // A writer takes the write lock at BEGIN, where the busy timeout applies:
    // a read upgraded to a write later would fail at once instead of waiting
    // when another process writes.
    script(kind == Transaction::Read ? "BEGIN" : "BEGIN IMMEDIATE");
}

void SqliteConnection::commit() { script("COMMIT"); }

void SqliteConnection::rollback() noexcept {
    if (!sqlite3_get_autocommit(database)) {
        sqlite3_exec(database, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

// A new file starts with a rollback journal, where two connections switching
// it to WAL at once can deadlock on their locks: SQLite then answers BUSY at
// once rather than calling the busy handler. So we wait here ourselves, as
// long as the busy timeout would.
void SqliteConnection::switchToWal() {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(BUSY_TIMEOUT_MS);
    for (;;) {
        std::string mode;
        auto keep = [](void* into, int, char** values, char**) {
            *static_cast<std::string*>(into) = values[0] ? values[0] : "";
            return 0;
        };
        const int code = sqlite3_exec(database, "PRAGMA journal_mode=WAL", keep, &mode, nullptr);
        if ((code & 0xff) == SQLITE_BUSY && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        check(code);
        if (mode != "wal") throw StoreError("cannot switch the journal to WAL: " + mode);
        return;
    }
}

sqlite3_stmt* SqliteConnection::prepared(const std::string& sql) {
    if (auto found = statements.find(sql); found != statements.end()) return found->second;
    // The shared statements write PostgreSQL's $N; SQLite's ?N numbers its
    // parameters the same way.
    std::string own = sql;
    for (size_t i = 0; i + 1 < own.size(); ++i) {
        if (own[i] == '$' && own[i + 1] >= '0' && own[i + 1] <= '9') own[i] = '?';
    }
    sqlite3_stmt* statement = nullptr;
    check(sqlite3_prepare_v2(database, own.c_str(), static_cast<int>(own.size()), &statement,
                             nullptr));
    statements.emplace(sql, statement);
    return statement;
}

void SqliteConnection::check(int code) {
    if (code == SQLITE_OK || code == SQLITE_DONE || code == SQLITE_ROW) return;
    const std::string why = sqlite3_errmsg(database);
    if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY) {
        throw UniqueViolation(why);
    }
    throw StoreError(why);
}

void SqliteConnection::close() {
    for (auto& [sql, statement] : statements) sqlite3_finalize(statement);
    statements.clear();
    sqlite3_close(database);
    database = nullptr;
}
