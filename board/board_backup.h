#pragma once

#include <string>

// `mossfalcon-board backup FILE`: a consistent copy of a SQLite board, taken
// while it serves, that serves as a database as it is.
class BoardBackup {
public:
    // Copies the database into FILE in one read of it (SQLite's online
    // backup, on a connection of its own): every run kept before it began is
    // in the copy, none half-written. The copy is written beside FILE and
    // renamed onto it only when whole. Raises std::runtime_error with the
    // words for the operator; for PostgreSQL, those name pg_dump.
    static void copy(const std::string& database, const std::string& file);
};
