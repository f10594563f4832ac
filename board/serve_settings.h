#pragma once

#include <cstddef>
#include <optional>
#include <string>

// How `mossfalcon-board serve` serves: its address, its site, and the limits
// it holds clients to.
struct ServeSettings {
    std::string host = "127.0.0.1";
    int port = 8080;                  // 0: any free port
    std::optional<std::string> site;  // the game's browser build, served under /play/
    int submissionsPerMinute = 30;    // per client address; 0: no limit
    int workers = 2;
    size_t queue = 16;  // runs waiting for a worker before a submission is refused
    int threads = 32;   // connections served at once
    // A browser opens at most 6 connections to one host; a few players
    // behind one address's NAT still fit.
    int connectionsPerAddress = 16;  // 0: no cap
    // The reverse proxy's address: its connections are not capped, and the
    // client address it names is the one counted.
    std::optional<std::string> trustedProxy;
};
