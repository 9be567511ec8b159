// Reading reports: what the game sends decodes back to its payload, and every
// kind of broken or hostile query is refused with the reason it deserves.
#include <gtest/gtest.h>

#include <algorithm>

#include "server/report.h"
#include "tests/server/encode.h"

using namespace scores;
using namespace scorestest;

namespace {

// A 17-character id. The cases below refuse a 16-digit id as Layout but a 17-character id holding
// a letter as Id, so length is checked before content.
const std::string kId = "20240305090702041";

// A new decoder per call, for game 513 with default Limits. The cases read version 0001 and refuse
// 0002.
ReportDecoder Decoder() { return ReportDecoder(kKeyword, 513, {1}, Limits{}); }

// A 13-character name and three score and event pairs, with the middle one zero. The cases refuse
// 14 characters and 6 characters as Layout.
std::string ValidPayload(const std::string &name = "Hopper Jo    ") {
    return Payload(kId, name, {{{1200, 300}, {0, 0}, {45, 12}}});
}

}  // namespace

TEST(ReportDecode, ReadsWhatTheGameSends) {
    // Names with every character the escape table touches, including "{",
    // which a name may hold and which must not split the payload.
    const std::vector<std::string> names = {"Hopper Jo    ", "A&B/C?D%E+F$G",   "{{{{{{{{{{{{{",
                                            "<script>x={}/", "'\"`\\#^<>|,  !", "             "};
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        Report report;
        // Decode fills report and returns ReportError::None when the query is accepted.
        ASSERT_EQ(Decoder().Decode(Query(ValidPayload(name)), report), ReportError::None);
        EXPECT_EQ(report.id, kId);
        // Characters above "{" travel as spaces: the scramble has no room for them.
        std::string expected = name;
        // For example, the '|' in one name and the '}' in another both come back as spaces.
        std::replace_if(
            expected.begin(), expected.end(), [](char c) { return c > '{'; }, ' ');
        EXPECT_EQ(report.name, expected);
        EXPECT_EQ(report.version, 1);
        // best is indexed in the order the pairs were given to Payload.
        EXPECT_EQ(report.best[0].score, 1200);
        EXPECT_EQ(report.best[0].events, 300);
        EXPECT_EQ(report.best[1].score, 0);
        EXPECT_EQ(report.best[2].score, 45);
        EXPECT_EQ(report.best[2].events, 12);
    }
}

TEST(ReportDecode, WireTextHasOnlyPlainCharacters) {
    // The escape table the game applies (wire_format.h): every character the
    // scramble can put out (32..123) leaves it as text with no space, no "&",
    // nothing a request line or query could misread, and the server reads it
    // back as that one character.
    const std::string unsafe = "&/?#% +\\'\"`{}<>|^$,";
    // Covers every code from space up to '{'.
    for (int code = 32; code <= 123; ++code) {
        std::string text(1, static_cast<char>(code));
        // Rows apply in table order to the text so far, so a later row can rewrite characters of a
        // token an earlier row produced. Untoken must still return the single character.
        for (const wire::Escape &row : wire::kEscapes) {
            std::string out;
            for (char c : text) out += c == row.plain ? std::string(row.token) : std::string(1, c);
            text = out;
        }
        for (char c : text) EXPECT_EQ(unsafe.find(c), std::string::npos) << "character " << code << " sends " << c;
        std::string back;
        // Untoken is static and appends the plain text to back.
        ReportDecoder::Untoken(text, back);
        EXPECT_EQ(back, std::string(1, static_cast<char>(code))) << "character " << code;
    }
}

TEST(ReportDecode, PercentEncodingOnTheWayIsUndone) {
    // Something between game and server that percent-encodes the text again
    // changes nothing; a "%" the game itself had arrives as its token.
    const std::string q = Query(ValidPayload());
    std::string encoded;
    for (char c : q) {
        // Each of these characters becomes %XX, except an '=' directly after Game or Score, which
        // stays as the key separator.
        if (c == '*' || c == '!' || c == ':' || c == ';' || c == '[' || c == ']' || c == '=') {
            char hex[4];
            // For example, '*' (0x2A) becomes "%2A". That is three characters and the terminator,
            // which fits hex.
            std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
            // Keep the separators of the query itself.
            if (c == '=' && (encoded.ends_with("Game") || encoded.ends_with("Score")))
                encoded += c;
            else
                encoded += hex;
        } else {
            encoded += c;
        }
    }
    // Proves that at least one character was rewritten, or the test would show nothing.
    ASSERT_NE(encoded, q);
    Report report;
    EXPECT_EQ(Decoder().Decode(encoded, report), ReportError::None);
    EXPECT_EQ(report.name, "Hopper Jo    ");
}

