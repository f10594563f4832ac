#pragma once

#include <string>
#include <unordered_map>

#include "board/sql_connection.h"

struct sqlite3;
struct sqlite3_stmt;

// One connection to a board's SQLite file, as every SqliteStore opens it:
// WAL, so that the moderation commands read beside a serving board;
// synchronous=FULL, so that a commit is on disk when it returns (in WAL,
// NORMAL would leave the last commits to the next checkpoint); and a busy
// timeout, so that writers from other processes wait rather than fail.
class SqliteConnection : public SqlConnection {
public:
    explicit SqliteConnection(const std::string& path);
    ~SqliteConnection() override;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    std::vector<SqlRow> query(const std::string& sql,
                              const std::vector<SqlParameter>& parameters) override;
    void script(const std::string& sql) override;
    void begin(Transaction kind) override;
    void commit() override;
    void rollback() noexcept override;

private:
    void switchToWal();
    sqlite3_stmt* prepared(const std::string& sql);
    void check(int code);
    void close();

    sqlite3* database = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> statements;
};
