/*
 * Reads the command line in one pass, then checks the result as a whole. parse() takes each word
 * in turn: an option stores its value, through a helper where its range or form must be checked,
 * the first other word is the command, and the rest are that command's words. Checks that join
 * several options come after the loop, so options may stand in any order. Refusals are thrown as
 * std::invalid_argument with a text for the user. --help and --version end the pass at once and
 * skip the later checks.
 */
#include "board/board_options.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <thread>
#include <tuple>

#include "board/metrics_server.h"

namespace {

// Parses a whole decimal number from low to high, both included. from_chars takes no leading space
// or '+', and the end check refuses a rest such as the x in '12x'. Empty text, or a number too
// large for an int, fails through error. A minus sign does parse, so it is low that refuses '-1'.
int numberOption(const std::string& option, const std::string& text, int low, int high) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        throw std::invalid_argument(option + " takes a number from " + std::to_string(low) +
                                    " to " + std::to_string(high) + ", not '" + text + "'");
    }
    return value;
}

// A seed as the game takes it: 0 to 4294967295.
uint32_t seedOption(const std::string& option, const std::string& text) {
    // No range test is needed, because the 32-bit type is the range: 4294967296 comes back as an
    // error, and from_chars takes no minus sign for an unsigned type.
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        throw std::invalid_argument(option + " takes a seed from 0 to 4294967295, not '" + text +
                                    "'");
    }
    return value;
}

// HOST:PORT, with an IPv6 host in brackets: [::1]:8080.
std::pair<std::string, int> parseAddress(const std::string& option, const std::string& text) {
    // The last colon splits, since an IPv6 host has colons of its own: '[::1]:8080' gives '[::1]'
    // and '8080'. Text with no colon, or with nothing before it, as ':8080', is refused.
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) {
        throw std::invalid_argument(option + " takes HOST:PORT, not '" + text + "'");
    }
    std::string host = text.substr(0, colon);
    // Brackets come off only as a pair with something inside, leaving '::1'. The host is not
    // checked further here.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    // The option's name goes along, so a bad port reads "--listen's port takes a number from 0 to
    // 65535". An empty port, as in 'localhost:', fails there too.
    return {host, numberOption(option + "'s port", text.substr(colon + 1), 0, 65535)};
}

// Accepts a bare address, without host name, port or brackets, and returns it as written. It is
// not put into a standard form: '::1' and '0:0:0:0:0:0:0:1' both pass and stay different strings.
std::string addressOption(const std::string& option, const std::string& text) {
    in6_addr six{};
    in_addr four{};
    if (inet_pton(AF_INET, text.c_str(), &four) != 1 &&
        inet_pton(AF_INET6, text.c_str(), &six) != 1) {
        throw std::invalid_argument(option + " takes an IPv4 or IPv6 address, not '" + text + "'");
    }
    return text;
}

}  // namespace

