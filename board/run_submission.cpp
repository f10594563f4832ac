#include "board/run_submission.h"

#include <fcntl.h>
#include <httplib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

#include "board/board_server.h"

namespace {

using nlohmann::json;

struct BoardAddress {
    std::string origin;  // scheme://host[:port], as httplib's client takes it
    std::string path;    // the board's own path, without a trailing slash
};

bool parseAddress(const std::string& board, BoardAddress& address) {
    const size_t scheme = board.find("://");
    if (scheme == std::string::npos) return false;
    const std::string name = board.substr(0, scheme);
    if (name != "http" && name != "https") return false;
    const size_t slash = board.find('/', scheme + 3);
    address.origin = board.substr(0, slash);
    address.path = slash == std::string::npos ? "" : board.substr(slash);
    while (!address.path.empty() && address.path.back() == '/') address.path.pop_back();
    return address.origin.size() > scheme + 3;
}

bool readFile(const std::string& file, std::string& text) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream content;
    content << in.rdbuf();
    text = content.str();
    return !in.bad();
}

// The key file holds the key alone, readable by its owner only; it is
// written whole beside its place and then moved there.
bool writeKey(const std::string& file, const std::string& key) {
    const std::string temporary = file + ".new";
    const int handle = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (handle < 0) return false;
    const std::string line = key + "\n";
    const bool written =
        ::write(handle, line.data(), line.size()) == ssize_t(line.size()) && ::fsync(handle) == 0;
    ::close(handle);
    if (!written || std::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

int RunSubmission::send(std::ostream& out, std::ostream& err) const {
    BoardAddress address;
    if (!parseAddress(board, address)) {
        err << "Board: not a board's address: '" << board << "' (http://HOST:PORT/ or https://…)\n";
        return 1;
    }
    std::string run;
    if (!readFile(file, run)) {
        err << "Board: cannot read " << file << "\n";
        return 1;
    }
    // A board takes no larger request, and the JSON around the file needs room.
    if (run.size() > BoardServer::LARGEST_BODY - 1024) {
        err << "Board: " << file << " is larger than a board takes (256 KiB)\n";
        return 1;
    }
    json body{{"name", name}, {"run", run}};
    std::string key;
    if (!keyFile.empty() && readFile(keyFile, key) && !firstLine(key).empty()) {
        body["key"] = firstLine(key);
    }

    httplib::Client client(address.origin);
    client.set_connection_timeout(10, 0);
    // The request's headers and body go out as two writes.
    client.set_tcp_nodelay(true);
    client.set_write_timeout(30, 0);
    // A board plays the run before it answers, after those ahead of it.
    client.set_read_timeout(120, 0);
    const auto answer = client.Post(address.path + "/api/runs", body.dump(), "application/json");
    if (!answer) {
        err << "Board: no answer from " << board << " (" << httplib::to_string(answer.error())
            << ")\n";
        return 1;
    }
    const json reply = json::parse(answer->body, nullptr, false);
    if (answer->status != 200 && answer->status != 201) {
        err << "Board: refused: "
            << (reply.is_object() && reply.contains("error") && reply["error"].is_string()
                    ? reply["error"].get<std::string>()
                    : "status " + std::to_string(answer->status));
        if (answer->has_header("Retry-After")) {
            err << " (try again in " << answer->get_header_value("Retry-After") << " s)";
        }
        err << "\n";
        return 1;
    }
    if (!reply.is_object() || !reply.contains("rank") || !reply.contains("time")) {
        err << "Board: the board's answer is not one this client reads\n";
        return 1;
    }
    if (reply.contains("key") && reply["key"].is_string() && !keyFile.empty() &&
        !writeKey(keyFile, reply["key"].get<std::string>())) {
        err << "Board: the name's key could not be kept in " << keyFile << "\n";
    }
    out << "Board: rank " << reply["rank"].get<long long>();
    const auto standing = client.Get(address.path + "/api/board?limit=1");
    if (standing && standing->status == 200) {
        const json total = json::parse(standing->body, nullptr, false);
        if (total.is_object() && total.contains("total") && total["total"].is_number()) {
            out << " of " << total["total"].get<long long>();
        }
    }
    out << " with " << reply["time"].get<std::string>() << "\n";
    return 0;
}
