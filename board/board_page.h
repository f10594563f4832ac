#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "board/category.h"
#include "board/store.h"

// The board's pages, written on the server: the ranking, 50 names a page,
// and one name's runs. Every name and time is escaped, so a name is only
// ever text. A board is at /?category=C&page=N (open when no category is
// given; a past day's with &date=D), a name's runs at /?name=NAME.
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
    // board serves one, and the fixed seeds' boards.
    struct Links {
        bool game = false;
        std::vector<uint32_t> seedBoards;
    };

    // What a ranking page shows besides its entries.
    struct Ranking {
        Category category;           // the board shown
        int number = 1;              // its page, from 1
        std::vector<Category> tabs;  // every board served, today's first
        std::string today;           // today's challenge: its date, seed and time left
        uint32_t todaySeed = 0;
        int64_t msLeft = 0;
        std::vector<std::string> days;  // past days with entries, newest first
    };

    // A page of one board; board holds its entries.
    static std::string rankingPage(const BoardPage& board, const Ranking& ranking, Links links);
    static std::string rankingPart(const BoardPage& board, const Ranking& ranking, Links links);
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
