#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "board/sql_store.h"

class PgConnection;

// A few connections to one PostgreSQL database, each lent to one calling
// thread at a time; more threads than connections wait for one.
class PostgresStore : public SqlStore {
public:
    // Connects and applies the migrations.
    explicit PostgresStore(const std::string& url, int maxConnections = 4);
    ~PostgresStore() override;

protected:
    void withConnection(const std::function<void(SqlConnection&)>& fn) override;

private:
    std::unique_ptr<PgConnection> acquire();
    void release(std::unique_ptr<PgConnection> connection);

    std::string url_;
    int maxConnections_;
    std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<std::unique_ptr<PgConnection>> idle_;
    int open_ = 0;
};

// The URL with any password in it replaced, for messages.
std::string withoutPassword(const std::string& url);
