#pragma once

#include <memory>
#include <string>

#include "board/board_cache.h"
#include "board/board_clock.h"
#include "board/board_metrics.h"
#include "board/board_query.h"
#include "board/daily_seed.h"
#include "board/deadline_server.h"
#include "board/rate_limit.h"
#include "board/request_log.h"
#include "board/serve_settings.h"

class Store;
class VerifierPool;

// The board's HTTP side: the API, the board's pages and the game's site.
// Bodies over 256 KiB are refused; a client has 5 s to send a request's
// line and headers, and 10 s to send it whole.
class BoardServer {
public:
    static constexpr size_t LARGEST_BODY = 256 * 1024;
    static constexpr int HEADER_SECONDS = 5;
    static constexpr int REQUEST_SECONDS = 10;
    // How old a page of the board may be when another process changed it.
    static constexpr std::chrono::milliseconds PAGE_AGE{1000};

    BoardServer(Store& store, VerifierPool& pool, const ServeSettings& settings,
                BoardMetrics& metrics);
    // Binds the address; the port it got (settings.port may be 0).
    int bind();
    // Serves until stop(), finishing the requests in flight.
    void run();
    void stop();
    // The metrics read at each scrape: the queue, the workers, the board.
    BoardMetrics::Gauges gauges();

private:
    void route();
    void submitRun(const httplib::Request& request, httplib::Response& response);
    void showBoard(const httplib::Request& request, httplib::Response& response);
    void showDaily(const httplib::Request& request, httplib::Response& response);
    void showCategories(const httplib::Request& request, httplib::Response& response);
    void showRunStatus(const httplib::Request& request, httplib::Response& response);
    void showRunSplits(const httplib::Request& request, httplib::Response& response);
    void showName(const httplib::Request& request, httplib::Response& response);
    void showRunFile(const httplib::Request& request, httplib::Response& response);
    void showPage(const httplib::Request& request, httplib::Response& response);
    // The board's date now, UTC.
    std::string today() const;

    Store& store;
    VerifierPool& pool;
    ServeSettings settings;
    RateLimit rateLimit;
    BoardCache cache;
    BoardClock clock;
    DailySeed daily;
    BoardQuery query;
    BoardMetrics& metrics;
    RequestLog requestLog;
    DeadlineServer http;
};