// One literal with the defaults typed in: nothing here reads the settings, so a new option,
// command or default has to be written here as well as where it takes effect.
const char* BoardOptions::help() {
    return "usage: mossfalcon-board serve [--listen HOST:PORT] [--database DB] [--site DIR]\n"
           "                              [--rate N] [--queue N] [--workers N]\n"
           "                              [--seed-board N]... [--review-top N]\n"
           "                              [--metrics HOST:PORT [--metrics-public]]\n"
           "                              [--connections-per-address N]\n"
           "                              [--trusted-proxy ADDRESS]\n"
           "       mossfalcon-board reverify [--database DB]\n"
           "       mossfalcon-board list [NAME] [--database DB]\n"
           "       mossfalcon-board remove ID [--database DB]\n"
           "       mossfalcon-board rename OLD NEW [--database DB]\n"
           "       mossfalcon-board pending [--database DB]\n"
           "       mossfalcon-board approve ID [--database DB]\n"
           "       mossfalcon-board reject ID --why TEXT [--database DB]\n"
           "       mossfalcon-board backup FILE [--database DB]\n"
           "       mossfalcon-board submit BOARD_URL FILE --name NAME [--key-file FILE]\n"
           "       mossfalcon-board daily BOARD_URL\n"
           "       mossfalcon-board fetch BOARD_URL/api/runs/ID FILE\n"
           "       mossfalcon-board --help | --version\n"
           "\n"
           "A leaderboard of MOSS FALCON <ASCII> runs that keeps a time only when the game,\n"
           "playing the run itself, reaches it.\n"
           "\n"
           "  serve       answer HTTP: the API under /api/, a page at /, the game under /play/\n"
           "  reverify    play every kept run with this version of the game; take off the\n"
           "              board those that no longer reach their time (nothing is deleted)\n"
           "  list        the kept runs, a name's only when given, with their ids\n"
           "  remove      take the run ID off the board (it is kept, and can be listed)\n"
           "  rename      give the name OLD the new name NEW\n"
           "  pending     the runs waiting for the keepers' review (see --review-top)\n"
           "  approve     rank the pending run ID on its boards\n"
           "  reject      keep the run ID off every board, with the reason TEXT\n"
           "              shown to its player (it is kept, never deleted)\n"
           "  backup      copy a SQLite board into FILE, while it serves; the copy is a\n"
           "              board's database as it is (PostgreSQL: use pg_dump)\n"
           "  submit      send the run FILE to the board at BOARD_URL under NAME; prints\n"
           "              'Board: rank R of T with TIME' (and 'Daily DATE: rank R of T with\n"
           "              TIME' for a run on that day's board), or the board's refusal (status 1)\n"
           "  daily       print the date and seed of the challenge of the day at BOARD_URL\n"
           "  fetch       write the run ID the board at BOARD_URL keeps to FILE (whole or\n"
           "              not at all), or say why not (status 1)\n"
           "\n"
           "  --listen HOST:PORT  where to listen (127.0.0.1:8080; port 0: any free one);\n"
           "                      the first line printed is 'listening on http://HOST:PORT/'\n"
           "  --database DB       a SQLite file (mossfalcon-board.sqlite), or a PostgreSQL\n"
           "                      database as postgresql://USER@HOST:PORT/NAME\n"
           "  --site DIR          the game's browser build, served under /play/\n"
           "  --rate N            submissions a minute from one address (30; 0: no limit)\n"
           "  --queue N           runs waiting to be played before a submission is\n"
           "                      refused with 503 (16)\n"
           "  --workers N         processes playing runs at once (the number of cores)\n"
           "  --seed-board N      a board of its own for the seed N, beside today's\n"
           "                      challenge, open (any seed) and assisted; repeatable\n"
           "  --review-top N      a run played by hand that would enter the first N\n"
           "                      places of a board waits for a keeper's approve (0: off)\n"
           "  --why TEXT          reject's reason\n"
           "  --metrics HOST:PORT answer GET /metrics there, in Prometheus's text format\n"
           "                      (off; a loopback address only, unless --metrics-public)\n"
           "  --metrics-public    let --metrics listen on an address other than loopback\n"
           "  --connections-per-address N\n"
           "                      connections one address may hold open at once; past\n"
           "                      them a new one is answered 429 and closed (16; 0: no cap)\n"
           "  --trusted-proxy ADDRESS\n"
           "                      the reverse proxy in front of the board: on its\n"
           "                      connections the client is the last address in\n"
           "                      X-Forwarded-For, and they are not capped\n"
           "  --name NAME         the name a submitted run goes under\n"
           "  --key-file FILE     the name's key, sent when FILE exists, and kept there\n"
           "                      (readable by its owner only) when the board gives one\n"
           "\n"
           "serve logs each decision on standard output, one key=value line each.\n"
           "SIGTERM finishes the requests in flight, then ends the board with status 0.\n";
}

