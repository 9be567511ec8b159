/*
 * Turns the tables of best scores into the texts the server sends: the game client's reply, the
 * HTML page, and the pieces of JSON the API builds. Each player-given name passes through the
 * escaper fitted to its output: ReplyName for the reply, HtmlEscape for the page, JsonString for
 * JSON. The page carries a mark that PageWithNotice can later replace with a notice. EntityTag
 * hashes a finished body so that a client already holding it can get 304, and IsoTime turns
 * millisecond wall-clock times into UTC text.
 */
#include "server/board_render.h"

#include <cstdio>
#include <ctime>

#include "framework/wire_format.h"

namespace scores {
namespace {

// Each type in the reply always has this many places; missing rows are filled with an empty name
// and zeros.
constexpr int kPlaces = wire::kReplyPlaces;
// Indexed by game type minus one, the same order as the tables.
const char *const kTypeNames[kGameTypes] = {"Easy", "Normal", "Hard"};

// Only trailing spaces are removed; tabs and other whitespace stay.
std::string TrimRight(const std::string &s) {
    size_t end = s.size();
    while (end > 0 && s[end - 1] == ' ') --end;
    return s.substr(0, end);
}

// A verified score links its replay, and the browser game that plays it.
std::string VerifiedMark(std::int64_t replay) {
    // A replay ID of zero or less means the score is not verified, so there is no mark.
    if (replay <= 0) return "";
    const std::string id = std::to_string(replay);
    return " <a class=\"verified\" href=\"/replays/" + id + "\" title=\"verified: its replay\">&#10003;</a>"
           " <a class=\"watch\" href=\"/play/?replay=" + id + "\" title=\"watch this game\">watch</a>";
}

}  // namespace

// Cuts the name to kNameLength bytes, then turns any byte outside printable ASCII, and the
// separator itself, into a space. A name therefore can never add or split a field of the reply,
// and the cut keeps its length.
std::string ReplyName(const std::string &name) {
    std::string out = name.substr(0, std::min(name.size(), kNameLength));
    for (char &c : out) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u > 126) c = ' ';
        if (c == wire::kSeparator) c = ' ';
    }
    return out;
}

// Per type: separator, type number, then kPlaces groups of name, score, events and place, then the
// row count. For example, type 2 with one row gives that row's fields with place 1, then an empty
// name, 0, 0 and the place number for each later place.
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
        // This is the number of rows read, which may be more than kPlaces.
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
            // Control bytes and DEL become spaces; bytes from 128 up pass unchanged, so UTF-8
            // names survive.
            default: out += (static_cast<unsigned char>(c) < 32 || c == 127) ? ' ' : c;
        }
    }
    return out;
}

