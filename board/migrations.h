#pragma once

#include <string>
#include <vector>

#include "board/sql_connection.h"

enum class Dialect { Sqlite, Postgres };

struct Migration {
    int number;
    std::string sql;
};

// The schema, oldest first, as this database writes it.
std::vector<Migration> migrations(Dialect dialect);

// Applies, in order, each migration not yet recorded in schema_migrations,
// each in its own transaction.
void migrate(SqlConnection& connection, Dialect dialect);
