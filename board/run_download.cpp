/*
 * Fetches one run over HTTP into a file, in steps that each stop with a message and 1: check the
 * address, receive the body under a size cap, look at the status, write. The body stays in memory
 * until the status is known to be 200, so a refusal's text does not end up in the file.
 */
#include "board/run_download.h"

#include <httplib.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <regex>

#include "board/board_address.h"
#include "board/board_server.h"

namespace {

// Written beside FILE and renamed over it once whole.
bool writeWhole(const std::string& file, const std::string& text) {
    // The rename waits for a flush and a close without error, so a full disk leaves an earlier
    // FILE as it was.
    const std::string part = file + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (out && out.write(text.data(), static_cast<std::streamsize>(text.size())) &&
            out.flush()) {
            out.close();
            if (out && std::rename(part.c_str(), file.c_str()) == 0) return true;
        }
    }
    std::remove(part.c_str());
    return false;
}

}  // namespace

int RunDownload::fetch(std::ostream& err) const {
    const std::optional<BoardAddress> address = BoardAddress::parse(run);
    // The whole path must match, so anything after the digits is refused; 18 digits fit a signed
    // 64-bit id.
    static const std::regex RUN_PATH(R"(.*/api/runs/\d{1,18})");
    if (!address || !std::regex_match(address->path, RUN_PATH)) {
        err << "Fetch: not a board's run: '" << run << "' (http://HOST:PORT/api/runs/ID)\n";
        return 1;
    }
    httplib::Client client(address->origin);
    client.set_connection_timeout(10, 0);
    client.set_read_timeout(30, 0);
    // No run a board keeps is larger than the largest request it takes.
    std::string body;
    bool tooLarge = false;
    const auto answer = client.Get(address->path, [&](const char* data, size_t length) {
        tooLarge = body.size() + length > BoardServer::LARGEST_BODY;
        if (!tooLarge) body.append(data, length);
        return !tooLarge;
    });
    // Looked at before the answer: stopping the receiver cancels the request, which would
    // otherwise be reported as no answer.
    if (tooLarge) {
        err << "Fetch: " << run << " is larger than any run a board keeps (256 KiB)\n";
        return 1;
    }
    if (!answer) {
        err << "Fetch: no answer from " << run << " (" << httplib::to_string(answer.error())
            << ")\n";
        return 1;
    }
    if (answer->status != 200) {
        // The receiver took the bytes of a refusal too, so its JSON is in body and not in
        // answer->body.
        const nlohmann::json reply = nlohmann::json::parse(body, nullptr, false);
        err << "Fetch: refused: "
            << (reply.is_object() && reply.contains("error") && reply["error"].is_string()
                    ? reply["error"].get<std::string>()
                    : "status " + std::to_string(answer->status))
            << " (" << run << ")\n";
        return 1;
    }
    if (!writeWhole(file, body)) {
        err << "Fetch: cannot write " << file << "\n";
        return 1;
    }
    return 0;
}
