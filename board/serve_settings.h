#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
    // The fixed seeds that have a board of their own (seed-N), in the order given.
    std::vector<uint32_t> seedBoards;
    // A run by hand that would enter the first reviewTop places of a board
    // waits for the keepers' review; 0: none does.
    int reviewTop = 0;
    // Where GET /metrics is answered; no port: nowhere.
    std::string metricsHost = "127.0.0.1";
    std::optional<int> metricsPort;  // 0: any free one
    bool metricsPublic = false;      // another address than loopback is allowed
    // A browser opens at most 6 connections to one host; a few players
    // behind one address's NAT still fit.
    int connectionsPerAddress = 16;  // 0: no cap
    // The reverse proxy's address: its connections are not capped, and the
    // client address it names is the one counted.
    std::optional<std::string> trustedProxy;
};
