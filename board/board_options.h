#pragma once

#include <optional>
#include <string>
#include <vector>

#include "board/serve_settings.h"

// The command line of mossfalcon-board: a command, its words and options.
struct BoardOptions {
    std::string command;  // serve, reverify, list, remove, rename, backup, submit, help,
                          // version
    std::vector<std::string> words;
    std::string database = "mossfalcon-board.sqlite";
    ServeSettings serve;
    // submit's: the name the run goes under, and the file of that name's key.
    std::string name;
    std::string keyFile;

    // Raises std::invalid_argument with the words for the user.
    static BoardOptions parse(int argc, char** argv);
    static const char* help();
};
