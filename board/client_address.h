#pragma once

#include <httplib.h>

#include <optional>
#include <string>

// Whose request it is, for the limits kept per client address. Behind a
// reverse proxy every connection comes from the proxy, which names the
// client in X-Forwarded-For; that header is believed only on a connection
// from the proxy the operator named, since any client can send it.
class ClientAddress {
public:
    static constexpr const char* HEADER = "X-Forwarded-For";

    explicit ClientAddress(std::optional<std::string> trustedProxy)
        : trustedProxy(std::move(trustedProxy)) {}

    // The connection's address, or, on a connection from the trusted proxy,
    // the last address in its header (the one the proxy itself added; those
    // before it are the client's word). The proxy's own address when the
    // header is missing or is no address.
    std::string of(const httplib::Request& request) const;
    // True when connections from `address` are the trusted proxy's.
    bool isProxy(const std::string& address) const;

private:
    const std::optional<std::string> trustedProxy;
};
