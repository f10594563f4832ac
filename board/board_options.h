#pragma once

#include <optional>
#include <string>
#include <vector>

#include "board/serve_settings.h"

// The command line of mossfalcon-board: a command, its words and options.
struct BoardOptions {
    std::string command;  // serve, reverify, list, remove, rename, help, version
    std::vector<std::string> words;
    std::string database = "mossfalcon-board.sqlite";
    ServeSettings serve;

    // Raises std::invalid_argument with the words for the user.
    static BoardOptions parse(int argc, char** argv);
    static const char* help();
};
