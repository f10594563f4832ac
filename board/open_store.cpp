/*
 * Chooses the store by the database's prefix: a PostgreSQL URL opens PostgresStore, and any other
 * text is handed to SqliteStore.
 */
#include <string_view>

#include "board/postgres_store.h"
#include "board/sqlite_store.h"
#include "board/store.h"

std::unique_ptr<Store> openStore(const std::string& database) {
    const std::string_view name = database;
    const bool postgres = name.starts_with("postgresql://") || name.starts_with("postgres://");
    try {
        if (postgres) return std::make_unique<PostgresStore>(database);
        return std::make_unique<SqliteStore>(database);
    } catch (const StoreError& error) {
        // Names the database in the error, passing a PostgreSQL URL through withoutPassword first
        // because it can carry credentials.
        throw StoreError("cannot open the database " +
                         (postgres ? withoutPassword(database) : database) + ": " + error.what());
    }
}
