// board_load: the board under load, on loopback only, bounded in count and
// time. Beside it, the bare core's verifications a second, in this process
// and this run. Prints the figures as Markdown rows for bench/board_load.sh.
//
//   board_load DATABASE SECONDS
//
// DATABASE as the board takes it (a SQLite path, or postgresql://...).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "board/run_proof.h"
#include "tests/board/board_client.h"
#include "tests/board/run_variants.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int CLIENTS = 8;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(share * values.size()))];
}

// Distinct runs with the committed clear's time: an idle key at another
// frame each, every one proven here before it is sent.
std::vector<std::string> distinctRuns(size_t count) {
    const std::string clear = readFile(repositoryFile(CLEAR));
    std::vector<std::string> runs;
    for (uint32_t frame = 40; runs.size() < count && frame < 3200; ++frame) {
        for (int key = 'a'; key <= 'y' && runs.size() < count; ++key) {
            std::string run = withIdleKey(clear, frame, key);
            const auto proof = RunProof::of(run, "load");
            const auto* proven = std::get_if<ProvenRun>(&proof);
            if (!proven || proven->time != CLEAR_TIME) {
                throw std::runtime_error("a made run does not reach the clear's time");
            }
            runs.push_back(std::move(run));
        }
    }
    return runs;
}

struct Load {
    int done = 0;
    int failed = 0;
    double seconds = 0;
    std::vector<double> latencies;  // ms

    Load& operator+=(const Load& more) {
        done += more.done;
        failed += more.failed;
        seconds += more.seconds;
        latencies.insert(latencies.end(), more.latencies.begin(), more.latencies.end());
        return *this;
    }
};

// CLIENTS threads at once, each sending `send(i)` as fast as it is answered,
// until `seconds` pass or `limit` requests are sent. With `perSecond`, each
// request waits for its turn in a fixed schedule instead, and its latency is
// counted from that turn (so a board falling behind shows it).
template <typename Send>
Load drive(double seconds, int limit, double perSecond, Send send) {
    std::atomic<int> next{0};
    std::mutex mutex;
    Load load;
    const auto start = Clock::now();
    std::vector<std::thread> clients;
    for (int c = 0; c < CLIENTS; ++c) {
        clients.emplace_back([&] {
            for (;;) {
                const int i = next.fetch_add(1);
                if (i >= limit) return;
                auto turn = Clock::now();
                if (perSecond > 0) {
                    turn = start + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(i / perSecond));
                    std::this_thread::sleep_until(turn);
                }
                if (secondsSince(start) > seconds) return;
                const bool ok = send(i);
                const double ms =
                    std::chrono::duration<double, std::milli>(Clock::now() - turn).count();
                std::lock_guard lock(mutex);
                ok ? ++load.done : ++load.failed;
                load.latencies.push_back(ms);
            }
        });
    }
    for (std::thread& client : clients) client.join();
    load.seconds = secondsSince(start);
    return load;
}

// The calling thread's own connection to the board, kept alive between its
// requests as a browser's would be.
httplib::Client& keptAlive(const BoardProcess& board) {
    thread_local std::unique_ptr<httplib::Client> client;
    if (!client) {
        client = std::make_unique<httplib::Client>("127.0.0.1", board.port);
        client->set_keep_alive(true);
        client->set_tcp_nodelay(true);
        client->set_read_timeout(60, 0);
    }
    return *client;
}

