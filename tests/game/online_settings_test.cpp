// The online score settings file and the report scramble.
#include "tests/game/online_fixture.h"

#include <set>

namespace {

using onlinetest::Online;

const std::string kKey = onlinetest::kKeyword;

// Each case writes a whole settings file and reads both values back. A file that breaks any rule
// turns both off, so the keyword is expected only where the address is. The cases show the rules:
// exactly one url= and one keyword=, with no spaces around '='. The keyword is 1 to 255 ASCII
// letters and spaces. The address is http only, with no user, query or fragment, a port of 1 to
// 65535 in at most five digits, no empty inner path segment, and its trailing slashes dropped. The
// file holds at most 4096 bytes.
TEST_F(Online, TheSettingsFileIsCheckedWhole) {
    struct Case {
        const char *what;
        std::string text;
        const char *url;  // "" when off
        std::string keyword;
    } cases[] = {
        {"plain", "url=http://127.0.0.1:8513\nkeyword=" + kKey + "\n", "http://127.0.0.1:8513", kKey},
        {"either order, CRLF, comments, blank lines, no final newline",
         "# scores\r\n\r\nkeyword=" + kKey + "\r\n  \r\nurl=http://scores.example-host.net\r\n",
         "http://scores.example-host.net", kKey},
        {"a path, its trailing slash dropped", "url=http://h:80/game/plim/\nkeyword=Ab c\n", "http://h:80/game/plim",
         "Ab c"},
        {"a keyword of spaces and letters only", "url=http://h\nkeyword= a B \n", "http://h", " a B "},
        {"empty", "", "", ""},
        {"only the address", "url=http://h\n", "", ""},
        {"only the keyword", "keyword=" + kKey + "\n", "", ""},
        {"an empty keyword", "url=http://h\nkeyword=\n", "", ""},
        {"a keyword with a digit", "url=http://h\nkeyword=Abc1\n", "", ""},
        {"a keyword with a non-ASCII letter", "url=http://h\nkeyword=Ab\xC3\xA9\n", "", ""},
        {"a keyword of 256 letters", "url=http://h\nkeyword=" + std::string(256, 'k') + "\n", "", ""},
        {"https", "url=https://h\nkeyword=Abc\n", "", ""},
        {"no scheme", "url=127.0.0.1:8513\nkeyword=Abc\n", "", ""},
        {"a user", "url=http://me@h\nkeyword=Abc\n", "", ""},
        {"a query", "url=http://h/x?y=1\nkeyword=Abc\n", "", ""},
        {"a fragment", "url=http://h/#x\nkeyword=Abc\n", "", ""},
        {"port 0", "url=http://h:0\nkeyword=Abc\n", "", ""},
        {"port 65536", "url=http://h:65536\nkeyword=Abc\n", "", ""},
        {"a long port", "url=http://h:000080\nkeyword=Abc\n", "", ""},
        {"an empty port", "url=http://h:\nkeyword=Abc\n", "", ""},
        {"no host", "url=http://:80\nkeyword=Abc\n", "", ""},
        {"trailing slashes, all dropped", "url=http://h//\nkeyword=Abc\n", "http://h", "Abc"},
        {"an empty path segment", "url=http://h/a//b\nkeyword=Abc\n", "", ""},
        {"a space in the address", "url=http://h/a b\nkeyword=Abc\n", "", ""},
        {"a repeated key", "url=http://h\nurl=http://g\nkeyword=Abc\n", "", ""},
        {"an unknown key", "url=http://h\nkeyword=Abc\nport=80\n", "", ""},
        {"a key with spaces around", "url = http://h\nkeyword=Abc\n", "", ""},
        {"too long", "url=http://h\nkeyword=Abc\n#" + std::string(4096, 'x') + "\n", "", ""},
    };
    // A file that turns the scores off says why, once however often it is
    // read; no file at all is the quiet way to play offline.
    const std::string malformed =
        "online: online.cfg is malformed (it needs one url= and one keyword= line); online scores are off\n";
    const std::string tooLong = "online: online.cfg is longer than 4096 bytes; online scores are off\n";
    for (const Case &c : cases) {
        WriteSettings(c.text);
        // The warning prints once; rearming before each case lets every rejected file show its own
        // message.
        bbWarning::RearmAll();
        testing::internal::CaptureStdout();
        EXPECT_EQ(bb_game_ScoreServer().ToUtf8(), c.url) << c.what;
        EXPECT_EQ(bb_game_ScoreKeyword().ToUtf8(), c.url[0] ? c.keyword : std::string()) << c.what;
        const std::string said = testing::internal::GetCapturedStdout();
        // Reads as url[0] ? "" : (too long ? tooLong : malformed). An accepted file prints
        // nothing, and only the oversized case gets the length message.
        EXPECT_EQ(said, c.url[0] ? "" : std::string(c.what) == "too long" ? tooLong : malformed) << c.what;
    }
    // With no file at all, both values are empty and nothing is printed.
    std::filesystem::remove(data_.path() / "online.cfg");
    bbWarning::RearmAll();
    testing::internal::CaptureStdout();
    EXPECT_EQ(bb_game_ScoreServer(), String()) << "no file";
    EXPECT_EQ(bb_game_ScoreKeyword(), String()) << "no file";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "no file";
}

TEST_F(Online, TheBuildWritesItsOwnSettings) {
    game_.dataDir = std::string(PLIM_BUILD_DIR) + "/data";
    const String keyword = bb_game_ScoreKeyword();
    // The keyword written by the build has 51 characters, with at least one lowercase and one
    // uppercase letter.
    EXPECT_EQ(keyword.Length(), 51);
    EXPECT_NE(keyword.ToUtf8().find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos);
    EXPECT_NE(keyword.ToUtf8().find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos);
    EXPECT_EQ(bb_game_ScoreServer(), String("http://127.0.0.1:8513"));
}

TEST_F(Online, TheTableFollowsTheKeywordAndTheGameNumber) {
    std::u16string key(kKey.begin(), kKey.end());
    // The game's 64-entry table must equal the one built here from the keyword and game number
    // 513. Each entry lies in 0..91, one value for each of the 92 characters from 32 to 123.
    const scramble::Table table = scramble::MakeTable(key, 513);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(bb_uzar_UZAR_Scramble[i], table[static_cast<std::size_t>(i)]) << i;
        EXPECT_GE(bb_uzar_UZAR_Scramble[i], 0);
        EXPECT_LE(bb_uzar_UZAR_Scramble[i], 91);
    }
    std::set<int> distinct(table.begin(), table.end());
    EXPECT_GT(distinct.size(), 20u) << "a table that actually scrambles";

