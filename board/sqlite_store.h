#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "board/sql_store.h"

class SqliteConnection;

// One file, one connection behind a mutex. WAL lets the moderation commands
// read beside a serving board, and writers from other processes wait on
// the busy timeout rather than fail.
class SqliteStore : public SqlStore {
public:
    // Creates the file if missing and applies the migrations.
    explicit SqliteStore(const std::string& path);
    ~SqliteStore() override;

protected:
    void withConnection(const std::function<void(SqlConnection&)>& work) override;

private:
    std::mutex mutex;
    std::unique_ptr<SqliteConnection> connection;
};
