#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "board/sql_store.h"

class PostgresConnection;

// A few connections to one PostgreSQL database, each lent to one calling
// thread at a time; more threads than connections wait for one.
class PostgresStore : public SqlStore {
public:
    // Connects and applies the migrations.
    explicit PostgresStore(const std::string& url, int maxConnections = 4);
    ~PostgresStore() override;

protected:
    void withConnection(const std::function<void(SqlConnection&)>& work) override;

private:
    std::unique_ptr<PostgresConnection> acquire();
    void release(std::unique_ptr<PostgresConnection> connection);

    std::string url;
    int maxConnections;
    std::mutex mutex;
    std::condition_variable returned;
    std::vector<std::unique_ptr<PostgresConnection>> idle;
    int openConnections = 0;
};

// The URL with any password in it replaced, for messages.
std::string withoutPassword(const std::string& url);
