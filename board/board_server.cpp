/*
 * Serves the board over HTTP: the JSON API, the HTML pages and, when a site is set, the game under
 * /play/. The constructor sets the limits and handlers and ends with route, which ties paths to
 * handlers; bind must then come before run. A submission is checked, played again by the verifier
 * pool, matched to a day by its seed and handed to the store, while rankings are read through a
 * cache that is told to forget when a run is created. Handlers refuse by writing an answer and
 * returning, and what they throw becomes a 500 or 503 in one place.
 */
#include "board/board_server.h"

#include <charconv>
#include <chrono>
#include <iostream>
#include <nlohmann/json.hpp>

#include "board/board_files.h"
#include "board/board_json.h"
#include "board/board_key.h"
#include "board/board_log.h"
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
constexpr const char* GAME_POLICY =
    "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; "
    "connect-src 'self'; img-src 'self' data: blob:; media-src 'self' blob:; "
    "base-uri 'none'; form-action 'none'";

// The JSON answers go through here, refusals included, so they share one content type and end with
// a newline.
void answer(httplib::Response& response, int status, const json& body) {
    response.status = status;
    response.set_content(body.dump() + "\n", JSON_TYPE);
}

void refuse(httplib::Response& response, int status, const std::string& error) {
    answer(response, status, json{{"error", error}});
}

// How many past days /api/categories lists.
constexpr int PAST_DAYS_LISTED = 60;

// Keeps an absent parameter apart from an empty one: the absent one gets its default further on,
// while the empty one is checked like other input.
std::optional<std::string> parameter(const httplib::Request& request, const char* name) {
    if (!request.has_param(name)) return std::nullopt;
    return request.get_param_value(name);
}

