/*
 * Builds the board's HTML as strings from the runs and ranks the caller hands in; it reads no
 * store and keeps nothing between calls. The two part builders, one for a ranking and one for a
 * name, write the live section, and the two page builders wrap the same part in the shared frame,
 * so a refreshed part matches a full load. Names and stored times go through escape on their way
 * into the markup, and values in board and name addresses go through queryValue. Helpers that
 * return finished markup must not have their result escaped again.
 */
#include "board/board_page.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>
#include <utility>

#include "game/play_time.h"

namespace {

// The frame around a page's content. The arguments go into the markup as they stand, so a caller
// must escape its own text first, as namePage does with the name in the title. The tabs sit in the
// header, outside the live element, which is why the part builders do not return them.
std::string page(const std::string& title, const std::string& intro, const std::string& live,
                 const std::string& tabs = "") {
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<title>" +
           title +
           "</title>\n"
           "<link rel=\"icon\" href=\"data:,\">\n"
           "<link rel=\"stylesheet\" href=\"" +
           std::string(BoardPageHtml::STYLE_PATH) + "\">\n<script src=\"" +
           BoardPageHtml::SCRIPT_PATH +
           "\" defer></script>\n</head>\n<body>\n<header>\n"
           "<h1>MOSS FALCON &lt;ASCII&gt;</h1>\n<p>" +
           intro + "</p>\n" + tabs + "</header>\n<main id=\"live\">\n" + live +
           "</main>\n</body>\n</html>\n";
}

std::string intro(BoardPageHtml::Links links) {
    std::string text =
        "The board: every time here was reached by the game itself, replaying the run.";
    // The board serves /play/ only when it has the game's site, so without one the link is left
    // out.
    if (links.game) text += " <a href=\"/play/\">Play</a>";
    return text;
}

// "2026-12-16<span class="hour"> 07:41 UTC</span>" in a <time>: phones show
// the date only.
std::string when(int64_t ms) {
    // Milliseconds are dropped: 90061000 becomes 90061 s, a day, an hour, a minute and a second
    // after the epoch, and its hour reads 01:01.
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    // gmtime_r fills this call's own tm. The one that gmtime shares could be overwritten by
    // another request's thread before it is read.
    gmtime_r(&seconds, &utc);
    char date[16], hour[16], stamp[32];
    std::strftime(date, sizeof date, "%Y-%m-%d", &utc);
    std::strftime(hour, sizeof hour, "%H:%M", &utc);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return "<time datetime=\"" + std::string(stamp) + "\">" + date + "<span class=\"hour\"> " +
           hour + " UTC</span></time>";
}

// A run's splits, kept as mossfalcon-verify --splits --json gives them:
// each split's name and play frames; nothing for a run kept without them.
std::vector<std::pair<std::string, int>> splitsOf(const StoredRun& run) {
    std::vector<std::pair<std::string, int>> splits;
    // The false argument turns a parse error into a discarded value instead of an exception. That
    // value is not an array, so a run whose splits are missing or unreadable gives an empty list
    // and its row is still shown.
    const nlohmann::json list = nlohmann::json::parse(run.splits, nullptr, false);
    if (!list.is_array()) return splits;
    for (const nlohmann::json& split : list) {
        // An entry without a name or a whole-number playTime is passed over and the others are
        // kept.
        if (split.is_object() && split.value("split", "") != "" && split.contains("playTime") &&
            split["playTime"].is_number_integer()) {
            splits.emplace_back(split["split"].get<std::string>(), split["playTime"].get<int>());
        }
    }
    return splits;
}

// "00:06:233", as the game's timer reads play frames.
std::string clock(int frames) { return PlayTime::of(frames).text().data(); }

// The splits, a tap (or a click) away: a details element needs no script.
std::string splitsShown(const StoredRun& run) {
    const auto splits = splitsOf(run);
    // Without splits there is no empty details box; the cell then ends with the Download link.
    if (splits.empty()) return "";
    std::string shown = "<details class=\"splits\"><summary>Splits</summary><ol>";
    for (const auto& [name, frames] : splits) {
        shown += "<li>" + BoardPageHtml::escape(name) + " " + clock(frames) + "</li>";
    }
    return shown + "</ol></details>";
}

// Watch (the game page playing the run), Race (the game page racing it),
// Download (its file, named as the game page names a clear's run) and its
// splits.
std::string actions(const StoredRun& run, BoardPageHtml::Links links) {
    const std::string id = std::to_string(run.id);
    std::string file = "mossfalcon-game-clear-" + run.time + ".txt";
    // The colons of the time become hyphens, since Windows allows no colon in a file name:
    // 00:06:233 gives mossfalcon-game-clear-00-06-233.txt.
    for (char& c : file) {
        if (c == ':') c = '-';
    }
    std::string cell = "<td class=\"actions\">";
    // Watch and Race open the game page and need its site. Download comes from the board's own
    // API, so it is there either way.
    if (links.game) {
        cell += "<a href=\"/play/?input=/api/runs/" + id + "\">Watch</a>";
        cell += "<a href=\"/play/?race=" + id + "\">Race</a>";
    }
    cell += "<a href=\"/api/runs/" + id + "\" download=\"" + BoardPageHtml::escape(file) +
            "\">Download</a>" + splitsShown(run) + "</td>";
    return cell;
}

// The best time of each part of the stage (from one split to the next)
// across a name's runs, and their sum: the best that name could reach by
// joining its best parts.
std::string bestParts(const std::vector<StoredRun>& runs) {
    // A list rather than a map keeps the parts in the order the runs first bring them, which
    // becomes the order of the table's rows.
    std::vector<std::pair<std::string, int>> best;  // each part, by its closing split
    for (const StoredRun& run : runs) {
        // A run with a review mark, such as one held or refused, adds nothing here, though
        // namePart still lists it.
        if (!run.review.empty()) continue;
        int before = 0;
        for (const auto& split : splitsOf(run)) {
            // A split holds the time since the start, so a part is its difference from the split
            // before. Two runs with the same splits at 600 and 1500, and at 700 and 1400, give the
            // parts 600, 900 and 700, 700. The best are 600 and 700, and their sum, 1300, is below
            // both runs.
            const int part = split.second - before;
            before = split.second;
            auto kept = std::find_if(best.begin(), best.end(),
                                     [&](const auto& known) { return known.first == split.first; });
            if (kept == best.end()) {
                best.emplace_back(split.first, part);
            } else if (part < kept->second) {
                kept->second = part;
            }
        }
    }
    // namePart appends this result without looking at it, so a name with no usable splits must
    // give no heading and no table.
    if (best.empty()) return "";
    std::string table =
        "<h2>Best parts</h2>\n<table class=\"parts\">\n<thead><tr><th>Part up to</th>"
        "<th>Best</th></tr></thead>\n<tbody>\n";
    int sum = 0;
    for (const auto& [name, ms] : best) {
        // The sum is taken on the numbers and turned into text once, so any rounding in the rows
        // shown does not add up in it.
        sum += ms;
        table += "<tr><td>" + BoardPageHtml::escape(name) + "</td><td class=\"time\">" + clock(ms) +
                 "</td></tr>\n";
    }
    return table + "<tr><td>Sum of the best parts</td><td class=\"time\">" + clock(sum) +
           "</td></tr>\n</tbody>\n</table>\n";
}

// The address of a board's page: open's is the board's own (/), and
// today's is the daily one without a date.
std::string boardAddress(const Category& category, const std::string& today) {
    if (category.kind == Category::Kind::Open) return "/";
    std::string address = "/?category=" + BoardPageHtml::queryValue(category.name());
    // Today's board leaves the date out, so a link to it still means today after midnight. A past
    // day has to carry its date, because BoardQuery takes a missing one as today.
    if (category.kind == Category::Kind::Daily && category.date != today) {
        address += "&amp;date=" + BoardPageHtml::queryValue(category.date);
    }
    return address;
}

std::string pageAddress(const Category& category, const std::string& today, int number) {
    const std::string board = boardAddress(category, today);
    // Open's address has no query yet, so the page number starts one, as in /?page=2. The other
    // boards already carry a category, so there it is joined on with an ampersand, written as an
    // entity because the address goes straight into an href.
    return board + (board == "/" ? "?" : "&amp;") + "page=" + std::to_string(number);
}

// The label goes by kind and seed, not by date: a daily category reads Today even for a past day.
// namePart writes the date itself for that reason.
std::string tabName(const Category& category) {
    switch (category.kind) {
        case Category::Kind::Daily:
            return "Today";
        case Category::Kind::Seed:
            return "Seed " + std::to_string(category.seed);
        case Category::Kind::Open:
            return "Open";
        case Category::Kind::Assisted:
            return "Assisted";
    }
    return "Open";
}

std::string tabsOf(const BoardPageHtml::Ranking& ranking) {
    std::string nav = "<nav class=\"tabs\">";
    for (const Category& tab : ranking.tabs) {
        // The date is left out of the comparison, so a past day's board still marks the daily tab.
        // The seed is compared to keep one seed's board from marking another seed's tab.
        const bool current = tab.kind == ranking.category.kind && tab.seed == ranking.category.seed;
        nav += "<a href=\"" + boardAddress(tab, ranking.today) + "\"" +
               (current ? " aria-current=\"page\"" : "") + ">" + tabName(tab) + "</a>";
    }
    return nav + "</nav>\n";
}

// What a time on this board proves, and whose luck counts.
std::string about(const BoardPageHtml::Ranking& ranking, BoardPageHtml::Links links) {
    const Category& category = ranking.category;
    switch (category.kind) {
        case Category::Kind::Daily: {
            // A past day has no time left and nothing to play, so its text stops here, without the
            // countdown, the play link or the list of days.
            if (category.date != ranking.today) {
                return "<p class=\"about\">The challenge of " + category.date +
                       ": everyone on one seed, runs that came that day.</p>\n";
            }
            // Whole minutes, rounded down: 5430000 ms is 90 minutes, shown as 1 h 30 min, and the
            // day's last 59 seconds read 0 h 0 min.
            const int64_t minutes = ranking.msLeft / 60000;
            std::string text = "<p class=\"about\">Today's challenge, " + ranking.today +
                               ": everyone on seed " + std::to_string(ranking.todaySeed) + ", " +
                               std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) +
                               " min left.";
            if (links.game) {
                text += " <a class=\"play\" href=\"/play/?daily\">Play today's challenge</a>";
            }
            text += "</p>\n";
            std::string days;
            for (const std::string& day : ranking.days) {
                // Today can be among the days that have entries, but this is already its page.
                if (day == ranking.today) continue;
                days += " <a href=\"" +
                        boardAddress({Category::Kind::Daily, 0, day}, ranking.today) + "\">" + day +
                        "</a>";
            }
            if (!days.empty()) text += "<p class=\"days\">Past days:" + days + "</p>\n";
            return text;
        }
        case Category::Kind::Seed:
            return "<p class=\"about\">Everyone on seed " + std::to_string(category.seed) +
                   ".</p>\n";
        case Category::Kind::Open:
            return "<p class=\"about\">Any seed: the seed's luck counts here.</p>\n";
        case Category::Kind::Assisted:
            return "<p class=\"about\">Runs made with a tool, such as the clear finder: ranked "
                   "only here.</p>\n";
    }
    return "";
}

