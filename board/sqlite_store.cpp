/*
 * Opens the SQLite connection, brings its schema up to date before any use, and lends it to one
 * caller at a time.
 */
#include "board/sqlite_store.h"

#include "board/migrations.h"
#include "board/sqlite_connection.h"

SqliteStore::SqliteStore(const std::string& path)
    : connection(std::make_unique<SqliteConnection>(path)) {
    migrate(*connection, Dialect::Sqlite);
}

SqliteStore::~SqliteStore() = default;

void SqliteStore::withConnection(const std::function<void(SqlConnection&)>& work) {
    std::lock_guard lock(mutex);
    work(*connection);
}
