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
constexpr int64_t MIGRATION_LOCK = 0x6d6f7373626f6172;  // "mossboar"

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

}  // namespace

class PostgresConnection : public SqlConnection {
public:
    explicit PostgresConnection(const std::string& url) {
        // The URL's own connect_timeout, if any, overrides ours; the client
        // encoding is ours, since every string we send is UTF-8.
        const char* keys[] = {"connect_timeout", "dbname", "client_encoding", nullptr};
        const char* values[] = {"10", url.c_str(), "UTF8", nullptr};
        connection = PQconnectdbParams(keys, values, 1);
        if (!connection || PQstatus(connection) != CONNECTION_OK) {
            const std::string why = connection ? PQerrorMessage(connection) : "out of memory";
            PQfinish(connection);
            throw StoreError(trimmed(why));
        }
        // The server's notices ("already exists, skipping") are no news to a log.
        PQsetNoticeProcessor(
            connection, [](void*, const char*) {}, nullptr);
    }
    ~PostgresConnection() override { PQfinish(connection); }

    std::vector<SqlRow> query(const std::string& sql,
                              const std::vector<SqlParameter>& parameters) override {
        const std::string& name = prepared(sql, static_cast<int>(parameters.size()));
        std::vector<std::string> texts;
        texts.reserve(parameters.size());
        for (const SqlParameter& parameter : parameters) {
            if (auto* number = std::get_if<int64_t>(&parameter)) {
                texts.push_back(std::to_string(*number));
            } else {
                texts.push_back(std::get<std::string>(parameter));
            }
        }
        std::vector<const char*> values;
        for (const std::string& text : texts) values.push_back(text.c_str());
        Result result(PQexecPrepared(connection, name.c_str(), static_cast<int>(values.size()),
                                     values.data(), nullptr, nullptr, 0));
        check(result.get());
        std::vector<SqlRow> rows;
        const int count = PQntuples(result.get());
        const int columns = PQnfields(result.get());
        for (int index = 0; index < count; ++index) {
            SqlRow row;
            for (int column = 0; column < columns; ++column) {
                if (PQgetisnull(result.get(), index, column)) {
                    row.emplace_back(std::nullopt);
                } else {
                    row.emplace_back(std::string(PQgetvalue(result.get(), index, column),
                                                 PQgetlength(result.get(), index, column)));
                }
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    void script(const std::string& sql) override {
        check(Result(PQexec(connection, sql.c_str())).get());
    }

    void begin(Transaction kind) override {
        const char* sql = kind == Transaction::Read
                              ? "BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY"
                              : "BEGIN";
        if (PQstatus(connection) != CONNECTION_OK) reconnect();
        Result result(PQexec(connection, sql));
        if (PQresultStatus(result.get()) != PGRES_COMMAND_OK &&
            PQstatus(connection) == CONNECTION_BAD) {
            // The server dropped us while idle (a restart, an idle timeout):
            // nothing of this call has run yet, so connect again and go on.
            reconnect();
            result.reset(PQexec(connection, sql));
        }
        check(result.get());
        if (kind == Transaction::Migrate) {
            query("SELECT pg_advisory_xact_lock($1)", {MIGRATION_LOCK});
        }
    }
    void commit() override { script("COMMIT"); }
    void rollback() noexcept override {
        if (PQstatus(connection) == CONNECTION_OK &&
            PQtransactionStatus(connection) != PQTRANS_IDLE) {
            PQclear(PQexec(connection, "ROLLBACK"));
        }
    }

private:
    static std::string trimmed(std::string text) {
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        return text;
    }

    const std::string& prepared(const std::string& sql, int parameters) {
        if (auto found = statements.find(sql); found != statements.end()) return found->second;
        std::string name = "s" + std::to_string(statements.size());
        check(Result(PQprepare(connection, name.c_str(), sql.c_str(), parameters, nullptr)).get());
        return statements.emplace(sql, std::move(name)).first->second;
    }

    void reconnect() {
        statements.clear();  // they lived in the old session
        PQreset(connection);
        if (PQstatus(connection) != CONNECTION_OK) {
            throw StoreError("cannot reach the database again: " +
                             trimmed(PQerrorMessage(connection)));
        }
    }

    void check(PGresult* result) {
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
        const std::string why =
            trimmed(result ? PQresultErrorMessage(result) : PQerrorMessage(connection));
        const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
        if (state && std::string(state) == "23505") throw UniqueViolation(why);
        throw StoreError(why.empty() ? "the database connection failed" : why);
    }

    PGconn* connection = nullptr;
    std::unordered_map<std::string, std::string> statements;  // SQL to its name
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
    : url(url), maxConnections(maxConnections < 1 ? 1 : maxConnections) {
    auto first = std::make_unique<PostgresConnection>(url);
    migrate(*first, Dialect::Postgres);
    idle.push_back(std::move(first));
    openConnections = 1;
}

PostgresStore::~PostgresStore() = default;

std::unique_ptr<PostgresConnection> PostgresStore::acquire() {
    {
        std::unique_lock lock(mutex);
        returned.wait(lock, [&] { return !idle.empty() || openConnections < maxConnections; });
        if (!idle.empty()) {
            auto connection = std::move(idle.back());
            idle.pop_back();
            return connection;
        }
        ++openConnections;
    }
    try {
        return std::make_unique<PostgresConnection>(url);
    } catch (...) {
        std::lock_guard lock(mutex);
        --openConnections;
        returned.notify_one();
        throw;
    }
}

void PostgresStore::release(std::unique_ptr<PostgresConnection> connection) {
    std::lock_guard lock(mutex);
    idle.push_back(std::move(connection));
    returned.notify_one();
}

void PostgresStore::withConnection(const std::function<void(SqlConnection&)>& work) {
    auto connection = acquire();
    try {
        work(*connection);
    } catch (...) {
        // Even a lost connection goes back: its next begin connects again.
        release(std::move(connection));
        throw;
    }
    release(std::move(connection));
}
