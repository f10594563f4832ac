/*
 * Asks a board for its daily challenge and writes the date and seed to `out` as one line, such as
 * "2026-12-18 7". Each failure returns 1 with a message on `err` and nothing on `out`.
 */
#include "board/daily_challenge.h"

#include <httplib.h>

#include <nlohmann/json.hpp>
#include <ostream>

#include "board/board_address.h"
#include "board/daily_seed.h"

int DailyChallenge::fetch(std::ostream& out, std::ostream& err) const {
    const std::optional<BoardAddress> address = BoardAddress::parse(board);
    if (!address) {
        err << "Daily: not a board's address: '" << board << "' (http://HOST:PORT/ or https://…)\n";
        return 1;
    }
    httplib::Client client(address->origin);
    client.set_connection_timeout(10, 0);
    client.set_read_timeout(30, 0);
    const auto answer = client.Get(address->path + "/api/daily");
    if (!answer) {
        err << "Daily: no answer from " << board << " (" << httplib::to_string(answer.error())
            << ")\n";
        return 1;
    }
    // With exceptions off, a body that is not JSON gives a discarded value, which is_object()
    // refuses.
    const nlohmann::json reply = nlohmann::json::parse(answer->body, nullptr, false);
    // Each type is checked before its get(), which would throw on another; comparing in 64 bits
    // refuses 4294967296 instead of wrapping it to 0.
    const bool read = answer->status == 200 && reply.is_object() && reply.contains("date") &&
                      reply["date"].is_string() && reply.contains("seed") &&
                      reply["seed"].is_number_unsigned() &&
                      reply["seed"].get<uint64_t>() <= UINT32_MAX &&
                      DailySeed::startOf(reply["date"].get<std::string>());
    if (!read) {
        err << "Daily: " << board << " offers no daily challenge (status " << answer->status
            << ")\n";
        return 1;
    }
    out << reply["date"].get<std::string>() << " " << reply["seed"].get<uint64_t>() << "\n";
    return 0;
}
