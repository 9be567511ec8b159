// The server's settings file: keys read, nonsense refused, and the example
// file shipped with the server reads as it says.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/config.h"

using namespace scores;

TEST(Settings, ReadsKeysAndRefusesNonsense) {
    Config c;
    std::string error;
    // The parse takes spaces around "=" or none, skips "#" lines, and keeps everything after the
    // first "=" as the value, so the postgresql line's own "=" signs survive whole.
    ASSERT_TRUE(
        ParseConfig("# comment\nlisten = 0.0.0.0\nport=80\nstore = postgresql\n"
                    "postgresql = host=db user=x password=secret\nversions = 1, 2\nmax_score = 500\n"
                    "access_log = off\n",
                    c, error))
        << error;
    EXPECT_EQ(c.listen, "0.0.0.0");
    EXPECT_EQ(c.port, 80);
    EXPECT_EQ(c.store, "postgresql");
    EXPECT_EQ(c.postgres, "host=db user=x password=secret");
    EXPECT_EQ(c.versions, (std::vector<int>{1, 2}));
    EXPECT_EQ(c.limits.maxScore, 500);
    // "off" reads as false for access_log.
    EXPECT_FALSE(c.accessLog);

    for (const char *bad : {"port = 70000", "port = 8o", "store = mysql", "colour = red", "just words",
                            "postgresql_connections = 0", "versions = ", "sqlite_synchronous = off"}) {
        Config d;
        EXPECT_FALSE(ParseConfig(bad, d, error)) << bad;
        // Each refused text must leave the port at its default 8513, so a rejected file sets no
        // field, not even ones on lines before the bad one.
        EXPECT_EQ(d.port, 8513) << "a refused file changes nothing";
    }
    Config d;
    // The bad key comes after the password line, so the refusal happens with that value already
    // read; the message must still not quote it.
    EXPECT_FALSE(ParseConfig("postgresql = password=hunter2\nbogus = 1\n", d, error));
    EXPECT_EQ(error.find("hunter2"), std::string::npos) << "no setting value in messages";
}

TEST(Settings, KeywordLineKeepsItsSpaces) {
    char path[] = "/tmp/plim-keyword-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // CRLF endings: the keyword keeps its leading and trailing spaces up to the "\r", which is
    // stripped.
    const std::string text = "server=http://example\r\nkeyword=  two  words \r\n";
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    std::string keyword, error;
    EXPECT_TRUE(LoadKeyword(path, keyword, error)) << error;
    EXPECT_EQ(keyword, "  two  words ");
    unlink(path);
    // Once the file is removed, loading reports failure.
    EXPECT_FALSE(LoadKeyword(path, keyword, error));
}

TEST(Settings, ShippedExampleFileReads) {
    Config c;
    std::string error;
    ASSERT_TRUE(LoadConfig(PLIM_TEST_DATA_DIR "/../../server/plimwick-scores.conf", c, error)) << error;
    EXPECT_EQ(c.store, "sqlite");
    EXPECT_EQ(c.keywordFile, "/run/credentials/plimwick-scores.service/online.cfg");
    EXPECT_EQ(c.reportsPerMinute, 30);
}

TEST(Settings, NetworkListsAndStoreTimeout) {
    Config c;
    std::string error;
    // Defaults before parsing: metrics allowed from loopback only, no trusted proxies.
    EXPECT_EQ(c.metricsAllow, (std::vector<std::string>{"127.0.0.0/8", "::1"}));
    EXPECT_TRUE(c.trustedProxies.empty());
    ASSERT_TRUE(ParseConfig("trusted_proxies = 127.0.0.1, 10.0.0.0/8\nmetrics_allow = none\nstore_timeout_ms = 500\n",
                            c, error))
        << error;
    EXPECT_EQ(c.trustedProxies, (std::vector<std::string>{"127.0.0.1", "10.0.0.0/8"}));
    // "none" empties the list instead of leaving the default.
    EXPECT_TRUE(c.metricsAllow.empty());
    EXPECT_EQ(c.storeTimeoutMs, 500);
    // A /40 prefix is longer than IPv4's 32 bits; a 5 ms timeout is refused where 500 was taken.
    for (const char *bad : {"trusted_proxies = 10.0.0.0/40", "metrics_allow = everyone", "store_timeout_ms = 5"}) {
        Config d;
        EXPECT_FALSE(ParseConfig(bad, d, error)) << bad;
    }
}
