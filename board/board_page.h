#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "board/store.h"

// The board's pages, written on the server: the ranking, 50 names a page,
// and one name's runs. Every name and time is escaped, so a name is only
// ever text. The ranking is at /?page=N, a name's runs at /?name=NAME.
// Each page has a live part (the element with id "live"), which
// the page's script asks for again (`?part=live`) to show new times
// without a reload.
class BoardPageHtml {
public:
    static constexpr int ENTRIES_PER_PAGE = 50;
    // The page's own style and script, served beside it.
    static constexpr const char* STYLE_PATH = "/board.css";
    static constexpr const char* SCRIPT_PATH = "/board.js";

    // What a page links to: the game's site under /play/ (Watch) when the
    // board serves one.
    struct Links {
        bool game = false;
    };

    // Page `number` (from 1) of the ranking; board holds its entries.
    static std::string rankingPage(const BoardPage& board, int number, Links links);
    static std::string rankingPart(const BoardPage& board, int number, Links links);
    // A name's runs on the board, fastest first; none: the name is unknown.
    static std::string namePage(const std::string& name, const std::vector<StoredRun>& runs,
                                Links links);
    static std::string namePart(const std::string& name, const std::vector<StoredRun>& runs,
                                Links links);
    // A short page that says why there is nothing to show.
    static std::string messagePage(const std::string& message);

    static std::string escape(std::string_view text);
    // Text as a value in a URL's query, every byte but letters, digits and
    // - . _ ~ percent-encoded. (A name goes in the query, not the path: a
    // path would lose a name such as "..".)
    static std::string queryValue(std::string_view text);
};