TEST(ReportDecode, RefusesBrokenAndHostileQueries) {
    // good is a valid Score value on its own, without the keys.
    const std::string good = Escaped(Scrambled(ValidPayload()));
    auto withScore = [](const std::string &plain) { return Query(plain); };
    // The Score value alone is kMaxQuery long, so the whole query exceeds the limit.
    std::string overlong = "Game=0513&Score=" + std::string(kMaxQuery, 'a');
    struct Case {
        const char *what;
        std::string query;
        ReportError error;
    };
    // The error each case expects also shows the order of checks. A %7E decodes to '~', above '{',
    // and is refused as Character, so percent decoding comes before the character check. A game
    // given as "513" fails as Game, not as Query.
    const std::vector<Case> cases = {
        {"empty", "", ReportError::Query},
        {"no score", "Game=0513", ReportError::Query},
        {"no game", "Score=" + good, ReportError::Query},
        {"empty score", "Game=0513&Score=", ReportError::Query},
        {"repeated key", "Game=0513&Game=0513&Score=" + good, ReportError::Query},
        {"unknown key", "Game=0513&Score=" + good + "&x=1", ReportError::Query},
        {"pair without =", "Game=0513&Score=" + good + "&", ReportError::Query},
        {"overlong", overlong, ReportError::Query},
        {"cut percent escape", "Game=0513&Score=" + good + "%4", ReportError::Percent},
        {"bad percent escape", "Game=0513&Score=%zz" + good, ReportError::Percent},
        {"control character", "Game=0513&Score=%01" + good, ReportError::Character},
        {"byte above 123", "Game=0513&Score=" + good + "%7E", ReportError::Character},
        {"raw non-ASCII", "Game=0513&Score=" + good + "\xc3\xa9", ReportError::Character},
        {"wrong game", "Game=0514&Score=" + good, ReportError::Game},
        {"game not 4 digits", "Game=513&Score=" + good, ReportError::Game},
        {"plain text", "Game=0513&Score=hello", ReportError::Layout},
        {"not scrambled", "Game=0513&Score=" + Escaped(ValidPayload()), ReportError::Layout},
        {"other keyword", "Game=0513&Score=" + Escaped(Scrambled(ValidPayload(), "another keyword")),
         ReportError::Layout},
        {"short id", withScore(Payload("2024030509070204", "Hopper Jo    ", {})), ReportError::Layout},
        {"long name", withScore(Payload(kId, "Hopper Jo     ", {})), ReportError::Layout},
        {"short name", withScore(Payload(kId, "Hopper", {})), ReportError::Layout},
        {"id with letters", withScore(Payload("2024030509070204x", "Hopper Jo    ", {})), ReportError::Id},
        {"negative id", withScore(Payload("-0240305090702041", "Hopper Jo    ", {})), ReportError::Id},
        {"payload for another game", withScore(Payload(kId, "Hopper Jo    ", {}, "0514")), ReportError::Game},
        {"unknown version", withScore(Payload(kId, "Hopper Jo    ", {}, "0513", "0002")), ReportError::Version},
        {"version not digits", withScore(Payload(kId, "Hopper Jo    ", {}, "0513", "00x1")), ReportError::Version},
        {"other mode", withScore(kId + "{Hopper Jo    {0513{0001{0001{UZAR{"), ReportError::Mode},
        {"no end mark", withScore(kId + "{Hopper Jo    {0513{0001{0000{0{0{0{0{0{0{"), ReportError::EndMark},
        {"wrong end mark", withScore(kId + "{Hopper Jo    {0513{0001{0000{0{0{0{0{0{0{UZAX{"), ReportError::EndMark},
        {"nothing after end mark", withScore(kId + "{Hopper Jo    {0513{0001{0000{0{0{0{0{0{0{UZAR"),
         ReportError::Layout},
        {"text after end mark", withScore(kId + "{Hopper Jo    {0513{0001{0000{0{0{0{0{0{0{UZAR{x"),
         ReportError::Layout},
        {"two game types", withScore(kId + "{Hopper Jo    {0513{0001{0000{0{0{0{0{UZAR{"), ReportError::Layout},
        {"four game types", withScore(kId + "{Hopper Jo    {0513{0001{0000{0{0{0{0{0{0{0{0{UZAR{"),
         ReportError::Layout},
        {"negative score", withScore(kId + "{Hopper Jo    {0513{0001{0000{-5{1{0{0{0{0{UZAR{"), ReportError::Number},
        {"score with letters", withScore(kId + "{Hopper Jo    {0513{0001{0000{12a{1{0{0{0{0{UZAR{"),
         ReportError::Number},
        {"empty score field", withScore(kId + "{Hopper Jo    {0513{0001{0000{{1{0{0{0{0{UZAR{"), ReportError::Number},
        {"leading zero", withScore(kId + "{Hopper Jo    {0513{0001{0000{012{1{0{0{0{0{UZAR{"), ReportError::Number},
        {"huge number", withScore(kId + "{Hopper Jo    {0513{0001{0000{99999999999999999999{1{0{0{0{0{UZAR{"),
         ReportError::Number},
        {"SQL in a score", withScore(kId + "{Hopper Jo    {0513{0001{0000{1;DROP TABLE best{1{0{0{0{0{UZAR{"),
         ReportError::Number},
        {"score over the limit", withScore(Payload(kId, "Hopper Jo    ", {{{99'999'999, 99'999}, {}, {}}})),
         ReportError::Implausible},
        {"score without events", withScore(Payload(kId, "Hopper Jo    ", {{{500, 0}, {}, {}}})),
         ReportError::Implausible},
        {"more events than points", withScore(Payload(kId, "Hopper Jo    ", {{{}, {10, 11}, {}}})),
         ReportError::Implausible},
        {"too many points per event", withScore(Payload(kId, "Hopper Jo    ", {{{}, {}, {5'000'000, 10}}})),
         ReportError::Implausible},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Report report;
        report.id = "untouched";
        // The second Decode call only builds the failure message.
        EXPECT_EQ(Decoder().Decode(c.query, report), c.error) << ErrorName(Decoder().Decode(c.query, report));
        // A refused query must leave report unwritten.
        EXPECT_EQ(report.id, "untouched");
        // Implausible maps to status 422, and every other refusal to 400.
        EXPECT_EQ(ErrorStatus(c.error), c.error == ReportError::Implausible ? 422 : 400);
    }
}

TEST(ReportDecode, SqlAndHtmlInNamesAreJustNames) {
    // Such names are stored and shown as text; reading them is not refusing.
    for (const std::string name : {"'; DROP TABLE", "<script>alert", "Robert');--  "}) {
        Report report;
        // Each name is 13 characters with nothing above '{', so it must come back exactly as sent.
        ASSERT_EQ(Decoder().Decode(Query(ValidPayload(name)), report), ReportError::None) << name;
        EXPECT_EQ(report.name, name);
    }
}

TEST(ReportDecode, UntokenLeavesNearTokensAlone) {
    // Only a complete, known token is replaced. "**!J!*" keeps the stray '*' before its token.
    // "*!*!A!*" keeps the leading "*!" and reads the rest as '&'. In "a*!P!*41", the '%' produced
    // is not percent-decoded again.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"*!J!*", "{"},   {"*!N!*", "*!N!*"},   {"*!O!*", "*!O!*"}, {"*!j!*", "*!j!*"},   {"*!J!", "*!J!"},
        {"**!J!*", "*{"}, {"*!J!**!U!*", "{ "}, {"*!*!A!*", "*!&"}, {"a*!P!*41", "a%41"}, {"", ""},
    };
    for (const auto &[in, out] : cases) {
        std::string got;
        ReportDecoder::Untoken(in, got);
        EXPECT_EQ(got, out) << in;
    }
}
