#include "board/board_page.h"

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

std::string BoardPageHtml::render(const BoardPage& board, bool withGame) {
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>MOSS FALCON &lt;ASCII&gt; board</title>\n"
        "<style>body{background:#000;color:#ddd;font-family:monospace;margin:1em auto;"
        "max-width:40em;padding:0 1em}table{border-collapse:collapse;width:100%}"
        "td,th{padding:.2em .6em;text-align:left}a{color:#8cf}</style>\n</head>\n<body>\n"
        "<h1>MOSS FALCON &lt;ASCII&gt; board</h1>\n";
    page += "<p>Every time here was reached by the game itself, replaying the run. ";
    page += std::to_string(board.total) + (board.total == 1 ? " player" : " players") + ".";
    if (withGame) page += " <a href=\"/play/\">Play</a>";
    page += "</p>\n<table>\n<tr><th>Rank</th><th>Name</th><th>Time</th><th>Run</th></tr>\n";
    for (const BoardEntry& entry : board.entries) {
        const std::string id = std::to_string(entry.run.id);
        page += "<tr><td>" + std::to_string(entry.rank) + "</td><td>" + escape(entry.run.name) +
                "</td><td>" + escape(entry.run.time) + "</td><td><a href=\"/api/runs/" + id +
                "\">" + id + "</a></td></tr>\n";
    }
    page += "</table>\n</body>\n</html>\n";
    return page;
}