std::string BuildPage(const Tables &tables, int rows) {
    std::string out;
    out.reserve(16384);
    // The <!--notice--> mark in this text is where PageWithNotice later inserts a notice.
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
a.watch { font-size: 0.8rem; color: #9fe0a8; }
tbody tr:nth-child(odd) { background: #2a2350; }
p.empty { color: #b9b0d6; margin: 0.5rem 0; }
p.notice { margin: 0.5rem auto 0; max-width: 62rem; padding: 0.5rem 1rem; border-radius: 0.5rem;
           background: #4a2b1c; color: #ffd9b8; text-align: center; }
</style>
</head>
<body>
<header><h1>PLIMWICK</h1><p>Online high scores</p></header>
<!--notice-->
<main>
)";
    for (int t = 0; t < kGameTypes; ++t) {
        const auto &list = tables[static_cast<size_t>(t)];
        std::string cls = kTypeNames[t];
        // The lowercased type name is the section's class, matching the .easy, .normal and .hard
        // rules in the style sheet.
        for (char &c : cls) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        out += "<section class=\"" + cls + "\"><h2>" + kTypeNames[t] + "</h2>\n";
        if (list.empty()) {
            out += "<p class=\"empty\">No scores yet.</p>\n";
        } else {
            out += "<table><thead><tr><th>#</th><th>Name</th><th class=\"score\">Score</th></tr></thead><tbody>\n";
            // No more than `rows` rows are shown, even if the list is longer.
            const size_t n = std::min(list.size(), static_cast<size_t>(rows));
            for (size_t i = 0; i < n; ++i) {
                // The rank is the row's position, so equal scores still get distinct places.
                out += "<tr><td class=\"rank\">" + std::to_string(i + 1) + "</td><td class=\"name\">" +
                       HtmlEscape(TrimRight(list[i].name)) + "</td><td class=\"score\">" +
                       std::to_string(list[i].score) + VerifiedMark(list[i].replay) + "</td></tr>\n";
            }
            out += "</tbody></table>\n";
        }
        out += "</section>\n";
    }
    out += "</main>\n</body>\n</html>\n";
    return out;
}

std::string PageWithNotice(const std::string &page, const std::string &notice) {
    static const std::string kMark = "<!--notice-->";
    const size_t at = page.find(kMark);
    // A page without the mark is returned unchanged; the notice text is HTML-escaped before it
    // goes in.
    if (at == std::string::npos) return page;
    return page.substr(0, at) + "<p class=\"notice\">" + HtmlEscape(notice) + "</p>" + page.substr(at + kMark.size());
}

namespace {

// The length of the valid UTF-8 sequence at `i`, or 0.
size_t Utf8Length(std::string_view s, size_t i) {
    // Overlong forms are rejected by the lead-byte ranges and `min`. For example, E0 80 80 decodes
    // to 0, which is below 0x800, so the result is 0; surrogates and anything above 10FFFF are
    // rejected too.
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    size_t n = 0;
    unsigned min = 0;
    unsigned code = 0;
    if (c >= 0xc2 && c <= 0xdf) {
        n = 2, code = c & 0x1f, min = 0x80;
    } else if (c >= 0xe0 && c <= 0xef) {
        n = 3, code = c & 0x0f, min = 0x800;
    } else if (c >= 0xf0 && c <= 0xf4) {
        n = 4, code = c & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid.
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xc0) != 0x80) return 0;
        code = (code << 6) | (b(i + k) & 0x3f);
    }
    if (code < min || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
    return n;
}

}  // namespace

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    out.reserve(text.size() + 8);
    char escape[8];
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c < 0x20 || c == 0x7f || c == '<' || c == '>' || c == '&' || c == '\'') {
                std::snprintf(escape, sizeof escape, "\\u%04x", c);
                out += escape;
            } else {
                out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        const size_t n = Utf8Length(text, i);
        if (n == 0) {
            out += "\\ufffd";
            ++i;
        } else if (n == 3 && static_cast<unsigned char>(text[i]) == 0xe2 &&
                   static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xa8 ||
                    static_cast<unsigned char>(text[i + 2]) == 0xa9)) {
            out += static_cast<unsigned char>(text[i + 2]) == 0xa8 ? "\\u2028" : "\\u2029";
            i += n;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    out += '"';
    return out;
}

std::string EntityTag(const std::string &body) {
    // With no seed, the same body gives the same tag in every process. The tag is 16 hex digits
    // inside quotes, as the ETag header's syntax requires.
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : body) h = (h ^ c) * 1099511628211ull;
    char text[24];
    std::snprintf(text, sizeof text, "\"%016llx\"", static_cast<unsigned long long>(h));
    return text;
}

std::string IsoTime(std::int64_t ms) {
    // Milliseconds are dropped by the division; for example, 1500 becomes 1970-01-01T00:00:01Z.
    const std::time_t t = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

// A type outside 1 to kGameTypes gives an empty string, not null.
const char *GameTypeName(int gameType) {
    return gameType >= 1 && gameType <= kGameTypes ? kTypeNames[gameType - 1] : "";
}

}  // namespace scores
