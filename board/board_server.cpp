#include "board/board_server.h"

#include <charconv>
#include <chrono>
#include <ctime>
#include <iostream>
#include <nlohmann/json.hpp>

#include "board/board_files.h"
#include "board/board_key.h"
#include "board/board_page.h"
#include "board/player_name.h"
#include "board/run_link.h"
#include "board/store.h"
#include "board/utf8.h"
#include "board/verifier_pool.h"

namespace {

using nlohmann::json;

constexpr const char* JSON_TYPE = "application/json; charset=utf-8";
constexpr int LARGEST_PAGE = 100;

void answer(httplib::Response& response, int status, const json& body) {
    response.status = status;
    response.set_content(body.dump() + "\n", JSON_TYPE);
}

void refuse(httplib::Response& response, int status, const std::string& error) {
    answer(response, status, json{{"error", error}});
}

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// "2026-12-16T07:41:05.123Z"
std::string isoTime(int64_t ms) {
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    const size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + length, sizeof text - length, ".%03dZ", static_cast<int>(ms % 1000));
    return text;
}

json entryJson(const StoredRun& run) {
    return {{"id", run.id}, {"name", run.name},     {"time", run.time},
            {"ms", run.ms}, {"frames", run.frames}, {"submitted", isoTime(run.submitted)}};
}

// A whole decimal number in [low, high], or nothing.
std::optional<int64_t> number(const std::string& text, int64_t low, int64_t high) {
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

BoardServer::BoardServer(Store& store, VerifierPool& pool, const ServeSettings& settings)
    : store(store),
      pool(pool),
      settings(settings),
      rateLimit(settings.submissionsPerMinute),
      cache(store, PAGE_AGE),
      http(ConnectionLimits{std::chrono::seconds(HEADER_SECONDS),
                            std::chrono::seconds(REQUEST_SECONDS), settings.connectionsPerAddress,
                            settings.trustedProxy}) {
    const int threads = settings.threads;
    http.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    http.set_payload_max_length(LARGEST_BODY);
    http.set_read_timeout(REQUEST_SECONDS, 0);
    http.set_write_timeout(REQUEST_SECONDS, 0);
    http.set_keep_alive_timeout(5);
    http.set_default_headers({{"X-Content-Type-Options", "nosniff"}});
    route();
}

void BoardServer::route() {
    http.Post("/api/runs", [this](const httplib::Request& request, httplib::Response& response) {
        submitRun(request, response);
    });
    http.Get("/api/board", [this](const httplib::Request& request, httplib::Response& response) {
        showBoard(request, response);
    });
    http.Get(R"(/api/runs/(\d{1,18}))",
             [this](const httplib::Request& request, httplib::Response& response) {
                 showRunFile(request, response);
             });
    http.Get(R"(/api/names/(.+))",
             [this](const httplib::Request& request, httplib::Response& response) {
                 showName(request, response);
             });
    http.Get("/healthz", [this](const httplib::Request&, httplib::Response& response) {
        bool healthy = false;
        try {
            healthy = store.healthy();
        } catch (const std::exception&) {
        }
        response.status = healthy ? 200 : 503;
        response.set_content(healthy ? "ok\n" : "the database does not answer\n",
                             "text/plain; charset=utf-8");
    });
    http.Get("/", [this](const httplib::Request& request, httplib::Response& response) {
        showPage(request, response);
    });
    http.Get(BoardPageHtml::STYLE_PATH, [](const httplib::Request&, httplib::Response& response) {
        response.set_header("Cache-Control", "no-cache");
        response.set_content(BoardFiles::STYLE, "text/css; charset=utf-8");
    });
    http.Get(BoardPageHtml::SCRIPT_PATH, [](const httplib::Request&, httplib::Response& response) {
        response.set_header("Cache-Control", "no-cache");
        response.set_content(BoardFiles::SCRIPT, "text/javascript; charset=utf-8");
    });
    if (settings.site) {
        // The library's mount point refuses paths that climb out of the folder.
        http.set_mount_point("/play/", *settings.site);
        http.Get("/play", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/play/");
        });
    }
    http.set_error_handler([](const httplib::Request&, httplib::Response& response) {
        if (!response.body.empty()) return;
        if (response.status == 413) {
            refuse(
                response, 413,
                "the request is larger than " + std::to_string(LARGEST_BODY) + " bytes (256 KiB)");
        } else if (response.status == 404) {
            refuse(response, 404, "nothing here");
        } else {
            refuse(response, response.status,
                   "the request was refused (" + std::to_string(response.status) + ")");
        }
    });
    http.set_exception_handler(
        [](const httplib::Request& request, httplib::Response& response, std::exception_ptr error) {
            bool database = false;
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& caught) {
                database = dynamic_cast<const StoreError*>(&caught) != nullptr;
                std::cerr << "mossfalcon-board: " << request.method << " " << request.path << ": "
                          << caught.what() << "\n";
            } catch (...) {
            }
            refuse(response, database ? 503 : 500,
                   database ? "the database does not answer; nothing was kept"
                            : "the board failed on this request");
        });
}

