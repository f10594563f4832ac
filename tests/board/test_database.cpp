/*
 * Creates empty databases for tests and runs single statements on them, over libpq or SQLite. The
 * string freshDatabase returns is the only handle a test holds: a file path or a connection URL,
 * and runSql tells them apart by its prefix. Each call opens and closes its own connection, so no
 * session state carries over, and failures surface as std::runtime_error.
 */
#include "tests/board/test_database.h"

#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

std::string postgresServerUrl() {
    const char* file = std::getenv("MOSSFALCON_TEST_POSTGRES_URL_FILE");
    if (!file) throw std::runtime_error("MOSSFALCON_TEST_POSTGRES_URL_FILE is not set");
    std::ifstream in(file);
    std::string url;
    std::getline(in, url);
    if (url.empty()) throw std::runtime_error(std::string("no PostgreSQL URL in ") + file);
    return url;
}

std::string postgresQuery(const std::string& url, const std::string& sql) {
    std::unique_ptr<PGconn, decltype(&PQfinish)> connection(PQconnectdb(url.c_str()), PQfinish);
    if (PQstatus(connection.get()) != CONNECTION_OK) {
        throw std::runtime_error(PQerrorMessage(connection.get()));
    }
    std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(connection.get(), sql.c_str()),
                                                         PQclear);
    const auto status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        throw std::runtime_error(sql + ": " + PQerrorMessage(connection.get()));
    }
    // The value belongs to the result, so it is copied into the returned string before PQclear
    // runs; SQL NULL and no rows both give "".
    return PQntuples(result.get()) > 0 ? PQgetvalue(result.get(), 0, 0) : "";
}

// The SQLite files' folders this process made, removed when it ends, so that
// runs of the suite do not pile them up in /tmp.
void removeFolderAtExit(const std::string& folder) {
    // Constructed before the handler is registered, so at exit the handler runs before the vector
    // is destroyed.
    static std::vector<std::string> folders;
    if (folders.empty()) {
        std::atexit([] {
            std::error_code ignored;
            for (const std::string& made : folders) std::filesystem::remove_all(made, ignored);
        });
    }
    folders.push_back(folder);
}

}  // namespace

std::string databaseKindName(DatabaseKind kind) {
    return kind == DatabaseKind::Sqlite ? "SQLite" : "PostgreSQL";
}

std::string freshDatabase(DatabaseKind kind) {
    static std::atomic<int> made{0};
    // The process id separates concurrent test processes on one server, the counter separates
    // calls: process 4242 gets board_4242_0, then board_4242_1.
    const std::string name =
        "board_" + std::to_string(getpid()) + "_" + std::to_string(made.fetch_add(1));
    if (kind == DatabaseKind::Sqlite) {
        char folder[] = "/tmp/board-test-XXXXXX";
        if (!mkdtemp(folder)) throw std::runtime_error("mkdtemp");
        removeFolderAtExit(folder);
        return std::string(folder) + "/" + name + ".sqlite";
    }
    const std::string server = postgresServerUrl();
    postgresQuery(server, "CREATE DATABASE " + name);
    // Swaps the last path segment for the new name, so ".../postgres" becomes ".../board_4242_0".
    const size_t slash = server.rfind('/');
    return server.substr(0, slash + 1) + name;
}

std::string runSql(const std::string& database, const std::string& sql) {
    if (database.rfind("postgresql://", 0) == 0) return postgresQuery(database, sql);
    sqlite3* handle = nullptr;
    if (sqlite3_open(database.c_str(), &handle) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and it must still be closed.
        sqlite3_close(handle);
        throw std::runtime_error("cannot open " + database);
    }
    // Waits up to ten seconds for another connection's lock instead of failing at once.
    sqlite3_busy_timeout(handle, 10000);
    std::string first;
    char* error = nullptr;
    const int status = sqlite3_exec(
        handle, sql.c_str(),
        [](void* out, int columns, char** values, char**) {
            auto& text = *static_cast<std::string*>(out);
            if (text.empty() && columns > 0 && values[0]) text = values[0];
            // Non-zero would abort the statement with an error, so later rows are visited and
            // ignored once text is set.
            return 0;
        },
        &first, &error);
    // Copied before sqlite3_free releases the buffer.
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(handle);
    if (status != SQLITE_OK) throw std::runtime_error(sql + ": " + message);
    return first;
}
