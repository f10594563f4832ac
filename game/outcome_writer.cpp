/*
 * Holds one file open for the writer's whole life and adds a line to it per outcome. A failed
 * open, write or flush ends in the same throw, with the system's reason in the message.
 */
#include "game/outcome_writer.h"

#include <cerrno>
#include <cstring>

#include "framework/error.h"
#include "game/game_outcome.h"

OutcomeWriter::OutcomeWriter(const std::string& name, const std::string& origin)
    : fileName(name), origin(origin) {
    // Mode "w" empties an existing file, so outcomes of an earlier process do not stay in it.
    file = fopen(fileName.c_str(), "w");
    if (!file) fail();
}

OutcomeWriter::~OutcomeWriter() {
    if (file) fclose(file);
}

void OutcomeWriter::write(const GameOutcome& outcome) {
    const std::string line = outcome.json() + "\n";
    if (fwrite(line.data(), 1, line.size(), file) != line.size() || fflush(file) != 0) fail();
}

void OutcomeWriter::fail() {
    throw VeskError(origin + ": " + fileName + ": " + std::strerror(errno));
}