void BoardServer::submitRun(const httplib::Request& request, httplib::Response& response) {
    if (const int wait = rateLimit.secondsToWait(http.clientOf(request))) {
        response.set_header("Retry-After", std::to_string(wait));
        refuse(response, 429,
               "too many submissions from this address: " +
                   std::to_string(settings.submissionsPerMinute) + " a minute; try again in " +
                   std::to_string(wait) + " s");
        return;
    }
    const json body = json::parse(request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
        refuse(response, 400, "the request is not a JSON object");
        return;
    }
    for (const char* field : {"name", "run", "link", "key"}) {
        if (body.contains(field) && !body[field].is_string()) {
            refuse(response, 400, std::string("\"") + field + "\" must be a string");
            return;
        }
    }
    if (!body.contains("name")) {
        refuse(response, 400, "the request has no \"name\"");
        return;
    }
    const PlayerName::Checked name = PlayerName::check(body["name"].get<std::string>());
    if (!name.ok()) {
        refuse(response, 400, name.refusal);
        return;
    }
    if (body.contains("run") == body.contains("link")) {
        refuse(response, 400, "the request needs either \"run\" (the run file) or \"link\"");
        return;
    }
    std::string runFile;
    if (body.contains("run")) {
        runFile = body["run"].get<std::string>();
    } else {
        const RunLink::Decoded link =
            RunLink::decode(body["link"].get<std::string>(), RunLink::BOARD_MAX_BYTES);
        if (!link.ok()) {
            refuse(response, link.tooLarge ? 413 : 400, link.error);
            return;
        }
        runFile = link.run;
    }

    if (!Utf8::valid(runFile) || runFile.find('\0') != std::string::npos) {
        refuse(response, 400, "the run file is not text: it must be UTF-8 without NUL bytes");
        return;
    }
    std::optional<std::future<ProofResult>> proof = pool.submit(runFile);
    if (!proof) {
        response.set_header("Retry-After", "1");
        refuse(response, 503, "the board is busy playing other runs; try again in a moment");
        return;
    }
    const ProofResult result = proof->get();
    if (const auto* refusal = std::get_if<RunRefusal>(&result)) {
        refuse(response, refusal->status, refusal->error);
        return;
    }
    const std::string key = body.contains("key") ? body["key"].get<std::string>() : "";
    const std::string newKey = BoardKey::make();
    const SubmitResult kept =
        store.submit(name.name, key.empty() ? "" : BoardKey::hash(key), BoardKey::hash(newKey),
                     std::get<ProvenRun>(result), nowMs());
    if (kept.status == SubmitStatus::Created) cache.forget();
    if (kept.status == SubmitStatus::WrongKey) {
        refuse(response, 403,
               key.empty() ? "the name \"" + name.name + "\" is claimed: send its key"
                           : "the key is not the key of the name \"" + name.name + "\"");
        return;
    }
    json entry = entryJson(kept.run);
    entry.erase("submitted");
    entry["rank"] = kept.rank;
    if (kept.claimed) entry["key"] = newKey;
    answer(response, kept.status == SubmitStatus::Created ? 201 : 200, entry);
}

