#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/category.h"

// Which board a request asks for, read from its query: category (open when
// absent; daily, open, assisted or a served seed-N) and, for daily, date
// (today when absent). What cannot be served is a refusal naming the
// parameter.
class BoardQuery {
public:
    struct Read {
        std::optional<Category> category;  // nothing: refused
        std::string refusal;
    };

    BoardQuery(const std::vector<uint32_t>& seedBoards) : seedBoards(seedBoards) {}

    // `today` is the board's date now; a day after it is refused.
    Read read(const std::optional<std::string>& category, const std::optional<std::string>& date,
              const std::string& today) const;

    // The categories this board serves, in the order its page shows them.
    std::vector<Category> served(const std::string& today) const;
    bool serves(const Category& category) const;

private:
    std::vector<uint32_t> seedBoards;
};
