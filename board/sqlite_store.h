#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "board/sql_store.h"

class SqliteConnection;

// One file, one connection (see SqliteConnection) behind a mutex.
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
