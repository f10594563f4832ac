#include "board/run_submission.h"

#include <fcntl.h>
#include <httplib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

#include "board/board_address.h"
#include "board/board_server.h"

namespace {

using nlohmann::json;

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

// " of T", the names on the board that `query` picks, or nothing when the
// board does not say.
std::string total(httplib::Client& client, const BoardAddress& address, const std::string& query) {
    const auto standing = client.Get(address.path + "/api/board?limit=1" + query);
    if (!standing || standing->status != 200) return "";
    const json board = json::parse(standing->body, nullptr, false);
    if (!board.is_object() || !board.contains("total") || !board["total"].is_number()) return "";
    return " of " + std::to_string(board["total"].get<long long>());
}

}  // namespace

int RunSubmission::send(std::ostream& out, std::ostream& err) const {
    const std::optional<BoardAddress> parsed = BoardAddress::parse(board);
    if (!parsed) {
        err << "Board: not a board's address: '" << board << "' (http://HOST:PORT/ or https://…)\n";
        return 1;
    }
    const BoardAddress& address = *parsed;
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
    if (answer->status != 200 && answer->status != 201 && answer->status != 202) {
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
    // Kept, but ranked only once the board's keepers have looked at it.
    if (answer->status == 202) {
        out << "Board: kept with " << reply["time"].get<std::string>()
            << ", waiting for the board's keepers to review it before it is ranked (rank "
            << reply["rank"].get<long long>() << " now)\n";
        return 0;
    }
    out << "Board: rank " << reply["rank"].get<long long>() << total(client, address, "")
        << " with " << reply["time"].get<std::string>() << "\n";
    // A run on a day's seed that came in time is on that day's board too.
    if (reply.contains("categories") && reply["categories"].is_array()) {
        for (const json& category : reply["categories"]) {
            if (!category.is_object() || category.value("category", "") != "daily" ||
                !category.contains("date") || !category["date"].is_string() ||
                !category.contains("rank") || !category["rank"].is_number()) {
                continue;
            }
            const std::string date = category["date"].get<std::string>();
            out << "Daily " << date << ": rank " << category["rank"].get<long long>()
                << total(client, address, "&category=daily&date=" + date) << " with "
                << reply["time"].get<std::string>() << "\n";
        }
    }
    if (reply.contains("missed") && reply["missed"].is_object() &&
        reply["missed"].value("date", "") != "") {
        out << "Daily " << reply["missed"].value("date", "")
            << ": missed, the run came after that day's grace ended ("
            << reply["missed"].value("graceEnded", "") << ")\n";
    }
    return 0;
}