// The name is needed in two forms. A&B becomes A%26B in the address, where a bare ampersand would
// start another parameter, while the visible text gets HTML escaping.
std::string nameLink(const std::string& name) {
    return "<a href=\"/?name=" + BoardPageHtml::queryValue(name) + "\">" +
           BoardPageHtml::escape(name) + "</a>";
}

}  // namespace

std::string BoardPageHtml::rankingPart(const BoardPage& board, const Ranking& ranking,
                                       Links links) {
    std::string part = about(ranking, links);
    // total counts the whole board and entries holds just the page asked for, so an empty board
    // and a page past the end get different words.
    if (board.total == 0) return part + "<p class=\"empty\">No times yet: be the first.</p>\n";
    part += "<p>" + std::to_string(board.total) + (board.total == 1 ? " player" : " players") +
            ", fastest first.</p>\n";
    if (board.entries.empty()) {
        part += "<p class=\"empty\">No names on this page.</p>\n";
    } else {
        part +=
            "<table>\n<thead><tr><th class=\"rank\">Rank</th><th>Name</th><th>Time</th>"
            "<th>When</th><th>Run</th></tr></thead>\n<tbody>\n";
        for (const BoardEntry& entry : board.entries) {
            part += "<tr><td class=\"rank\">" + std::to_string(entry.rank) +
                    "</td><td class=\"name\">" + nameLink(entry.run.name) +
                    "</td><td class=\"time\">" + escape(entry.run.time) +
                    "</td><td class=\"when\">" + when(entry.run.submitted) + "</td>" +
                    actions(entry.run, links) + "</tr>\n";
        }
        part += "</tbody>\n</table>\n";
    }
    const int number = ranking.number;
    // This goes by the page number alone, so a page past the end still offers a way back.
    const bool earlier = number > 1;
    // With 100 players page 2 is the last, as 2 * 50 is not below 100; with 101 it links on to
    // page 3. The product is taken in 64 bits, so a large page number does not overflow an int.
    const bool later = static_cast<int64_t>(number) * ENTRIES_PER_PAGE < board.total;
    if (earlier || later) {
        // Both spans are written even when one has no link, so Slower stays in the second.
        part += "<nav class=\"pages\"><span>";
        if (earlier) {
            part += "<a href=\"" + pageAddress(ranking.category, ranking.today, number - 1) +
                    "\">Faster</a>";
        }
        part += "</span><span>";
        if (later) {
            part += "<a href=\"" + pageAddress(ranking.category, ranking.today, number + 1) +
                    "\">Slower</a>";
        }
        part += "</span></nav>\n";
    }
    return part;
}