void row(const std::string& what, const Load& load) {
    std::printf("| %s | %.0f | %.1f | %.1f | %d | %d |\n", what.c_str(), load.done / load.seconds,
                percentile(load.latencies, 0.5), percentile(load.latencies, 0.99), load.done,
                load.failed);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: board_load DATABASE SECONDS\n";
        return 2;
    }
    const std::string database = argv[1];
    const double seconds = std::stod(argv[2]);

    // The bare core: the committed clear proven again and again, one thread.
    const std::string clear = readFile(repositoryFile(CLEAR));
    int bare = 0;
    const auto bareStart = Clock::now();
    while (secondsSince(bareStart) < 2) {
        RunProof::of(clear, "load");
        ++bare;
    }
    const double bareRate = bare / secondsSince(bareStart);

    const int limit = static_cast<int>(bareRate * seconds * 2);
    std::fprintf(stderr, "making and proving %d distinct runs\n", limit * 3);
    const std::vector<std::string> runs = distinctRuns(static_cast<size_t>(limit) * 3);

    // Every run is a variant of the committed clear, on seed 7: its seed's
    // board holds every name, as open does.
    BoardProcess board(
        {"--database", database, "--rate", "0", "--queue", "256", "--seed-board", "7"});
    std::atomic<int> used{0};
    auto submit = [&](int) {
        const int i = used.fetch_add(1);
        const Answer answer = post(board, submission("load " + std::to_string(i), runs.at(i)));
        return answer.status == 201;
    };
    auto submitKept = [&](int) {
        const int i = used.fetch_add(1);
        const auto answer = keptAlive(board).Post(
            "/api/runs", submission("load " + std::to_string(i), runs.at(i)).dump(),
            "application/json");
        return answer && answer->status == 201;
    };
    // Submissions on fresh and on kept-alive connections take turns, half a
    // phase each twice: the more runs a board holds, the slower it keeps
    // one, so the second of two whole phases would lose by that alone.
    Load peak;
    Load peakKept;
    for (int turn = 0; turn < 2; ++turn) {
        peak += drive(seconds / 2, limit / 2, 0, submit);
        peakKept += drive(seconds / 2, limit / 2, 0, submitKept);
    }
    const Load reads = drive(seconds, 1000000, 0, [&](int) {
        return get(board, "/api/board?limit=50")["status"] == 200;
    });
    const Load readsKept = drive(seconds, 10000000, 0, [&](int) {
        const auto answer = keptAlive(board).Get("/api/board?limit=50");
        return answer && answer->status == 200;
    });
    const Load seedReads = drive(seconds, 1000000, 0, [&](int) {
        return get(board, "/api/board?category=seed-7&limit=50")["status"] == 200;
    });
    const Load seedReadsKept = drive(seconds, 10000000, 0, [&](int) {
        const auto answer = keptAlive(board).Get("/api/board?category=seed-7&limit=50");
        return answer && answer->status == 200;
    });
    const double half = peak.done / peak.seconds / 2;
    const Load paced =
        drive(seconds, std::min(limit, static_cast<int>(half * seconds)), half, submit);
    const nlohmann::json standing = get(board, "/api/board?limit=1");

    std::printf("| bare core: the clear proven in-process, one thread | %.0f | | | %d | |\n",
                bareRate, bare);
    row("submissions, " + std::to_string(CLIENTS) + " clients at once", peak);
    row("board reads (GET /api/board?limit=50), " + std::to_string(CLIENTS) + " clients", reads);
    row("submissions, " + std::to_string(CLIENTS) + " clients at once, kept alive", peakKept);
    row("board reads (GET /api/board?limit=50), " + std::to_string(CLIENTS) +
            " clients, kept alive",
        readsKept);
    row("a seed's board read (GET /api/board?category=seed-7&limit=50), " +
            std::to_string(CLIENTS) + " clients",
        seedReads);
    row("a seed's board read (GET /api/board?category=seed-7&limit=50), " +
            std::to_string(CLIENTS) + " clients, kept alive",
        seedReadsKept);
    char pacedName[120];
    std::snprintf(pacedName, sizeof pacedName, "submissions paced at half the peak (%.0f a second)",
                  half);
    row(pacedName, paced);
    std::fprintf(stderr, "names on the board afterwards: %s\n", standing["total"].dump().c_str());
    return peak.failed + paced.failed + reads.failed + peakKept.failed + readsKept.failed +
                       seedReads.failed + seedReadsKept.failed ==
                   0
               ? 0
               : 1;
}
