#pragma once

#include <optional>
#include <string>
#include <vector>

#include "board/serve_settings.h"

// The command line of mossfalcon-board: a command, its words and options.
struct BoardOptions {
    // serve, reverify, list, remove, rename, pending, approve, reject, backup,
    // submit, daily, fetch, help, version
    std::string command;
    std::vector<std::string> words;
    std::string database = "mossfalcon-board.sqlite";
    ServeSettings serve;
    // submit's: the name the run goes under, and the file of that name's key.
    std::string name;
    std::string keyFile;
    // reject's reason, as the keepers write it.
    std::string why;

    // Raises std::invalid_argument with the words for the user.
    static BoardOptions parse(int argc, char** argv);
    static const char* help();
};
