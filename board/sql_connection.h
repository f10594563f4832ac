#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "board/store.h"

// What SqliteStore and PostgresStore share: one connection, used by one
// thread at a time, that runs the same SQL text on either database.

// A unique constraint refused a write; the caller knows what that means.
struct UniqueViolation : StoreError {
    using StoreError::StoreError;
};

using SqlParameter = std::variant<int64_t, std::string>;
using SqlRow = std::vector<std::optional<std::string>>;  // every value as text

enum class Transaction {
    Read,     // a consistent view across its statements
    Write,    // takes the write lock up front where the database has one
    Migrate,  // also shuts out other processes applying migrations
};

class SqlConnection {
public:
    virtual ~SqlConnection() = default;
    // `sql` names its parameters $1, $2, ...; it is prepared once per
    // connection and the values are only ever bound.
    virtual std::vector<SqlRow> query(const std::string& sql,
                                      const std::vector<SqlParameter>& parameters) = 0;
    // Several statements without any values (the migrations), run as written.
    virtual void script(const std::string& sql) = 0;
    virtual void begin(Transaction kind) = 0;
    virtual void commit() = 0;
    virtual void rollback() noexcept = 0;
};