    // The game number is taken as its absolute value; an empty keyword or a
    // game number of 0 leaves the table as it was.
    bb_uzar_SetGameNumber(-514);
    EXPECT_EQ(bb_uzar_UZAR_GameNum, 514);
    const scramble::Table other = scramble::MakeTable(key, 514);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(bb_uzar_UZAR_Scramble[i], other[static_cast<std::size_t>(i)]) << i;
    EXPECT_NE(other, table);
    bb_uzar_SetKeyword("");
    EXPECT_EQ(bb_uzar_UZAR_Keyword, String());
    bb_uzar_SetGameNumber(0);
    bb_uzar_SetKeyword("Zz");
    for (int i = 0; i < 64; ++i) EXPECT_EQ(bb_uzar_UZAR_Scramble[i], other[static_cast<std::size_t>(i)]) << i;
    // INT_MIN is spelled as an expression because 2147483648 does not fit in an int. Its absolute
    // value overflows, and the game stores 2147483647 instead.
    bb_uzar_SetGameNumber(-2147483647 - 1);
    EXPECT_EQ(bb_uzar_UZAR_GameNum, 2147483647);
}

// Scrambling keeps the length and keeps every unit in 32..123. Unscramble with the same table then
// recovers the text. The texts of 184 and 300 characters are longer than the 64-entry table.
TEST_F(Online, ScramblingKeepsTheLengthAndTheServerCanUndoIt) {
    std::u16string key(kKey.begin(), kKey.end());
    const scramble::Table table = scramble::MakeTable(key, 513);
    std::string printable;
    // 32 through 123 is 92 characters, matching the table's value range 0..91.
    for (int c = 32; c <= 123; ++c) printable += static_cast<char>(c);
    struct Case {
        std::u16string text;
        std::string plain;  // what the server reads back
    } cases[] = {
        {u"", ""},
        {u"20240305090702041{Ann Bo       {0513{0001{0000{0{0{0{0{0{0{UZAR{",
         "20240305090702041{Ann Bo       {0513{0001{0000{0{0{0{0{0{0{UZAR{"},
        {std::u16string(printable.begin(), printable.end()) + std::u16string(printable.begin(), printable.end()),
         printable + printable},
        // Characters outside 32..123 scramble as a space would.
        {u"a|b}c~d\u00E9e\x7F\x1F\uFFFF", "a b c d e   "},
        {std::u16string(300, u'{'), std::string(300, '{')},
    };
    for (const Case &c : cases) {
        const String scrambled = bb_uzar_Scramble(String(c.text));
        EXPECT_EQ(scrambled.Length(), static_cast<int>(c.text.size()));
        std::string bytes;
        for (char16_t u : scrambled.Units()) {
            EXPECT_GE(u, 32);
            EXPECT_LE(u, 123);
            bytes += static_cast<char>(u);
        }
        std::string plain;
        ASSERT_TRUE(scramble::Unscramble(table, bytes, plain));
        EXPECT_EQ(plain, c.plain);
    }
    // The same text scrambles differently at different places.
    const String twice = bb_uzar_Scramble(String(std::u16string(128, u'A')));
    // 128 copies of 'A' must not give the same ten units at positions 0 and 10.
    EXPECT_NE(twice.Slice(0, 10), twice.Slice(10, 20));
    // Garbage in the table array still scrambles into 32..123.
    for (int i = 0; i < 64; ++i) bb_uzar_UZAR_Scramble[i] = i % 2 ? -1000 - i : 1000 + i;
    const String scrambled = bb_uzar_Scramble(String(u"hello there"));
    for (char16_t u : scrambled.Units()) {
        EXPECT_GE(u, 32);
        EXPECT_LE(u, 123);
    }
}

}  // namespace