std::string BoardPageHtml::rankingPage(const BoardPage& board, const Ranking& ranking,
                                       Links links) {
    return page("MOSS FALCON &lt;ASCII&gt; board", intro(links), rankingPart(board, ranking, links),
                tabsOf(ranking));
}

std::string BoardPageHtml::namePart(const std::string& name, const std::vector<StoredRun>& runs,
                                    Links links) {
    std::string part = "<h2 class=\"name\">" + escape(name) + "</h2>\n";
    // The heading is kept, so the reader sees which name was looked up.
    if (runs.empty())
        return part + "<p class=\"empty\">No runs on the board under this name.</p>\n";
    part +=
        "<table>\n<thead><tr><th>Time</th><th>When</th><th>Boards</th><th>Run</th></tr>"
        "</thead>\n<tbody>\n";
    for (const StoredRun& run : runs) {
        // Only its owner's page shows a run the keepers hold or refused.
        std::string boards;
        if (run.review == StoredRun::PENDING) {
            boards = "<span class=\"review\">waiting for the keepers' review</span>";
        } else if (run.review == StoredRun::REJECTED) {
            boards = "<span class=\"review\">rejected: " + escape(run.reviewReason) + "</span>";
        } else {
            for (const Category& category : run.categories()) {
                const auto& seeds = links.seedBoards;
                // A run can belong to a seed that has no board here. Such a category is left out,
                // as the tabs offer no board for it either.
                if (category.kind == Category::Kind::Seed &&
                    std::find(seeds.begin(), seeds.end(), category.seed) == seeds.end()) {
                    continue;
                }
                if (!boards.empty()) boards += ", ";
                boards += category.kind == Category::Kind::Daily ? "Daily " + category.date
                                                                 : tabName(category);
            }
        }
        part += "<tr><td class=\"time\">" + escape(run.time) + "</td><td class=\"when\">" +
                when(run.submitted) + "</td><td class=\"boards\">" + boards + "</td>" +
                actions(run, links) + "</tr>\n";
    }
    // bestParts gets the whole list and leaves out the runs with a review mark itself.
    return part + "</tbody>\n</table>\n" + bestParts(runs);
}

