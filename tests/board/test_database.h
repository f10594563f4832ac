#pragma once

#include <string>

// A fresh, empty database of each kind the board keeps its data in: a new
// SQLite file, or a new database on the PostgreSQL server the tests start
// (tests/board/postgres_server.sh, its URL in the file that
// MOSSFALCON_TEST_POSTGRES_URL_FILE names).
enum class DatabaseKind { Sqlite, Postgres };

std::string freshDatabase(DatabaseKind kind);
std::string databaseKindName(DatabaseKind kind);
// Runs one SQL statement with no parameters on a database freshDatabase
// gave, for tests that must reach past the board (to edit a kept run);
// the first column of the first row, if any.
std::string runSql(const std::string& database, const std::string& sql);