void BoardServer::showBoard(const httplib::Request& request, httplib::Response& response) {
    int64_t limit = 50;
    int64_t offset = 0;
    if (request.has_param("limit")) {
        const auto value = number(request.get_param_value("limit"), 1, LARGEST_PAGE);
        if (!value) {
            refuse(response, 400,
                   "limit must be a number from 1 to " + std::to_string(LARGEST_PAGE));
            return;
        }
        limit = *value;
    }
    if (request.has_param("offset")) {
        const auto value = number(request.get_param_value("offset"), 0, 1000000000);
        if (!value) {
            refuse(response, 400, "offset must be a number from 0");
            return;
        }
        offset = *value;
    }
    const BoardPage page = cache.page(static_cast<int>(limit), static_cast<int>(offset));
    json entries = json::array();
    for (const BoardEntry& entry : page.entries) {
        json line = entryJson(entry.run);
        line.erase("frames");
        line["rank"] = entry.rank;
        entries.push_back(line);
    }
    answer(response, 200, json{{"total", page.total}, {"entries", entries}});
}

void BoardServer::showName(const httplib::Request& request, httplib::Response& response) {
    const std::vector<StoredRun> runs = store.runsOf(request.matches[1].str());
    if (runs.empty()) {
        refuse(response, 404, "no runs on the board under this name");
        return;
    }
    json list = json::array();
    for (const StoredRun& run : runs) {
        json line = entryJson(run);
        line.erase("name");
        list.push_back(line);
    }
    answer(response, 200, json{{"name", runs.front().name}, {"runs", list}});
}

void BoardServer::showRunFile(const httplib::Request& request, httplib::Response& response) {
    const auto id = number(request.matches[1].str(), 1, INT64_MAX);
    const std::optional<std::string> file = id ? store.runFile(*id) : std::nullopt;
    if (!file) {
        refuse(response, 404, "no run with this id");
        return;
    }
    response.set_content(*file, "text/plain; charset=utf-8");
}

// The page runs no script but the board's own file and loads nothing from
// elsewhere: even a name that slipped past the escaping could not run.
void BoardServer::showPage(const httplib::Request& request, httplib::Response& response) {
    response.set_header("Content-Security-Policy",
                        "default-src 'none'; script-src 'self'; style-src 'self'; "
                        "connect-src 'self'; img-src data:; base-uri 'none'; form-action 'none'");
    response.set_header("Cache-Control", "no-cache");
    const BoardPageHtml::Links links{settings.site.has_value()};
    const bool part = request.get_param_value("part") == "live";
    auto send = [&response](int status, const std::string& html) {
        response.status = status;
        response.set_content(html, "text/html; charset=utf-8");
    };
    if (request.has_param("name")) {
        const std::vector<StoredRun> runs = store.runsOf(request.get_param_value("name"));
        // As its owner wrote it, whatever the case of the address.
        const std::string name = runs.empty() ? request.get_param_value("name") : runs.front().name;
        send(runs.empty() ? 404 : 200, part ? BoardPageHtml::namePart(name, runs, links)
                                            : BoardPageHtml::namePage(name, runs, links));
        return;
    }
    int64_t pageNumber = 1;
    if (request.has_param("page")) {
        const auto value = number(request.get_param_value("page"), 1,
                                  1000000000 / BoardPageHtml::ENTRIES_PER_PAGE);
        if (!value) {
            send(400, BoardPageHtml::messagePage("page must be a number from 1"));
            return;
        }
        pageNumber = *value;
    }
    const BoardPage board =
        cache.page(BoardPageHtml::ENTRIES_PER_PAGE,
                   static_cast<int>((pageNumber - 1) * BoardPageHtml::ENTRIES_PER_PAGE));
    const int shown = static_cast<int>(pageNumber);
    send(200, part ? BoardPageHtml::rankingPart(board, shown, links)
                   : BoardPageHtml::rankingPage(board, shown, links));
}

int BoardServer::bind() {
    int port = settings.port;
    if (port == 0) {
        port = http.bind_to_any_port(settings.host);
        if (port <= 0) throw std::runtime_error("cannot listen on " + settings.host);
    } else if (!http.bind_to_port(settings.host, port)) {
        throw std::runtime_error("cannot listen on " + settings.host + ":" + std::to_string(port));
    }
    http.widenBacklog();
    return port;
}

void BoardServer::run() { http.listen_after_bind(); }

void BoardServer::stop() { http.stop(); }
