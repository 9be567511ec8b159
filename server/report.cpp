#include "server/report.h"

#include <algorithm>

namespace scores {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A plain decimal as the game writes one: digits only, no sign, no leading
// zero, at most 10 digits so it always fits.
bool ReadDecimal(std::string_view s, std::int64_t &out) {
    if (!AllDigits(s) || s.size() > 10 || (s.size() > 1 && s[0] == '0')) return false;
    std::int64_t v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    out = v;
    return true;
}

std::vector<std::string_view> Split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t at = s.find(sep, start);
        if (at == std::string_view::npos) {
            parts.push_back(s.substr(start));
            return parts;
        }
        parts.push_back(s.substr(start, at - start));
        start = at + 1;
    }
}

std::u16string Widen(std::string_view s) {
    std::u16string out;
    for (unsigned char c : s) out.push_back(static_cast<char16_t>(c));
    return out;
}

}  // namespace

const char *ErrorName(ReportError error) {
    switch (error) {
        case ReportError::None: return "none";
        case ReportError::Query: return "query";
        case ReportError::Percent: return "percent escape";
        case ReportError::Character: return "character";
        case ReportError::Game: return "game";
        case ReportError::Layout: return "layout";
        case ReportError::Id: return "player id";
        case ReportError::Version: return "version";
        case ReportError::Mode: return "mode";
        case ReportError::Number: return "number";
        case ReportError::EndMark: return "end mark";
        case ReportError::Implausible: return "implausible";
    }
    return "unknown";
}

int ErrorStatus(ReportError error) { return error == ReportError::Implausible ? 422 : 400; }

ReportDecoder::ReportDecoder(std::string_view keyword, int gameNumber, std::vector<int> versions, Limits limits)
    : table_(scramble::MakeTable(Widen(keyword), gameNumber)), versions_(std::move(versions)), limits_(limits) {
    const std::string digits = "0000" + std::to_string(gameNumber);
    gameText_ = digits.substr(digits.size() - 4);
}

bool ReportDecoder::PercentDecode(std::string_view in, std::string &out) {
    out.clear();
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out.push_back(in[i]);
            continue;
        }
        if (i + 2 >= in.size()) return false;
        const int hi = HexValue(in[i + 1]), lo = HexValue(in[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return true;
}

void ReportDecoder::Untoken(std::string_view in, std::string &out) {
    out.clear();
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '*' && i + 4 < in.size() && in[i + 1] == '!' && in[i + 3] == '!' && in[i + 4] == '*') {
            const char letter = in[i + 2];
            // The game's substitutions for characters a URL could misread;
            // the server only ever undoes them, so their order does not
            // matter here.
            auto token = std::find_if(wire::kEscapes.begin(), wire::kEscapes.end(),
                                      [&](auto &t) { return t.token[wire::kTokenLetter] == letter; });
            if (token != wire::kEscapes.end()) {
                out.push_back(token->plain);
                i += 4;
                continue;
            }
        }
        out.push_back(in[i]);
    }
}

ReportError ReportDecoder::Decode(std::string_view query, Report &report) const {
    if (query.empty() || query.size() > kMaxQuery) return ReportError::Query;
    std::string_view game, score;
    bool haveGame = false, haveScore = false;
    for (std::string_view pair : Split(query, '&')) {
        const size_t eq = pair.find('=');
        if (eq == std::string_view::npos) return ReportError::Query;
        const std::string_view key = pair.substr(0, eq), value = pair.substr(eq + 1);
        // The payload itself may hold "=", so only the first one splits.
        if (key == "Game" && !haveGame) {
            game = value;
            haveGame = true;
        } else if (key == "Score" && !haveScore) {
            score = value;
            haveScore = true;
        } else {
            return ReportError::Query;
        }
    }
    if (!haveGame || !haveScore || score.empty()) return ReportError::Query;

    // The game percent-encodes nothing, and it turns its own "%" into a
    // token, so a "%" on the wire can only come from something on the way
    // that encoded the text again: undo that first, then the tokens.
    // Scratch text kept per thread, so a busy server allocates none of it
    // again for every report.
    thread_local std::string gameText, escaped, scrambled, plain;
    if (!PercentDecode(game, gameText) || !PercentDecode(score, escaped)) return ReportError::Percent;
    if (gameText != gameText_) return ReportError::Game;
    Untoken(escaped, scrambled);
    if (!scramble::Unscramble(table_, scrambled, plain)) return ReportError::Character;
    return ReadPayload(plain, report);
}

ReportError ReportDecoder::ReadPayload(std::string_view plain, Report &report) const {
    // ID and name have fixed widths and the name may itself hold "{", so
    // those two are cut by position; the rest is split at "{".
    constexpr size_t kHead = kIdLength + 1 + kNameLength + 1;
    if (plain.size() < kHead || plain[kIdLength] != wire::kSeparator || plain[kHead - 1] != wire::kSeparator) return ReportError::Layout;
    const std::string_view id = plain.substr(0, kIdLength);
    if (!AllDigits(id)) return ReportError::Id;
    const std::string_view name = plain.substr(kIdLength + 1, kNameLength);

    std::vector<std::string_view> f = Split(plain.substr(kHead), wire::kSeparator);
    // Every field is followed by "{", so the text ends with an empty piece.
    if (f.size() < 2 || !f.back().empty()) return ReportError::Layout;
    f.pop_back();
    if (f.size() < 3 || f[0].size() != wire::kNumberWidth || f[1].size() != wire::kNumberWidth ||
        f[2].size() != wire::kNumberWidth)
        return ReportError::Layout;
    if (f[0] != gameText_) return ReportError::Game;
    if (!AllDigits(f[1])) return ReportError::Version;
    const int version = std::stoi(std::string(f[1]));
    if (std::find(versions_.begin(), versions_.end(), version) == versions_.end()) return ReportError::Version;
    if (f[2] != "0000") return ReportError::Mode;
    if (f.back() != wire::kEndMark) return ReportError::EndMark;
    if (f.size() != 3 + 2 * kGameTypes + 1) return ReportError::Layout;

    Report out;
    out.id.assign(id);
    out.name.assign(name);
    out.version = version;
    for (int t = 0; t < kGameTypes; ++t) {
        GameBest &b = out.best[static_cast<size_t>(t)];
        if (!ReadDecimal(f[3 + 2 * t], b.score) || !ReadDecimal(f[4 + 2 * t], b.events)) return ReportError::Number;
    }
    for (const GameBest &b : out.best) {
        // Every scoring event is worth at least one point and every game that
        // scored had an event; the per-event ceiling covers the time bonus
        // and the growing points for enemies eaten in one power-up.
        if (b.score > limits_.maxScore || b.events > limits_.maxEvents || b.events > b.score ||
            (b.score > 0 && b.events == 0) || b.score > b.events * limits_.maxPointsPerEvent)
            return ReportError::Implausible;
    }
    report = std::move(out);
    return ReportError::None;
}

}  // namespace scores
