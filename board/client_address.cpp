#include "board/client_address.h"

#include <arpa/inet.h>

namespace {

// The text of an IPv4 or IPv6 address, in the form the board's connections
// give theirs, or nothing.
std::optional<std::string> canonical(const std::string& text) {
    char form[INET6_ADDRSTRLEN] = "";
    in6_addr six{};
    in_addr four{};
    if (inet_pton(AF_INET, text.c_str(), &four) == 1) {
        inet_ntop(AF_INET, &four, form, sizeof form);
    } else if (inet_pton(AF_INET6, text.c_str(), &six) == 1) {
        inet_ntop(AF_INET6, &six, form, sizeof form);
    } else {
        return std::nullopt;
    }
    return std::string(form);
}

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

bool ClientAddress::isProxy(const std::string& address) const {
    return trustedProxy && canonical(address) == canonical(*trustedProxy);
}

std::string ClientAddress::of(const httplib::Request& request) const {
    if (!isProxy(request.remote_addr)) return request.remote_addr;
    // Several headers of the name read as one list, in order.
    const size_t count = request.get_header_value_count(HEADER);
    if (count == 0) return request.remote_addr;
    const std::string last = request.get_header_value(HEADER, count - 1);
    const size_t comma = last.rfind(',');
    const auto named =
        canonical(trimmed(comma == std::string::npos ? last : last.substr(comma + 1)));
    return named ? *named : request.remote_addr;
}
