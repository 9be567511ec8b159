#include "server/board_render.h"

#include "framework/wire_format.h"

namespace scores {
namespace {

constexpr int kPlaces = wire::kReplyPlaces;
const char *const kTypeNames[kGameTypes] = {"Easy", "Normal", "Hard"};

std::string TrimRight(const std::string &s) {
    size_t end = s.size();
    while (end > 0 && s[end - 1] == ' ') --end;
    return s.substr(0, end);
}

}  // namespace

std::string ReplyName(const std::string &name) {
    std::string out = name.substr(0, std::min(name.size(), kNameLength));
    for (char &c : out) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u > 126) c = ' ';
        if (c == wire::kSeparator) c = ' ';
    }
    return out;
}

std::string BuildReply(const Tables &tables) {
    std::string out(wire::kReplyTag);
    out.reserve(600);
    for (int t = 0; t < kGameTypes; ++t) {
        const auto &rows = tables[static_cast<size_t>(t)];
        out += wire::kSeparator;
        out += std::to_string(t + 1);
        for (int k = 0; k < kPlaces; ++k) {
            const bool has = static_cast<size_t>(k) < rows.size();
            out += wire::kSeparator;
            if (has) out += ReplyName(rows[static_cast<size_t>(k)].name);
            out += wire::kSeparator;
            out += has ? std::to_string(rows[static_cast<size_t>(k)].score) : "0";
            out += wire::kSeparator;
            out += has ? std::to_string(rows[static_cast<size_t>(k)].events) : "0";
            out += wire::kSeparator;
            out += std::to_string(k + 1);
        }
        out += wire::kSeparator;
        out += std::to_string(rows.size());
    }
    return out;
}

std::string HtmlEscape(const std::string &text) {
    std::string out;
    out.reserve(text.size() + 16);
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += (static_cast<unsigned char>(c) < 32 || c == 127) ? ' ' : c;
        }
    }
    return out;
}

std::string BuildPage(const Tables &tables, int rows) {
    std::string out;
    out.reserve(16384);
    out += R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Plimwick high scores</title>
<style>
:root { color-scheme: dark; }
* { box-sizing: border-box; }
body { margin: 0; font-family: system-ui, sans-serif; background: #141028; color: #f3eefc; }
header { padding: 1.25rem 1rem 0.5rem; text-align: center; }
h1 { margin: 0; font-size: 2rem; letter-spacing: 0.08em; color: #ffd75e; }
header p { margin: 0.25rem 0 0; color: #b9b0d6; }
main { display: grid; grid-template-columns: repeat(auto-fit, minmax(17rem, 1fr)); gap: 1rem;
       padding: 1rem; max-width: 64rem; margin: 0 auto; }
section { background: #221c40; border-radius: 0.75rem; padding: 0.75rem 1rem 1rem; }
h2 { margin: 0 0 0.5rem; font-size: 1.25rem; }
.easy h2 { color: #7ee081; } .normal h2 { color: #ffd75e; } .hard h2 { color: #ff7a6b; }
table { width: 100%; border-collapse: collapse; font-variant-numeric: tabular-nums; }
th, td { padding: 0.3rem 0.25rem; text-align: left; }
th { font-size: 0.8rem; color: #b9b0d6; font-weight: 600; border-bottom: 1px solid #3b3366; }
td.rank { width: 2.2rem; color: #b9b0d6; }
td.name { font-family: ui-monospace, monospace; white-space: pre; overflow-wrap: anywhere; }
td.score, th.score { text-align: right; }
tbody tr:nth-child(odd) { background: #2a2350; }
p.empty { color: #b9b0d6; margin: 0.5rem 0; }
</style>
</head>
<body>
<header><h1>PLIMWICK</h1><p>Online high scores</p></header>
<main>
)";
    for (int t = 0; t < kGameTypes; ++t) {
        const auto &list = tables[static_cast<size_t>(t)];
        std::string cls = kTypeNames[t];
        for (char &c : cls) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        out += "<section class=\"" + cls + "\"><h2>" + kTypeNames[t] + "</h2>\n";
        if (list.empty()) {
            out += "<p class=\"empty\">No scores yet.</p>\n";
        } else {
            out += "<table><thead><tr><th>#</th><th>Name</th><th class=\"score\">Score</th></tr></thead><tbody>\n";
            const size_t n = std::min(list.size(), static_cast<size_t>(rows));
            for (size_t i = 0; i < n; ++i) {
                out += "<tr><td class=\"rank\">" + std::to_string(i + 1) + "</td><td class=\"name\">" +
                       HtmlEscape(TrimRight(list[i].name)) + "</td><td class=\"score\">" +
                       std::to_string(list[i].score) + "</td></tr>\n";
            }
            out += "</tbody></table>\n";
        }
        out += "</section>\n";
    }
    out += "</main>\n</body>\n</html>\n";
    return out;
}

}  // namespace scores