std::string BoardPageHtml::namePage(const std::string& name, const std::vector<StoredRun>& runs,
                                    Links links) {
    return page(escape(name) + " on the MOSS FALCON &lt;ASCII&gt; board",
                "<a href=\"/\">The board</a>" +
                    std::string(links.game ? " <a href=\"/play/\">Play</a>" : ""),
                namePart(name, runs, links));
}

// Takes plain text and escapes it here, so callers pass their message unescaped.
std::string BoardPageHtml::messagePage(const std::string& message) {
    return page("MOSS FALCON &lt;ASCII&gt; board", "<a href=\"/\">The board</a>",
                "<p class=\"empty\">" + escape(message) + "</p>\n");
}

// Goes through the text one character at a time, so the ampersand of an entity just added is not
// escaped again. A second call on the result would do that, so text must pass through once. Both
// quotes are covered because results also go inside attribute values, such as the download name.
// Bytes of multi-byte UTF-8 characters match none of the cases and are copied as they are.
std::string BoardPageHtml::escape(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::string BoardPageHtml::queryValue(std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string value;
    for (const char c : text) {
        // A plain char may be signed, and a byte from 128 up would then give a negative index into
        // HEX.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
            byte == '~') {
            value += c;
        } else {
            // The high four bits come first, then the low four: a space is byte 20 in hex and
            // becomes %20, and a two-byte character such as é becomes %C3%A9.
            value += '%';
            value += HEX[byte >> 4];
            value += HEX[byte & 15];
        }
    }
    return value;
}
