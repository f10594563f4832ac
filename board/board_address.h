#pragma once

#include <optional>
#include <string>

// A board's address as a player gives it: http://HOST[:PORT][/PATH] or
// https://…, split the way httplib's client takes it.
struct BoardAddress {
    std::string origin;  // scheme://host[:port]
    std::string path;    // the board's own path, without a trailing slash

    static std::optional<BoardAddress> parse(const std::string& board);
};