// Throws at the first thing it cannot accept. An option given twice keeps its last value, except
// --seed-board, which gathers them. Options are not tied to commands: 'list --rate 5' parses, and
// the rate is simply stored.
BoardOptions BoardOptions::parse(int argc, char** argv) {
    BoardOptions options;
    // hardware_concurrency() may return 0 when it cannot tell, hence at least 1. The default stops
    // at 8, so 32 cores give 8, while --workers can ask for up to 64. Set before the loop so that
    // the option overrides it.
    options.serve.workers = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // An option that needs a value but ends the line matches no branch of its own and falls to
        // the error for unknown options. Otherwise the next word is taken as the value whatever it
        // looks like, even with a leading '-'.
        const bool hasValue = i + 1 < argc;
        if (word == "--help" || word == "-h") {
            options.command = "help";
            return options;
        } else if (word == "--version") {
            options.command = "version";
            return options;
        } else if (word == "--listen" && hasValue) {
            // ++i steps over the value, so that the loop does not read it again as a command or
            // word.
            std::tie(options.serve.host, options.serve.port) = parseAddress(word, argv[++i]);
        } else if (word == "--metrics" && hasValue) {
            int port = 0;
            std::tie(options.serve.metricsHost, port) = parseAddress(word, argv[++i]);
            options.serve.metricsPort = port;
        } else if (word == "--metrics-public") {
            options.serve.metricsPublic = true;
        } else if (word == "--database" && hasValue) {
            options.database = argv[++i];
        } else if (word == "--site" && hasValue) {
            options.serve.site = argv[++i];
        } else if (word == "--rate" && hasValue) {
            options.serve.submissionsPerMinute = numberOption(word, argv[++i], 0, 1000000);
        } else if (word == "--queue" && hasValue) {
            options.serve.queue = static_cast<size_t>(numberOption(word, argv[++i], 1, 4096));
        } else if (word == "--workers" && hasValue) {
            options.serve.workers = numberOption(word, argv[++i], 1, 64);
        } else if (word == "--seed-board" && hasValue) {
            const uint32_t seed = seedOption(word, argv[++i]);
            auto& seeds = options.serve.seedBoards;
            // A seed given twice is kept once, in the order first given: 7, 3, 7 leaves 7, 3.
            if (std::find(seeds.begin(), seeds.end(), seed) == seeds.end()) seeds.push_back(seed);
        } else if (word == "--review-top" && hasValue) {
            options.serve.reviewTop = numberOption(word, argv[++i], 0, 1000000);
        } else if (word == "--why" && hasValue) {
            options.why = argv[++i];
        } else if (word == "--connections-per-address" && hasValue) {
            options.serve.connectionsPerAddress = numberOption(word, argv[++i], 0, 100000);
        } else if (word == "--trusted-proxy" && hasValue) {
            options.serve.trustedProxy = addressOption(word, argv[++i]);
        } else if (word == "--name" && hasValue) {
            options.name = argv[++i];
        } else if (word == "--key-file" && hasValue) {
            options.keyFile = argv[++i];
        } else if (word.size() > 1 && word[0] == '-') {
            // Reached only when no branch above took the word, so a new option's branch has to
            // stand before this one. A lone '-' is not caught and passes as an ordinary word.
            throw std::invalid_argument("unknown option or missing value: " + word);
        } else if (options.command.empty()) {
            // The first plain word is the command: 'rename A B' gives the command rename and the
            // words A and B.
            options.command = word;
        } else {
            options.words.push_back(word);
        }
    }
    const std::string& command = options.command;
    const size_t count = options.words.size();
    // Each command with the number of words it takes; list's one word is optional. A command
    // missing from this table is refused, as is 'help' without its dashes.
    const bool fits = (command == "serve" && count == 0) || (command == "reverify" && count == 0) ||
                      (command == "list" && count <= 1) || (command == "remove" && count == 1) ||
                      (command == "rename" && count == 2) || (command == "submit" && count == 2) ||
                      (command == "pending" && count == 0) ||
                      (command == "approve" && count == 1) || (command == "reject" && count == 1) ||
                      (command == "daily" && count == 1) || (command == "backup" && count == 1) ||
                      (command == "fetch" && count == 2);
    if (!fits) {
        throw std::invalid_argument(command.empty() ? "no command given"
                                                    : "wrong command or words: " + command);
    }
    // An empty text after --why counts as none given.
    if (command == "reject" && options.why.empty()) {
        throw std::invalid_argument("reject needs --why TEXT: the player is shown why");
    }
    const ServeSettings& serve = options.serve;
    // Checked after the loop, so that --metrics-public may stand before or after --metrics. It
    // applies whatever the command is, not only to serve.
    if (serve.metricsPort && !serve.metricsPublic && !MetricsServer::loopback(serve.metricsHost)) {
        throw std::invalid_argument("--metrics " + serve.metricsHost +
                                    " is not a loopback address: the metrics would be open to "
                                    "anyone who reaches it; add --metrics-public if they should");
    }
    if (command == "submit" && options.name.empty()) {
        throw std::invalid_argument("submit needs --name NAME");
    }
    // Enough threads for every run that may wait, every worker's, one
    // address's whole share of connections (slow ones, at worst) and a few
    // readers of the board besides.
    options.serve.threads = static_cast<int>(options.serve.queue) + options.serve.workers +
                            options.serve.connectionsPerAddress + 16;
    // For example, --queue 16, --workers 4 and --connections-per-address 16 make 16 + 4 + 16 + 16
    // = 52 threads. The sum is taken last because an option may change each of the three.
    return options;
}
