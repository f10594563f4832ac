#include "board/postgres_store.h"

#include <libpq-fe.h>

#include <unordered_map>

#include "board/migrations.h"

// Concurrency between board processes sharing one database: every write
// transaction runs at READ COMMITTED and leaves the decisions to unique
// constraints. A name is claimed by INSERT ... ON CONFLICT (folded) DO
// NOTHING and a run kept by INSERT ... ON CONFLICT (identity) DO NOTHING:
// a second transaction inserting the same value waits for the first, then
// inserts nothing and re-reads the row that won. That answers the only
// races the board has without the serialization failures (and the retry
// loops) SERIALIZABLE would bring.

namespace {

// Taken by every migration transaction: one process applies, the others wait
// and then find the migration recorded. The value is the board's own.
constexpr int64_t kMigrationLock = 0x6d6f7373626f6172;  // "mossboar"

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

}  // namespace

class PgConnection : public SqlConnection {
public:
    explicit PgConnection(const std::string& url) {
        // The URL's own connect_timeout, if any, overrides ours; the client
        // encoding is ours, since every string we send is UTF-8.
        const char* keys[] = {"connect_timeout", "dbname", "client_encoding", nullptr};
        const char* values[] = {"10", url.c_str(), "UTF8", nullptr};
        conn_ = PQconnectdbParams(keys, values, 1);
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            const std::string why = conn_ ? PQerrorMessage(conn_) : "out of memory";
            PQfinish(conn_);
            throw StoreError(trimmed(why));
        }
        // The server's notices ("already exists, skipping") are no news to a log.
        PQsetNoticeProcessor(
            conn_, [](void*, const char*) {}, nullptr);
    }
    ~PgConnection() override { PQfinish(conn_); }

    std::vector<SqlRow> query(const std::string& sql,
                              const std::vector<SqlParam>& params) override {
        const std::string& name = prepared(sql, static_cast<int>(params.size()));
        std::vector<std::string> texts;
        texts.reserve(params.size());
        for (const SqlParam& param : params) {
            if (auto* number = std::get_if<int64_t>(&param)) {
                texts.push_back(std::to_string(*number));
            } else {
                texts.push_back(std::get<std::string>(param));
            }
        }
        std::vector<const char*> values;
        for (const std::string& text : texts) values.push_back(text.c_str());
        Result result(PQexecPrepared(conn_, name.c_str(), static_cast<int>(values.size()),
                                     values.data(), nullptr, nullptr, 0));
        check(result.get());
        std::vector<SqlRow> rows;
        const int count = PQntuples(result.get());
        const int columns = PQnfields(result.get());
        for (int r = 0; r < count; ++r) {
            SqlRow row;
            for (int col = 0; col < columns; ++col) {
                if (PQgetisnull(result.get(), r, col)) {
                    row.emplace_back(std::nullopt);
                } else {
                    row.emplace_back(std::string(PQgetvalue(result.get(), r, col),
                                                 PQgetlength(result.get(), r, col)));
                }
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    void script(const std::string& sql) override {
        check(Result(PQexec(conn_, sql.c_str())).get());
    }

    void begin(Transaction kind) override {
        const char* sql = kind == Transaction::Read
                              ? "BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY"
                              : "BEGIN";
        if (PQstatus(conn_) != CONNECTION_OK) reconnect();
        Result result(PQexec(conn_, sql));
        if (PQresultStatus(result.get()) != PGRES_COMMAND_OK && PQstatus(conn_) == CONNECTION_BAD) {
            // The server dropped us while idle (a restart, an idle timeout):
            // nothing of this call has run yet, so connect again and go on.
            reconnect();
            result.reset(PQexec(conn_, sql));
        }
        check(result.get());
        if (kind == Transaction::Migrate) {
            query("SELECT pg_advisory_xact_lock($1)", {kMigrationLock});
        }
    }
    void commit() override { script("COMMIT"); }
    void rollback() noexcept override {
        if (PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) != PQTRANS_IDLE) {
            PQclear(PQexec(conn_, "ROLLBACK"));
        }
    }

private:
    static std::string trimmed(std::string text) {
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        return text;
    }

    const std::string& prepared(const std::string& sql, int parameters) {
        if (auto found = statements_.find(sql); found != statements_.end()) return found->second;
        std::string name = "s" + std::to_string(statements_.size());
        check(Result(PQprepare(conn_, name.c_str(), sql.c_str(), parameters, nullptr)).get());
        return statements_.emplace(sql, std::move(name)).first->second;
    }

    void reconnect() {
        statements_.clear();  // they lived in the old session
        PQreset(conn_);
        if (PQstatus(conn_) != CONNECTION_OK) {
            throw StoreError("cannot reach the database again: " + trimmed(PQerrorMessage(conn_)));
        }
    }

    void check(PGresult* result) {
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
        const std::string why =
            trimmed(result ? PQresultErrorMessage(result) : PQerrorMessage(conn_));
        const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
        if (state && std::string(state) == "23505") throw UniqueViolation(why);
        throw StoreError(why.empty() ? "the database connection failed" : why);
    }

    PGconn* conn_ = nullptr;
    std::unordered_map<std::string, std::string> statements_;  // SQL to its name
};

std::string withoutPassword(const std::string& url) {
    std::string shown = url;
    const size_t scheme = shown.find("://");
    if (scheme != std::string::npos) {
        const size_t start = scheme + 3;
        const size_t end = shown.find_first_of("/?", start);
        const size_t at = shown.rfind('@', end == std::string::npos ? shown.size() : end);
        if (at != std::string::npos && at >= start) {
            const size_t colon = shown.find(':', start);
            if (colon != std::string::npos && colon < at) {
                shown.replace(colon + 1, at - colon - 1, "***");
            }
        }
    }
    // password=... among the query parameters
    for (size_t at = shown.find("password="); at != std::string::npos;
         at = shown.find("password=", at + 1)) {
        const size_t start = at + 9;
        const size_t end = shown.find('&', start);
        shown.replace(start, (end == std::string::npos ? shown.size() : end) - start, "***");
    }
    return shown;
}

PostgresStore::PostgresStore(const std::string& url, int maxConnections)
    : url_(url), maxConnections_(maxConnections < 1 ? 1 : maxConnections) {
    auto first = std::make_unique<PgConnection>(url_);
    migrate(*first, Dialect::Postgres);
    idle_.push_back(std::move(first));
    open_ = 1;
}

PostgresStore::~PostgresStore() = default;

std::unique_ptr<PgConnection> PostgresStore::acquire() {
    {
        std::unique_lock lock(mutex_);
        returned_.wait(lock, [&] { return !idle_.empty() || open_ < maxConnections_; });
        if (!idle_.empty()) {
            auto connection = std::move(idle_.back());
            idle_.pop_back();
            return connection;
        }
        ++open_;
    }
    try {
        return std::make_unique<PgConnection>(url_);
    } catch (...) {
        std::lock_guard lock(mutex_);
        --open_;
        returned_.notify_one();
        throw;
    }
}

void PostgresStore::release(std::unique_ptr<PgConnection> connection) {
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(connection));
    returned_.notify_one();
}

void PostgresStore::withConnection(const std::function<void(SqlConnection&)>& fn) {
    auto connection = acquire();
    try {
        fn(*connection);
    } catch (...) {
        // Even a lost connection goes back: its next begin connects again.
        release(std::move(connection));
        throw;
    }
    release(std::move(connection));
}