// A whole decimal number in [low, high], or nothing.
std::optional<int64_t> number(const std::string& text, int64_t low, int64_t high) {
    int64_t value = 0;
    // from_chars skips no spaces and takes no plus sign, and it reports a value too large for 64
    // bits as an error. It stops without an error at the first character that is not a digit, so
    // the end has to be compared too: 12a would otherwise pass as 12.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

BoardServer::BoardServer(Store& store, VerifierPool& pool, const ServeSettings& settings,
                         BoardMetrics& metrics)
    : store(store),
      pool(pool),
      settings(settings),
      rateLimit(settings.submissionsPerMinute),
      cache(store, PAGE_AGE),
      // Made at the board's first start; every process on the database reads the same.
      daily(store.keepSetting(DailySeed::SECRET_SETTING, DailySeed::makeSecret())),
      query(settings.seedBoards),
      metrics(metrics),
      requestLog(metrics),
      http(ConnectionLimits{std::chrono::seconds(HEADER_SECONDS),
                            std::chrono::seconds(REQUEST_SECONDS), settings.connectionsPerAddress,
                            settings.trustedProxy}) {
    const int threads = settings.threads;
    // The library calls this when it starts to listen, after the constructor has returned, so the
    // count is captured by value. A submission holds one of these threads while its run is played,
    // so the count also bounds how many can wait at once.
    http.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    // A larger body is answered with 413, which the error handler in route puts into words.
    http.set_payload_max_length(LARGEST_BODY);
    http.set_read_timeout(REQUEST_SECONDS, 0);
    http.set_write_timeout(REQUEST_SECONDS, 0);
    http.set_keep_alive_timeout(5);
    // Keeps browsers to the declared type, so a run file, whose text comes from a player, is not
    // taken for HTML.
    http.set_default_headers({{"X-Content-Type-Options", "nosniff"}});
    // Before the answer is written, not after (the library's logger): once a
    // client has its answer, the line and the counts are there.
    http.set_post_routing_handler(
        [this](const httplib::Request& request, httplib::Response& response) {
            requestLog(request, response, http.clientOf(request));
        });
    route();
}

void BoardServer::route() {
    http.Post("/api/runs", [this](const httplib::Request& request, httplib::Response& response) {
        submitRun(request, response);
    });
    http.Get("/api/board", [this](const httplib::Request& request, httplib::Response& response) {
        showBoard(request, response);
    });
    http.Get("/api/daily", [this](const httplib::Request& request, httplib::Response& response) {
        showDaily(request, response);
    });
    http.Get("/api/categories",
             [this](const httplib::Request& request, httplib::Response& response) {
                 showCategories(request, response);
             });
    // At most 18 digits, so an id that matches fits in 64 bits; the handlers still refuse 0. A
    // longer number matches no route and gets the general 404. The library matches a pattern
    // against the whole path, so the plain run route further down does not take the splits or
    // status paths.
    http.Get(R"(/api/runs/(\d{1,18})/splits)",
             [this](const httplib::Request& request, httplib::Response& response) {
                 showRunSplits(request, response);
             });
    http.Get(R"(/api/runs/(\d{1,18})/status)",
             [this](const httplib::Request& request, httplib::Response& response) {
                 showRunStatus(request, response);
             });
    http.Get(R"(/api/runs/(\d{1,18}))",
             [this](const httplib::Request& request, httplib::Response& response) {
                 showRunFile(request, response);
             });
    // The pattern takes slashes as well, so a name with one in it still reaches showName.
    http.Get(R"(/api/names/(.+))",
             [this](const httplib::Request& request, httplib::Response& response) {
                 showName(request, response);
             });
    http.Get("/healthz", [this](const httplib::Request&, httplib::Response& response) {
        bool healthy = false;
        const auto asked = std::chrono::steady_clock::now();
        // A throwing store counts as unhealthy: healthy stays false and the answer is 503. Without
        // the catch, the exception handler would write a JSON refusal and the time below would not
        // be recorded.
        try {
            healthy = store.healthy();
        } catch (const std::exception&) {
        }
        metrics.healthCheck(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count());
        response.status = healthy ? 200 : 503;
        response.set_content(healthy ? "ok\n" : "the database does not answer\n",
                             "text/plain; charset=utf-8");
    });
    http.Get("/", [this](const httplib::Request& request, httplib::Response& response) {
        showPage(request, response);
    });
    http.Get(BoardPageHtml::STYLE_PATH, [](const httplib::Request&, httplib::Response& response) {
        // no-cache lets a browser store the file but makes it ask before using it again, so a
        // changed style is picked up at the next load.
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
        // As web/serve.js serves the site: only the site's own scripts run,
        // and the game's WebAssembly compiles ('wasm-unsafe-eval').
        http.set_file_request_handler([](const httplib::Request&, httplib::Response& response) {
            response.set_header("Content-Security-Policy", GAME_POLICY);
        });
        // The browser resolves the game page's relative links against its address, and they lead
        // into the site's folder only with the closing slash.
        http.Get("/play", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/play/");
        });
    }
    http.set_error_handler([](const httplib::Request&, httplib::Response& response) {
        // The library calls this handler for statuses from 400 up, including those the board's own
        // handlers set. An answer that already has a body, such as a refusal, an error page or the
        // health check's text, must be left as it is.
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
                // Rethrowing is how the type behind an exception_ptr is found. A StoreError
                // becomes 503, as the database may answer later, and the rest become 500. The
                // details go to the error output, and the client gets general words.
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

// The steps run from cheap to costly: rate limit, JSON, field types, name, link and text are
// settled before the run takes a place in the pool. The store is called once a run is proven, so
// the refusals before that leave nothing kept.
void BoardServer::submitRun(const httplib::Request& request, httplib::Response& response) {
    // Zero means no wait and lets the request through; other values are the seconds told to the
    // client, both in the header and in the text.
    if (const int wait = rateLimit.secondsToWait(http.clientOf(request))) {
        response.set_header("Retry-After", std::to_string(wait));
        refuse(response, 429,
               "too many submissions from this address: " +
                   std::to_string(settings.submissionsPerMinute) + " a minute; try again in " +
                   std::to_string(wait) + " s");
        return;
    }
    // Parsing without exceptions gives a discarded value for bad JSON, which becomes a 400 here
    // instead of a 500 from the exception handler.
    const json body = json::parse(request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
        refuse(response, 400, "the request is not a JSON object");
        return;
    }
    // The types are checked together up front, because get<std::string> further down throws on a
    // value that is not a string.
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
    // The facts are filled in as they become known, so a request refused halfway still leaves the
    // request log its name and, later, its run hash.
    RequestLog::Facts& facts = RequestLog::current();
    facts.name = name.name;
    // Two equal answers mean both fields or neither, and both cases are refused.
    if (body.contains("run") == body.contains("link")) {
        refuse(response, 400, "the request needs either \"run\" (the run file) or \"link\"");
        return;
    }
    std::string runFile;
    if (body.contains("run")) {
        runFile = body["run"].get<std::string>();
    } else {
        // The decoded run has a size limit of its own beside the limit on the body, and going over
        // it gives 413 instead of 400.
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
    facts.run = BoardLog::runHash(runFile);
    const auto submitted = std::chrono::steady_clock::now();
    // Without a future the pool has not taken the run, and the client is asked to come back rather
    // than kept waiting.
    std::optional<std::future<ProofResult>> proof = pool.submit(runFile);
    if (!proof) {
        response.set_header("Retry-After", "1");
        refuse(response, 503, "the board is busy playing other runs; try again in a moment");
        return;
    }
    // Blocks this thread until the run has been played. The time measured starts before the
    // hand-over, so it includes the wait in the pool's queue.
    const ProofResult result = proof->get();
    facts.verificationSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - submitted).count();
    if (const auto* refusal = std::get_if<RunRefusal>(&result)) {
        refuse(response, refusal->status, refusal->error);
        return;
    }
    ProvenRun proven = std::get<ProvenRun>(result);
    // Read once, after the replay, and used for the day, the missed day and the store alike, so
    // the three cannot disagree around midnight or the end of the grace.
    const int64_t now = clock.nowMs();
    // A run on a past day's seed that came after that day's grace counts on
    // the rest of its categories; its answer says which day it missed.
    std::optional<std::string> missed;
    // An assisted run gets no day here, and so no word about a missed one either.
    if (proven.assisted.empty()) {
        proven.daily = daily.dayFor(proven.seed, now);
        if (proven.daily.empty()) missed = daily.missedDay(proven.seed, now);
    }
    const std::string key = body.contains("key") ? body["key"].get<std::string>() : "";
    // The new key is made before it is known to be needed, because the store finds out during
    // submit whether this run claims the name. The store is handed hashes, and a request without a
    // key is passed on as an empty string rather than as the hash of one.
    const std::string newKey = BoardKey::make();
    const SubmitResult kept =
        store.submit(name.name, key.empty() ? "" : BoardKey::hash(key), BoardKey::hash(newKey),
                     proven, now, ReviewRule{settings.reviewTop, settings.seedBoards});
    // Done before the answer goes out, so a player who then opens the board is not shown a ranking
    // from before the run.
    if (kept.status == SubmitStatus::Created) cache.forget();
    if (kept.status == SubmitStatus::WrongKey) {
        refuse(response, 403,
               key.empty() ? "the name \"" + name.name + "\" is claimed: send its key"
                           : "the key is not the key of the name \"" + name.name + "\"");
        return;
    }
    facts.id = kept.run.id;
    facts.time = kept.run.time;
    facts.rank = kept.rank();
    for (const Placing& placing : kept.placings) {
        // A placing on a seed without a board here is left out of the log. The others are joined
        // as name and rank, such as open:12,assisted:3.
        if (!query.serves(placing.category)) continue;
        facts.ranks += (facts.ranks.empty() ? "" : ",") + placing.category.name() + ":" +
                       std::to_string(placing.rank);
    }
    facts.claimed = kept.claimed;
    json entry = BoardJson::entry(kept.run);
    entry.erase("submitted");
    entry["rank"] = kept.rank();
    entry["status"] = BoardJson::status(kept.run);
    entry["categories"] = BoardJson::placings(kept.placings, query);
    // The day is looked up on the run as the store returned it, and one that has a day gets no
    // note about a missed one.
    if (missed && kept.run.daily.empty()) {
        entry["missed"] = {
            {"date", *missed},
            {"graceEnded", DailySeed::isoSecond(*DailySeed::startOf(*missed) + DailySeed::DAY_MS +
                                                DailySeed::GRACE_MS)}};
    }
    // The answer carries the new key only when this submission claimed the name. Otherwise the key
    // just made is dropped, as it opens nothing.
    if (kept.claimed) entry["key"] = newKey;
    const bool pending = kept.run.review == StoredRun::PENDING;
    // Pending comes first: a run held for review gets 202 even when it was just created. Otherwise
    // a created run gets 201 and other kept results get 200.
    answer(response, pending ? 202 : kept.status == SubmitStatus::Created ? 201 : 200, entry);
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
        // The upper bound keeps the value within an int, which the cast for the cache below needs.
        const auto value = number(request.get_param_value("offset"), 0, 1000000000);
        if (!value) {
            refuse(response, 400, "offset must be a number from 0");
            return;
        }
        offset = *value;
    }
    const BoardQuery::Read asked =
        query.read(parameter(request, "category"), parameter(request, "date"), today());
    if (!asked.category) {
        refuse(response, 400, asked.refusal);
        return;
    }
    const BoardPage page =
        cache.page(*asked.category, static_cast<int>(limit), static_cast<int>(offset));
    json entries = json::array();
    for (const BoardEntry& entry : page.entries) {
        json line = BoardJson::entry(entry.run);
        // Rankings leave out the frames, which the answer to a submission keeps.
        line.erase("frames");
        line["rank"] = entry.rank;
        entries.push_back(line);
    }
    json board = BoardJson::category(*asked.category);
    // The size of the whole board, not of this page, so a client can tell whether to ask for a
    // further offset.
    board["total"] = page.total;
    board["entries"] = entries;
    answer(response, 200, board);
}

// Takes no date from the request and answers for today, so a coming day's seed cannot be asked for
// here. The date is read once, which keeps the seed and both end times on the same day even at
// midnight.
void BoardServer::showDaily(const httplib::Request&, httplib::Response& response) {
    const std::string date = today();
    const int64_t ends = *DailySeed::startOf(date) + DailySeed::DAY_MS;
    answer(response, 200,
           json{{"date", date},
                {"seed", daily.seedOf(date)},
                {"ends", DailySeed::isoSecond(ends)},
                {"graceEnds", DailySeed::isoSecond(ends + DailySeed::GRACE_MS)}});
}

void BoardServer::showCategories(const httplib::Request&, httplib::Response& response) {
    json categories = json::array();
    for (const Category& category : query.served(today())) {
        json line = BoardJson::category(category);
        // Only the fixed seeds' boards get this field; the daily seed is given by showDaily.
        if (category.kind == Category::Kind::Seed) line["seed"] = category.seed;
        categories.push_back(line);
    }
    answer(response, 200,
           json{{"categories", categories}, {"days", store.dailyDates(PAST_DAYS_LISTED)}});
}

void BoardServer::showRunStatus(const httplib::Request& request, httplib::Response& response) {
    const auto id = number(request.matches[1].str(), 1, INT64_MAX);
    // An id out of range does not reach the store and gets the same 404 as an unknown one.
    const std::optional<StoredRun> run = id ? store.run(*id) : std::nullopt;
    if (!run) {
        refuse(response, 404, "no run with this id");
        return;
    }
    json status{{"id", run->id}, {"status", BoardJson::status(*run)}};
    // A refusal by the keepers is named before other grounds for being off the board, as there is
    // room for one reason.
    if (run->review == StoredRun::REJECTED) {
        status["reason"] = run->reviewReason;
    } else if (!run->offBoard.empty()) {
        status["reason"] = run->offBoard;
    }
    status["categories"] = BoardJson::categories(*run, query);
    answer(response, 200, status);
}

// A run kept before the board kept splits is played again for its own, once.
void BoardServer::showRunSplits(const httplib::Request& request, httplib::Response& response) {
    const auto id = number(request.matches[1].str(), 1, INT64_MAX);
    std::optional<StoredRun> run = id ? store.run(*id) : std::nullopt;
    if (!run) {
        refuse(response, 404, "no run with this id");
        return;
    }
    // Empty splits mean they were not kept, so the run goes through the same pool as a submission
    // and can meet the same busy answer.
    if (run->splits.empty()) {
        std::optional<std::future<ProofResult>> proof = pool.submit(*store.runFile(run->id));
        if (!proof) {
            response.set_header("Retry-After", "1");
            refuse(response, 503, "the board is busy playing other runs; try again in a moment");
            return;
        }
        const ProofResult result = proof->get();
        const auto* proven = std::get_if<ProvenRun>(&result);
        // Splits from a replay that ends at another time would not belong to the time on the
        // board, so nothing is stored and the run stays as it was.
        if (!proven || proven->ms != run->ms) {
            refuse(response, 409,
                   "the game no longer reaches this run's time, so it has no splits");
            return;
        }
        // Stored for the next request, and put into this copy as well, because the answer below is
        // built from it.
        store.setSplits(run->id, proven->splits);
        run->splits = proven->splits;
    }
    answer(response, 200,
           json{{"id", run->id}, {"time", run->time}, {"splits", json::parse(run->splits)}});
}

// Worked out at each call, so a server that runs past midnight moves on to the new day by itself.
std::string BoardServer::today() const { return DailySeed::dateOf(clock.nowMs()); }

void BoardServer::showName(const httplib::Request& request, httplib::Response& response) {
    // The list includes held and refused runs, so each line carries its status, and a rejected one
    // its reason.
    const std::vector<StoredRun> runs = store.runsOf(request.matches[1].str());
    if (runs.empty()) {
        refuse(response, 404, "no runs on the board under this name");
        return;
    }
    json list = json::array();
    for (const StoredRun& run : runs) {
        json line = BoardJson::entry(run);
        line.erase("name");
        line["status"] = BoardJson::status(run);
        if (run.review == StoredRun::REJECTED) line["reason"] = run.reviewReason;
        line["categories"] = BoardJson::categories(run, query);
        list.push_back(line);
    }
    // The name stands once at the top, spelled as the store has it, which is why it is erased from
    // the lines.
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
    const BoardPageHtml::Links links{settings.site.has_value(), settings.seedBoards};
    const bool part = request.get_param_value("part") == "live";
    auto send = [&response](int status, const std::string& html) {
        response.status = status;
        response.set_content(html, "text/html; charset=utf-8");
    };
    if (request.has_param("name")) {
        const std::vector<StoredRun> runs = store.runsOf(request.get_param_value("name"));
        // As its owner wrote it, whatever the case of the address.
        const std::string name = runs.empty() ? request.get_param_value("name") : runs.front().name;
        // An unknown name is a 404 that still has a page. As its body is not empty, the error
        // handler leaves it alone.
        send(runs.empty() ? 404 : 200, part ? BoardPageHtml::namePart(name, runs, links)
                                            : BoardPageHtml::namePage(name, runs, links));
        return;
    }
    BoardPageHtml::Ranking ranking;
    // One reading gives both the date and the time left. With two, midnight could fall between
    // them and make the time left negative.
    const int64_t now = clock.nowMs();
    ranking.today = DailySeed::dateOf(now);
    const BoardQuery::Read asked =
        query.read(parameter(request, "category"), parameter(request, "date"), ranking.today);
    if (!asked.category) {
        send(400, BoardPageHtml::messagePage(asked.refusal));
        return;
    }
    if (request.has_param("page")) {
        // The bound is 1000000000 / 50 = 20000000 pages, so the largest offset computed below is
        // 999999950, which fits in an int.
        const auto value = number(request.get_param_value("page"), 1,
                                  1000000000 / BoardPageHtml::ENTRIES_PER_PAGE);
        if (!value) {
            send(400, BoardPageHtml::messagePage("page must be a number from 1"));
            return;
        }
        ranking.number = static_cast<int>(*value);
    }
    ranking.category = *asked.category;
    ranking.tabs = query.served(ranking.today);
    // The page text uses these for the daily board alone, so the other boards save the query for
    // the days.
    if (ranking.category.kind == Category::Kind::Daily) {
        ranking.todaySeed = daily.seedOf(ranking.today);
        ranking.msLeft = *DailySeed::startOf(ranking.today) + DailySeed::DAY_MS - now;
        ranking.days = store.dailyDates(PAST_DAYS_LISTED);
    }
    const BoardPage board = cache.page(ranking.category, BoardPageHtml::ENTRIES_PER_PAGE,
                                       (ranking.number - 1) * BoardPageHtml::ENTRIES_PER_PAGE);
    send(200, part ? BoardPageHtml::rankingPart(board, ranking, links)
                   : BoardPageHtml::rankingPage(board, ranking, links));
}

// Has to be called before run, which listens on the socket opened here. Port 0 lets the system
// choose, and the port returned is the one really in use, so a caller should go by that and not by
// the settings. Failing to listen raises runtime_error with the host, and the port if one was set.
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

// Blocks while the server runs; stop, called from another thread, makes it return.
void BoardServer::run() { http.listen_after_bind(); }

void BoardServer::stop() { http.stop(); }

BoardMetrics::Gauges BoardServer::gauges() {
    BoardMetrics::Gauges gauges;
    // The pool's figures come first and do not touch the database, so they are there whatever
    // happens below.
    gauges.queueRuns = static_cast<int64_t>(pool.waiting());
    gauges.workersBusy = pool.busy();
    gauges.workers = static_cast<int64_t>(pool.workerIds().size());
    gauges.workersReplaced = pool.replaced();
    // Each board served, today's for daily: a label value a board's few
    // names bound. A database that does not answer leaves them out; the
    // rest is still worth reading.
    try {
        for (const Category& category : query.served(today())) {
            // The total is what counts here, so one entry is asked for, the least showBoard
            // accepts as well. If a later board fails, the totals already added stay in the
            // result.
            gauges.entries.emplace_back(category.name(), cache.page(category, 1, 0).total);
        }
    } catch (const std::exception&) {
    }
    return gauges;
}
