/*
 * Splits a board's address at the first slash after the scheme, refusing other schemes and a
 * missing host.
 */
#include "board/board_address.h"

std::optional<BoardAddress> BoardAddress::parse(const std::string& board) {
    const size_t scheme = board.find("://");
    if (scheme == std::string::npos) return std::nullopt;
    const std::string name = board.substr(0, scheme);
    if (name != "http" && name != "https") return std::nullopt;
    const size_t slash = board.find('/', scheme + 3);
    BoardAddress address;
    address.origin = board.substr(0, slash);
    address.path = slash == std::string::npos ? "" : board.substr(slash);
    while (!address.path.empty() && address.path.back() == '/') address.path.pop_back();
    if (address.origin.size() <= scheme + 3) return std::nullopt;
    return address;
}
