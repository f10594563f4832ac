/*
 * Carries out the board program's commands. serve runs the HTTP board until it is stopped, while
 * moderate does one operator's command and returns its exit status, 0 or 1. Both can go through
 * reverify, which proves stored runs again and puts each on or off the board: serve does so when
 * the version recorded in the store differs from this build's, moderate when asked. Failures
 * thrown by the store or the backup are not caught here, so they reach the caller.
 */
#include "board/board_commands.h"

#include <pthread.h>
#include <signal.h>

#include <filesystem>
#include <iostream>
#include <optional>
#include <thread>

#include "board/board_backup.h"
#include "board/board_log.h"
#include "board/board_metrics.h"
#include "board/board_server.h"
#include "board/metrics_server.h"
#include "board/player_name.h"
#include "board/postgres_store.h"
#include "board/store.h"

namespace {

// Why a run is off the board when a reverify took it off: such runs may
// come back; those a moderator removed never do by themselves.
constexpr const char* NO_LONGER = "no longer reaches its time: ";
// Compared whole with a run's offBoard text. A reverify's reason begins with NO_LONGER, so it
// can't be mistaken for a moderator's removal.
constexpr const char* REMOVED = "removed";
// The store setting that holds the version of the last completed reverify.
constexpr const char* VERSION_SETTING = "game_version";

std::string url(const std::string& host, int port) {
    const bool ipv6 = host.find(':') != std::string::npos;
    return "http://" + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/";
}

// A reverify's line for a run it moved, in a serving board's log.
BoardLog::Line logLine(const char* event, const StoredRun& run) {
    BoardLog::Line line(event);
    line.add("id", run.id).add("name", run.name).add("time", run.time);
    return line;
}

// Tab-separated, so that the listing can be cut into columns; moderate adds the standing as a
// further one.
std::string describe(const StoredRun& run) {
    return std::to_string(run.id) + "\t" + run.name + "\t" + run.time + "\tframe " +
           std::to_string(run.frames);
}

// Where a run stands, as list and pending show it.
std::string standing(const StoredRun& run) {
    // The order decides which state is shown: a rejection hides an off-board reason, and either
    // hides the categories.
    if (run.review == StoredRun::REJECTED) return "rejected: " + run.reviewReason;
    if (!run.offBoard.empty()) return "off: " + run.offBoard;
    std::string boards;
    for (const Category& category : run.categories()) {
        boards += (boards.empty() ? "" : ", ") + category.key();
    }
    return (run.review == StoredRun::PENDING ? "pending: " : "on the board: ") + boards;
}

// The browser version installed with the board (beside it in the same
// prefix), for a board told no --site; nothing when there is none.
std::optional<std::string> installedSite() {
#ifdef MOSSFALCON_INSTALLED_SITE
    // The link leads to the running program itself, so the site is found whatever the working
    // directory or the name used to start it. With the error code, a failed lookup means no site,
    // not an exception.
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    const std::filesystem::path site = program.parent_path() / MOSSFALCON_INSTALLED_SITE;
    if (std::filesystem::is_regular_file(site / "index.html", error)) {
        return site.lexically_normal().string();
    }
#endif
    return std::nullopt;
}

// "7,42", or "none".
std::string seedList(const std::vector<uint32_t>& seeds) {
    std::string list;
    for (uint32_t seed : seeds) list += (list.empty() ? "" : ",") + std::to_string(seed);
    return list.empty() ? "none" : list;
}

// A run's id as a moderator types it; 0 for what is not one.
int64_t idOf(const std::string& word) {
    // stoll accepts leading digits and ignores the rest, so the length is compared: "12x" uses 2
    // of 3 characters and gives 0. Words without digits and numbers out of range throw, which
    // gives 0 too.
    try {
        size_t used = 0;
        const int64_t id = std::stoll(word, &used);
        return used == word.size() ? id : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace

std::string BoardCommands::version() { return MOSSFALCON_VERSION; }
std::string BoardCommands::gameVersion() { return "mossfalcon " MOSSFALCON_VERSION; }

// Proves the stored runs again one at a time with the given function, so the caller chooses
// between the worker pool and this process. A run holds only if it is accepted with the same ms
// and the same frame count as stored. The messages go to log for the operator and to BoardLog as
// structured lines.
BoardCommands::ReverifyCount BoardCommands::reverify(
    Store& store, const std::function<ProofResult(const std::string&)>& prove, std::ostream& log) {
    ReverifyCount count;
    const std::string version = gameVersion();
    for (const auto& [run, file] : store.allRuns(std::nullopt, true)) {
        if (run.offBoard == REMOVED) continue;
        const ProofResult result = prove(file);
        std::string reason;
        // An empty reason means the run still holds. A refusal gives its own words; a proof with
        // another time or frame count gets words naming what is reached now.
        if (const auto* refusal = std::get_if<RunRefusal>(&result)) {
            reason = refusal->error;
        } else if (const auto& proven = std::get<ProvenRun>(result);
                   proven.ms != run.ms || proven.frames != run.frames) {
            reason = "the game now reaches " + proven.time + " at frame " +
                     std::to_string(proven.frames);
        }
        const bool wasOff = !run.offBoard.empty();
        if (reason.empty()) {
            ++(wasOff ? count.putBack : count.kept);
            // Written for runs that were kept as well, so that the store is given the version that
            // last confirmed them.
            store.setOffBoard(run.id, "", version);
            if (wasOff) {
                log << "back on the board: " << describe(run) << "\n";
                BoardLog::write(logLine("put_back", run));
            }
        } else {
            // A run that was off already gets the new reason and version, but is neither counted
            // nor logged, since it did not move.
            if (!wasOff) ++count.takenOff;
            store.setOffBoard(run.id, NO_LONGER + reason, version);
            if (!wasOff) {
                log << "taken off the board: " << describe(run) << ": " << reason << "\n";
                BoardLog::write(logLine("taken_off", run).add("reason", reason));
            }
        }
    }
    // Set only after the last run. If a proof or the store throws midway, the old version stays
    // and the next serve starts the reverify again.
    store.setSetting(VERSION_SETTING, version);
    log << "reverified with " << version << ": " << count.kept << " kept, " << count.takenOff
        << " taken off, " << count.putBack << " put back\n";
    BoardLog::write(BoardLog::Line("reverified")
                        .add("version", version)
                        .add("kept", count.kept)
                        .add("taken_off", count.takenOff)
                        .add("put_back", count.putBack));
    return count;
}

// Runs in a fixed order: hold the log, open the store, block the signals, start the workers,
// reverify if needed, and only then bind. No client is therefore answered from runs that this
// version has not yet checked. Blocks until the server ends, then returns 0.
int BoardCommands::serve(const BoardOptions& options) {
    // Lines from before the board listens (migrations, the reverify) come
    // after the line that says where it listens.
    BoardLog::hold();
    std::unique_ptr<Store> store = openStore(options.database);
    // SIGTERM and SIGINT are taken by one thread that stops the server; every
    // other thread, made after this, has them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the client has closed then fails with an error instead of ending the
    // process.
    signal(SIGPIPE, SIG_IGN);

    // The same pool proves the stored runs during a reverify and is then handed to the server.
    VerifierPool pool(options.serve.workers, options.serve.queue, gameVersion());
    if (store->setting(VERSION_SETTING) != gameVersion()) {
        reverify(
            *store, [&](const std::string& file) { return pool.prove(file); }, std::cerr);
    }
    ServeSettings settings = options.serve;
    // A site given in the options wins; the installed one is only a fallback, and there may be
    // none.
    if (!settings.site) settings.site = installedSite();
    BoardMetrics metrics;
    BoardServer server(*store, pool, settings, metrics);
    const int port = server.bind();
    // Declared after metrics and server, which its callback refers to, so it is destroyed before
    // them.
    std::optional<MetricsServer> metricsServer;
    std::string metricsUrl = "off";
    if (settings.metricsPort) {
        // The address is built from the port start() returns, not from the one asked for.
        metricsServer.emplace(settings.metricsHost, *settings.metricsPort,
                              [&] { return metrics.exposition(server.gauges()); });
        metricsUrl = url(settings.metricsHost, metricsServer->start()) + "metrics";
    }
    // endl flushes, so a program waiting on this line through a pipe sees it at once.
    std::cout << "listening on " << url(settings.host, port) << std::endl;
    BoardLog::start(std::cout);
    BoardLog::write(BoardLog::Line("start")
                        .add("version", version())
                        .add("listen", url(settings.host, port))
                        .add("metrics", metricsUrl)
                        .add("database", withoutPassword(options.database))
                        .add("site", settings.site.value_or("none"))
                        .add("rate", settings.submissionsPerMinute)
                        .add("workers", settings.workers)
                        .add("queue", static_cast<int64_t>(settings.queue))
                        .add("threads", settings.threads)
                        .add("seed_boards", seedList(settings.seedBoards))
                        .add("review_top", settings.reviewTop));

    // sigwait takes the blocked signal in an ordinary thread, so stop() is free of the narrow
    // limits on what a signal handler may call.
    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.stop();
    });
    server.run();
    // Ended other than by a signal: let the stopper go.
    pthread_kill(stopper.native_handle(), SIGTERM);
    // The stopper uses stopSignals and server, both locals here, so it must end before this
    // function returns.
    stopper.join();
    BoardLog::write(BoardLog::Line("stop"));
    return 0;
}

// Does one command and returns 0 for done or 1 for refused, with refusals on stderr. It indexes
// options.words without looking at the size, so the caller must have made sure that the command
// has its words. Whatever is not matched earlier is taken as a rename.
int BoardCommands::moderate(const BoardOptions& options) {
    const std::string& command = options.command;
    if (command == "backup") {
        // Not through a Store: a backup never migrates nor creates a database.
        BoardBackup::copy(options.database, options.words[0]);
        std::cout << "copied " << options.database << " into " << options.words[0] << "\n";
        return 0;
    }
    std::unique_ptr<Store> store = openStore(options.database);
    if (command == "reverify") {
        // Proves each run directly in this process, with no worker pool.
        reverify(
            *store, [](const std::string& file) { return RunProof::of(file, gameVersion()); },
            std::cout);
        return 0;
    }
    // Both walk the same runs, optionally for one name; pending merely skips those with another
    // review state.
    if (command == "list" || command == "pending") {
        std::optional<std::string> name;
        if (!options.words.empty()) name = options.words[0];
        for (const auto& [run, file] : store->allRuns(name, false)) {
            if (command == "pending" && run.review != StoredRun::PENDING) continue;
            std::cout << describe(run) << "\t" << standing(run) << "\n";
        }
        return 0;
    }
    // A rename passes here too. Its first word is a player's name, and the id made from it goes
    // unused.
    const int64_t id = idOf(options.words[0]);
    if (command == "remove") {
        // An unreadable id is 0 and stops here, before the store is asked, with the same message
        // as an unknown one.
        if (id <= 0 || !store->setOffBoard(id, REMOVED, gameVersion())) {
            std::cerr << "mossfalcon-board: no run with id " << options.words[0] << "\n";
            return 1;
        }
        std::cout << "removed run " << id << " from the board\n";
        return 0;
    }
    if (command == "approve" || command == "reject") {
        const bool approve = command == "approve";
        // An id that is not positive becomes NoSuchRun without a call to the store, so both cases
        // share one message.
        switch (id > 0 ? store->review(id, approve, options.why) : ReviewStatus::NoSuchRun) {
            case ReviewStatus::Done:
                std::cout << (approve ? "approved run " : "rejected run ") << id << "\n";
                return 0;
            case ReviewStatus::NoSuchRun:
                std::cerr << "mossfalcon-board: no run with id " << options.words[0] << "\n";
                return 1;
            case ReviewStatus::NotPending:
                std::cerr << "mossfalcon-board: run " << id << " is not waiting for review\n";
                return 1;
            case ReviewStatus::AlreadyRejected:
                std::cerr << "mossfalcon-board: run " << id << " was rejected already\n";
                return 1;
        }
    }
    // rename
    const PlayerName::Checked newName = PlayerName::check(options.words[1]);
    if (!newName.ok()) {
        std::cerr << "mossfalcon-board: " << newName.refusal << "\n";
        return 1;
    }
    // The old name is passed as typed, the new one in the form the check returned.
    switch (store->rename(options.words[0], newName.name)) {
        case RenameStatus::Renamed:
            std::cout << "renamed " << options.words[0] << " to " << newName.name << "\n";
            return 0;
        case RenameStatus::NoSuchName:
            std::cerr << "mossfalcon-board: no name " << options.words[0] << "\n";
            return 1;
        case RenameStatus::NameTaken:
            std::cerr << "mossfalcon-board: the name " << newName.name << " is taken\n";
            return 1;
    }
    // Reached only if the store returns a status that the switch does not list; it counts as a
    // failure.
    return 1;
}
