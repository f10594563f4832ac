#pragma once

#include <string>
#include <string_view>

#include "board/store.h"

// The board's plain page: the ranked table, written on the server, every
// name and time escaped, so that a name is only ever text.
class BoardPageHtml {
public:
    static std::string render(const BoardPage& board, bool withGame);
    static std::string escape(std::string_view text);
};
