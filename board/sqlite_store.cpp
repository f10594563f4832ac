#include "board/sqlite_store.h"

#include <sqlite3.h>

#include <chrono>
#include <thread>
#include <unordered_map>

#include "board/migrations.h"

namespace {

// Long enough to outwait a reverify's transaction in another process.
constexpr int kBusyTimeoutMs = 30000;

}  // namespace

class SqliteConnection : public SqlConnection {
public:
    explicit SqliteConnection(const std::string& path) {
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw StoreError(why);
        }
        sqlite3_extended_result_codes(db_, 1);
        // Before anything else: even switching to WAL may wait on another process.
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        try {
            switchToWal();
            script("PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
        } catch (...) {
            close();
            throw;
        }
    }
    ~SqliteConnection() override { close(); }

    std::vector<SqlRow> query(const std::string& sql,
                              const std::vector<SqlParam>& params) override {
        sqlite3_stmt* stmt = prepared(sql);
        // Leaves the statement ready for its next use, and releases its
        // read of the database, whatever happens below.
        struct Reset {
            sqlite3_stmt* stmt;
            ~Reset() {
                sqlite3_reset(stmt);
                sqlite3_clear_bindings(stmt);
            }
        } reset{stmt};
        for (size_t i = 0; i < params.size(); ++i) {
            const int at = static_cast<int>(i) + 1;
            int rc;
            if (auto* number = std::get_if<int64_t>(&params[i])) {
                rc = sqlite3_bind_int64(stmt, at, *number);
            } else {
                const std::string& text = std::get<std::string>(params[i]);
                rc = sqlite3_bind_text(stmt, at, text.data(), static_cast<int>(text.size()),
                                       SQLITE_TRANSIENT);
            }
            check(rc);
        }
        std::vector<SqlRow> rows;
        for (;;) {
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) check(rc);
            SqlRow row;
            const int columns = sqlite3_column_count(stmt);
            for (int col = 0; col < columns; ++col) {
                if (sqlite3_column_type(stmt, col) == SQLITE_NULL) {
                    row.emplace_back(std::nullopt);
                    continue;
                }
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
                row.emplace_back(std::string(text, sqlite3_column_bytes(stmt, col)));
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    void script(const std::string& sql) override {
        check(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr));
    }

    void begin(Transaction kind) override {
        // A writer takes the write lock at BEGIN, where the busy timeout
        // applies: a read upgraded to a write later would fail at once
        // instead of waiting when another process writes.
        script(kind == Transaction::Read ? "BEGIN" : "BEGIN IMMEDIATE");
    }
    void commit() override { script("COMMIT"); }
    void rollback() noexcept override {
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }

private:
    // A new file starts with a rollback journal, where two connections
    // switching it to WAL at once can deadlock on their locks: SQLite then
    // answers BUSY at once rather than calling the busy handler. So we wait
    // here ourselves, as long as the busy timeout would.
    void switchToWal() {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
        for (;;) {
            std::string mode;
            auto keep = [](void* into, int, char** values, char**) {
                *static_cast<std::string*>(into) = values[0] ? values[0] : "";
                return 0;
            };
            const int rc = sqlite3_exec(db_, "PRAGMA journal_mode=WAL", keep, &mode, nullptr);
            if ((rc & 0xff) == SQLITE_BUSY && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            check(rc);
            if (mode != "wal") throw StoreError("cannot switch the journal to WAL: " + mode);
            return;
        }
    }

    sqlite3_stmt* prepared(const std::string& sql) {
        if (auto found = statements_.find(sql); found != statements_.end()) return found->second;
        // The shared statements write PostgreSQL's $N; SQLite's ?N numbers
        // its parameters the same way.
        std::string own = sql;
        for (size_t i = 0; i + 1 < own.size(); ++i) {
            if (own[i] == '$' && own[i + 1] >= '0' && own[i + 1] <= '9') own[i] = '?';
        }
        sqlite3_stmt* stmt = nullptr;
        check(sqlite3_prepare_v2(db_, own.c_str(), static_cast<int>(own.size()), &stmt, nullptr));
        statements_.emplace(sql, stmt);
        return stmt;
    }

    void check(int rc) {
        if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return;
        const std::string why = sqlite3_errmsg(db_);
        if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY) {
            throw UniqueViolation(why);
        }
        throw StoreError(why);
    }

    void close() {
        for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
        statements_.clear();
        sqlite3_close(db_);
        db_ = nullptr;
    }

    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

SqliteStore::SqliteStore(const std::string& path)
    : connection_(std::make_unique<SqliteConnection>(path)) {
    migrate(*connection_, Dialect::Sqlite);
}

SqliteStore::~SqliteStore() = default;

void SqliteStore::withConnection(const std::function<void(SqlConnection&)>& fn) {
    std::lock_guard lock(mutex_);
    fn(*connection_);
}
