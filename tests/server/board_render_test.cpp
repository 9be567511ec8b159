// The two ways the tables leave the server: the reply the game reads, field
// by field where the game looks, and the HTML page with every name escaped.
#include <gtest/gtest.h>

#include <string>

#include "framework/wire_format.h"
#include "server/board_render.h"
#include "tests/server/encode.h"

using namespace scores;
using namespace scorestest;

TEST(ReplyText, BlocksHoldNamesAndScoresWhereTheGameReadsThem) {
    Tables tables;
    tables[0] = {{"1", "First        ", 900, 90}, {"2", "Brace{Name{{{", 800, 80}};
    tables[2] = {{"3", "a", 5, 5}, {"4", "b", 4, 4}, {"5", "c", 3, 3}, {"6", "d", 2, 2}, {"7", "e", 1, 1}};
    const std::string reply = BuildReply(tables);
    ASSERT_EQ(reply.rfind("OnlineScores{", 0), 0u);
    const auto f = Fields(reply);
    ASSERT_EQ(f.size(), 67u);
    EXPECT_EQ(f[0], "OnlineScores");
    // Type t, place k: name F[22(t-1) + 2 + 4k], score F[22(t-1) + 3 + 4k].
    EXPECT_EQ(f[2], "First        ");
    EXPECT_EQ(f[3], "900");
    EXPECT_EQ(f[6], "Brace Name   ");
    EXPECT_EQ(f[7], "800");
    EXPECT_EQ(f[10], "");
    EXPECT_EQ(f[11], "0");
    EXPECT_EQ(f[wire::kReplyBlock + 2], "");
    EXPECT_EQ(f[wire::kReplyBlock + 3], "0");
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(f[44 + 2 + 4 * k], std::string(1, static_cast<char>('a' + k)));
        EXPECT_EQ(f[44 + 3 + 4 * k], std::to_string(5 - k));
    }
}

TEST(ReplyText, NamesAreCutAndCleaned) {
    EXPECT_EQ(ReplyName("abcdefghijklmnopq"), "abcdefghijklm");
    EXPECT_EQ(ReplyName(std::string("a\tb\x01") + "\x7f" + "\xff{}~"), "a b    }~");
}

TEST(Page, EscapesEveryHtmlCharacter) {
    EXPECT_EQ(HtmlEscape("<script>alert('x') & \"y\"</script>"),
              "&lt;script&gt;alert(&#39;x&#39;) &amp; &quot;y&quot;&lt;/script&gt;");
    Tables tables;
    tables[1] = {{"1", "<b>bold</b>  ", 10, 10}};
    const std::string page = BuildPage(tables, 20);
    EXPECT_NE(page.find("&lt;b&gt;bold&lt;/b&gt;"), std::string::npos);
    EXPECT_EQ(page.find("<b>bold"), std::string::npos);
    EXPECT_NE(page.find("Easy"), std::string::npos);
    EXPECT_NE(page.find("Normal"), std::string::npos);
    EXPECT_NE(page.find("Hard"), std::string::npos);
}

// The notice an old page carries goes under the title, as text; a page
// without its place for one is left alone.
TEST(Page, NoticeOfOldTablesIsText) {
    Tables tables;
    tables[0] = {{"1", "Someone      ", 10, 10}};
    const std::string page = BuildPage(tables, 20);
    EXPECT_EQ(page.find("class=\"notice\""), std::string::npos);
    const std::string old = PageWithNotice(page, "From 12 s ago <now>");
    EXPECT_NE(old.find("<p class=\"notice\">From 12 s ago &lt;now&gt;</p>"), std::string::npos);
    EXPECT_LT(old.find("class=\"notice\""), old.find("<main>"));
    // Everything else is the page as it was.
    const std::string notice = "<p class=\"notice\">From 12 s ago &lt;now&gt;</p>";
    std::string back = old;
    back.replace(back.find(notice), notice.size(), "<!--notice-->");
    EXPECT_EQ(back, page);
    EXPECT_EQ(PageWithNotice("<p>no place</p>", "x"), "<p>no place</p>");
}

// JSON text for names that may hold anything: valid UTF-8 as it is, broken
// bytes as U+FFFD, controls and HTML characters escaped.
TEST(Json, StringsAreSafeForAnyBytes) {
    const std::pair<std::string, std::string> cases[] = {
        {"Plain Name   ", "\"Plain Name   \""},
        {"q\"b\\s", "\"q\\\"b\\\\s\""},
        {"<b>&'", "\"\\u003cb\\u003e\\u0026\\u0027\""},
        {std::string("nl\n\x01\x7f", 5), "\"nl\\u000a\\u0001\\u007f\""},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
        {"bad \xc3 end", "\"bad \\ufffd end\""},
        {"\xff\xfe", "\"\\ufffd\\ufffd\""},
        {"\xc0\xaf", "\"\\ufffd\\ufffd\""},              // overlong "/"
        {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},  // a UTF-16 surrogate
        {"\xe2\x80\xa8", "\"\\u2028\""},
        {"cut \xe2\x82", "\"cut \\ufffd\\ufffd\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
    };
    for (const auto &[in, want] : cases) EXPECT_EQ(JsonString(in), want) << in;
}
