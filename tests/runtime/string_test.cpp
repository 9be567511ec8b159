/*
 * Tests the runtime String and Array types. They cover the shared empty value and value semantics,
 * decoding file bytes into UTF-16 units, UTF-8 encoding, integer parsing and formatting, slicing,
 * searching, splitting, and Array's zero fill and shared storage. The last test checks the runtime
 * error on an out-of-range index, which runs in a child process because it ends that process.
 */
#include <gtest/gtest.h>

#include "engine/runtime/runtime.h"
#include "tests/support/child.h"

namespace {

// Builds a String from raw UTF-16 code units, so tests can hold lone surrogates and units beyond
// ASCII.
String Units(std::initializer_list<char16_t> units) { return String(std::u16string(units)); }

TEST(String, SharesTheEmptyValueAndCopiesByValue) {
    String a;
    String b = a + String();
    // Two empty values reached by different paths point at the same data.
    EXPECT_EQ(a.Data(), b.Data());
    String c("abc");
    String d = c;
    // Appending to c leaves the earlier copy d unchanged.
    c += "d";
    EXPECT_EQ(d, String("abc"));
    EXPECT_EQ(c, String("abcd"));
}

// A byte-order mark picks little-endian (FF FE), big-endian (FE FF) or UTF-8 (EF BB BF). Without a
// mark, the bytes are read as UTF-8 if the whole buffer is valid and byte per unit otherwise. For
// example, FF FE 41 00 42 yields 'A' from the pair 41 00 and drops the lone 42.
TEST(String, DecodesFileContent) {
    struct Case {
        std::vector<unsigned char> bytes;
        std::u16string units;
    } cases[] = {
        {{}, u""},
        {{0x41}, u"A"},
        {{0xFF, 0xFE, 0x41, 0x00, 0x42}, u"A"},        // little-endian, odd byte dropped
        {{0xFE, 0xFF, 0x00, 0x41, 0x20, 0xAC}, u"A\u20AC"},  // big-endian
        {{0xFE, 0xFF}, u""},
        {{0xEF, 0xBB, 0xBF, 0x41}, u"A"},              // UTF-8 mark
        {{0xEF, 0xBB}, u"\u00EF\u00BB"},               // too short for a mark: fallback
        {{0xE9, 0x41}, u"\u00E9A"},                    // not UTF-8: byte per unit
        {{0xC3, 0xA9}, u"\u00E9"},
        {{0xE2, 0x82, 0xAC}, u"\u20AC"},
        {{0xC0, 0x80}, std::u16string(1, u'\0')},      // overlong forms are accepted
        {{0xF0, 0x9F, 0x98, 0x80}, u"\u00F0\u009F\u0098\u0080"},  // four-byte lead
        {{0x41, 0xE2, 0x82}, u"A\u00E2\u0082"},        // cut off by the end
        {{0xEF, 0xBB, 0xBF, 0xE9}, u"\u00E9"},         // mark, then fallback after it
    };
    for (const Case &c : cases) {
        EXPECT_EQ(String::DecodeText(c.bytes.data(), c.bytes.size()).Units(), c.units)
            << "case of " << c.bytes.size() << " bytes";
    }
}

TEST(String, EncodesUtf8ThatDecodesBackEqual) {
    // The units sit on each UTF-8 length boundary: 0x7F takes one byte, 0x80 and 0x7FF two, 0x800
    // three. D83D DE00 is a surrogate pair. DecodeText falls back on a four-byte lead, so equality
    // below requires each surrogate to be written as its own three-byte sequence.
    String text = Units({u'A', 0x7F, 0x80, 0x7FF, 0x800, 0x20AC, 0xD83D, 0xDE00, 0xFFFF});
    std::string bytes = text.ToUtf8();
    EXPECT_EQ(bytes.substr(0, 1), "A");
    EXPECT_EQ(bytes.substr(bytes.size() - 3), "\xEF\xBF\xBF");
    auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    EXPECT_EQ(String::DecodeText(p, bytes.size()), text);
    EXPECT_EQ(String(Units({0x20AC})).ToUtf8(), "\xE2\x82\xAC");
}

TEST(String, ConvertsNumbers) {
    struct Case {
        const char *text;
        int value;
    } cases[] = {{"  42abc", 42}, {"abc", 0}, {"-7", -7}, {"+5", 5}, {"", 0}, {"\t\n 9", 9},
                 {"- 3", 0},      {"99999999999", 2147483647},    {"-99999999999", -2147483647 - 1}};
    // Leading whitespace is skipped, then an optional sign and digits up to the first non-digit,
    // with the result clamped to the int range. "- 3" gives 0 because the space after the sign
    // ends the number.
    for (const Case &c : cases) EXPECT_EQ(String(c.text).ToInt(), c.value) << c.text;
    // Only the first 63 units count.
    EXPECT_EQ((String(std::u16string(62, u' ')) + "12").ToInt(), 1);
    // Only the low byte of each unit is looked at.
    EXPECT_EQ(Units({0x0131, 0x0132}).ToInt(), 12);
    // The smallest int formats without overflow.
    EXPECT_EQ(String(-2147483647 - 1), String("-2147483648"));
    EXPECT_EQ(String(0), String("0"));
    EXPECT_EQ(String(513), String("513"));
}

// Slice takes start and an exclusive end, counts negative positions from the end and clamps them.
// A start past the end gives an empty string, Find gives -1 when nothing matches, and Split keeps
// empty pieces, so "a|b||c" has 4.
TEST(String, SlicesFindsAndSplits) {
    String s("Plimwick");
    EXPECT_EQ(s.Slice(1, 4), String("lim"));
    EXPECT_EQ(s.Slice(-4), String("wick"));
    EXPECT_EQ(s.Slice(5, 2), String());
    EXPECT_EQ(s.Slice(-100, 100), s);
    EXPECT_EQ(s.Find("i"), 2);
    EXPECT_EQ(s.Find("i", 3), 5);
    EXPECT_EQ(s.FindLast("i"), 5);
    EXPECT_EQ(s.Find("z"), -1);
    Array<String> parts = String("a|b||c").Split("|");
    ASSERT_EQ(parts.Length(), 4);
    EXPECT_EQ(parts[2], String());
    EXPECT_EQ(String("-").Join(parts), String("a-b--c"));
    EXPECT_EQ(String("a.b.c").Replace(".", "::"), String("a::b::c"));
    EXPECT_EQ(String("  x ").Trim(), String("x"));
    EXPECT_EQ(String("aB1").ToUpper(), String("AB1"));
}

TEST(Array, IsZeroFilledAndShared) {
    Array<int> a(3);
    // Copying an Array shares its storage, so a write through b shows in a.
    Array<int> b = a;
    b[1] = 7;
    EXPECT_EQ(a[1], 7);
    EXPECT_EQ(a[0], 0);
    Array<String> texts(2);
    EXPECT_TRUE(texts[1].Empty());
    Array<int> none(-5);
    EXPECT_EQ(none.Length(), 0);
}

// a[2] is one past the end of a length-2 array. The child must exit with status 255 after printing
// the message.
TEST(Array, IndexOutsideIsARuntimeError) {
    Array<int> a(2);
    auto r = plimtest::RunInChild([&] { a[2] = 1; });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "Vantor Runtime Error : Array index out of range\n\n");
}

}  // namespace
