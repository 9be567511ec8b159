// Score reports as the game sends them: the query of GET /Scores.php holds
// Game (the game number as 4 digits) and Score, a scrambled payload whose
// awkward characters the game swaps for five-character tokens ("*!J!*" for
// "{"). ReportDecoder undoes all of that and checks every field, so nothing
// that reaches the store has not been read in full.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/scramble.h"
#include "framework/wire_format.h"
#include "server/config.h"

namespace scores {

constexpr int kGameTypes = 3;  // Easy, Normal, Hard
constexpr size_t kIdLength = wire::kIdLength;
constexpr size_t kNameLength = wire::kNameLength;
// Far more than the longest report the game can send (about 600 characters
// once every character is a token); anything longer is not ours.
constexpr size_t kMaxQuery = 2048;

struct GameBest {
    std::int64_t score = 0;
    std::int64_t events = 0;
};

struct Report {
    std::string id;    // 17 digits
    std::string name;  // 13 characters, 32..123, as sent (spaces kept)
    int version = 0;
    std::array<GameBest, kGameTypes> best{};  // index 0 is game type 1
};

enum class ReportError {
    None,
    Query,        // keys missing, repeated, unknown or empty; too long
    Percent,      // a broken %XX escape
    Character,    // a character the scramble never produces
    Game,         // another game's number
    Layout,       // fields missing, extra, or of the wrong width
    Id,           // player ID not 17 digits
    Version,      // a version this server does not take
    Mode,         // a report mode without scores
    Number,       // a score or count that is not a plain decimal
    EndMark,      // no "UZAR" end mark
    Implausible,  // numbers outside the configured limits
};

const char *ErrorName(ReportError error);
// 422 for a report that reads correctly but cannot be believed, 400 for
// everything that does not read.
int ErrorStatus(ReportError error);

class ReportDecoder {
public:
    ReportDecoder(std::string_view keyword, int gameNumber, std::vector<int> versions, Limits limits);

    // `query` is the raw text after "?" in the request target.
    ReportError Decode(std::string_view query, Report &report) const;

    // The steps, open for tests and the fuzz target.
    static bool PercentDecode(std::string_view in, std::string &out);
    static void Untoken(std::string_view in, std::string &out);
    ReportError ReadPayload(std::string_view plain, Report &report) const;

    const scramble::Table &Table() const { return table_; }
    const std::string &GameText() const { return gameText_; }

private:
    scramble::Table table_;
    std::string gameText_;  // the game number as the game writes it: "0513"
    std::vector<int> versions_;
    Limits limits_;
};

}  // namespace scores
