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
