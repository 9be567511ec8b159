/*
 * Tests c_Url, the URL splitter, against the table kCases. Each text is parsed with default scheme
 * "dflt" and default port 99, and every stored field is compared through ExpectFields. One test
 * joins path, query and fragment with p_FullPath. Another parses each text with m_new, then
 * re-parses on the same object with p_Set2, to show that no field of the first parse carries over.
 */
#include <gtest/gtest.h>

#include "tests/net/printers.h"

#include <memory>

#include "engine/net/url.h"

namespace {

// One expected split. text is the input, and the rest are the fields c_Url must hold after parsing
// it, with port compared as an int.
struct Parsed {
    const char *text;
    const char *scheme, *username, *password, *domain;
    int port;
    const char *path, *query, *fragment;
};

// Every check after the first appends the input text, so a failure inside a loop names the case
// that caused it.
void ExpectFields(const c_Url &url, const Parsed &c) {
    EXPECT_EQ(url.m__url, String(c.text));
    EXPECT_EQ(url.m__scheme, String(c.scheme)) << c.text;
    EXPECT_EQ(url.m__username, String(c.username)) << c.text;
    EXPECT_EQ(url.m__password, String(c.password)) << c.text;
    EXPECT_EQ(url.m__domain, String(c.domain)) << c.text;
    // The table expects a number conversion here rather than a plain match: "host:" gives 0,
    // "host:12ab" gives 12 and "host: -7" gives -7.
    EXPECT_EQ(url.m__port, c.port) << c.text;
    EXPECT_EQ(url.m__path, String(c.path)) << c.text;
    EXPECT_EQ(url.m__query, String(c.query)) << c.text;
    EXPECT_EQ(url.m__fragment, String(c.fragment)) << c.text;
}

// Default scheme "dflt", default port 99.
const Parsed kCases[] = {
    {"http://host:8080/a/b?x=1#top", "http", "", "", "host", 8080, "/a/b", "x=1", "top"},
    {"host", "dflt", "", "", "host", 99, "/", "", ""},
    {"host/p?a#b?c", "dflt", "", "", "host", 99, "/p", "a", "b?c"},
    {"host/p#b?c", "dflt", "", "", "host", 99, "/p", "", "b?c"},
    {"host/a:b", "dflt", "", "", "host", 99, "/a:b", "", ""},
    {"host:", "dflt", "", "", "host", 0, "/", "", ""},
    {"", "dflt", "", "", "", 99, "/", "", ""},
    {"ftp://user:pw@files.example:21/x", "ftp", "user", "pw", "files.example", 21, "/x", "", ""},
    {"user@host/p", "dflt", "user", "", "host", 99, "/p", "", ""},
    {"host/p@q", "dflt", "", "", "host", 99, "/p@q", "", ""},          // "@" in the path is not user info
    {"host?mail=a@b", "dflt", "", "", "host", 99, "/", "mail=a@b", ""},  // nor in the query
    {"host?next=http://x", "dflt", "", "", "host", 99, "/", "next=http://x", ""},  // "://" past the end
    {"host:12ab/p", "dflt", "", "", "host", 12, "/p", "", ""},         // leading digits
    {"host: -7?q", "dflt", "", "", "host", -7, "/", "q", ""},
    {"u:p:q@host", "dflt", "u", "p:q", "host", 99, "/", "", ""},
    {"h#", "dflt", "", "", "h", 99, "/", "", ""},
    {"h?#", "dflt", "", "", "h", 99, "/", "", ""},
    {"://h", "", "", "", "h", 99, "/", "", ""},
};

TEST(Url, SplitsTexts) {
    for (const Parsed &c : kCases) {
        // The unique_ptr owns the pointer that m_new returns and frees it at the end of each
        // iteration.
        std::unique_ptr<c_Url> url((new c_Url)->m_new(c.text, "dflt", 99));
        ExpectFields(*url, c);
        // The accessors must agree with the raw fields for every case.
        EXPECT_EQ(url->p_Domain(), String(c.domain));
        EXPECT_EQ(url->p_Port(), c.port);
    }
}

TEST(Url, FullPathJoinsPathQueryAndFragment) {
    struct Case {
        const char *text, *full;
    } cases[] = {
        {"http://host:8080/a/b?x=1#top", "/a/b?x=1#top"},
        {"host", "/"},
        {"host?q", "/?q"},
        {"host#f", "/#f"},
        {"host/p?#", "/p"},
    };
    // One object is reused for all cases, so each m_new must overwrite the previous parse. The
    // last case shows that an empty query and an empty fragment add no separator: "host/p?#" gives
    // "/p".
    c_Url url;
    for (const auto &c : cases) {
        url.m_new(c.text, "http", 80);
        EXPECT_EQ(url.p_FullPath(), String(c.full)) << c.text;
    }
}

// With 18 texts, this runs 324 ordered pairs, including each text parsed twice.
TEST(Url, ParsingAgainResetsEveryField) {
    // Every text after every other: nothing of the earlier one survives.
    for (const Parsed &first : kCases) {
        for (const Parsed &second : kCases) {
            // A fresh object per pair limits any leak to the one earlier parse.
            c_Url url;
            url.m_new(first.text, "dflt", 99);
            // p_Set2 takes no defaults, yet second's expectations still hold "dflt" and 99, so the
            // defaults given to m_new must survive a re-parse.
            url.p_Set2(second.text);
            ExpectFields(url, second);
        }
    }
}

}  // namespace
