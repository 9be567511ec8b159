/*
 * Tests c_DataBuffer and the BBDataBuffer beneath it. The cases cover encoding and decoding
 * strings as utf8 and ascii, byte transfers cut to fit both the buffer and the array, and
 * overlapping copies. They also cover runtime errors for bad encodings and second allocations, and
 * loading files both directly and on a worker thread. Buffer builds a buffer in which every byte
 * holds one marker value, so a test can check that no write goes past its range. Contents reads
 * the raw bytes back for comparison.
 */
#include <gtest/gtest.h>

#include "tests/net/printers.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/bbgame.h"
#include "engine/net/databuffer.h"

namespace {

using Bytes = std::vector<int>;

// Allocates length bytes and sets every one to the low 8 bits of fill, which then marks bytes that
// were never touched.
std::unique_ptr<c_DataBuffer> Buffer(int length, int fill = 0) {
    std::unique_ptr<c_DataBuffer> buf((new c_DataBuffer)->m_new(length));
    for (int i = 0; i < length; ++i) buf->_data[i] = static_cast<unsigned char>(fill);
    return buf;
}

// Returns the raw bytes in [from, to) as values 0..255.
Bytes Contents(const c_DataBuffer &buf, int from, int to) {
    Bytes out;
    for (int i = from; i < to; ++i) out.push_back(buf._data[i]);
    return out;
}

// Wraps UTF-16 code units in a String, so cases can give their texts unit by unit.
String Units(std::u16string units) { return String(std::move(units)); }

TEST(DataBuffer, EncodesStringsAndReadsThemBack) {
    struct Case {
        std::u16string text;
        const char *encoding;
        Bytes bytes;
        std::u16string back;
    } cases[] = {
        {u"\u00E9", "utf8", {0xC3, 0xA9}, u"\u00E9"},
        {u"A\u20AC", "utf8", {0x41, 0xE2, 0x82, 0xAC}, u"A\u20AC"},
        {u"\u007F\u0080\u07FF\u0800", "utf8", {0x7F, 0xC2, 0x80, 0xDF, 0xBF, 0xE0, 0xA0, 0x80},
         u"\u007F\u0080\u07FF\u0800"},
        // A surrogate pair is two 3-byte sequences, one per unit.
        {u"\U0001F600", "utf8", {0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}, u"\U0001F600"},
        {u"\u00E9", "ascii", {0xE9}, u"\u00E9"},
        {u"\u0141\u20AC", "ascii", {0x41, 0xAC}, u"A\u00AC"},  // low 8 bits
        {u"", "utf8", {}, u""},
    };
    // Each case writes at offset 2 into a buffer of 0x55 markers. The call must return the byte
    // count n, and reading those n bytes back must give the expected text.
    for (const Case &c : cases) {
        auto buf = Buffer(16, 0x55);
        const int n = static_cast<int>(c.bytes.size());
        EXPECT_EQ(buf->p_PokeString(2, Units(c.text), c.encoding), n) << c.encoding;
        EXPECT_EQ(Contents(*buf, 2, 2 + n), c.bytes);
        // The marker byte just past the encoding must be untouched.
        EXPECT_EQ(buf->_data[2 + n], 0x55) << "writes nothing past the encoding";
        EXPECT_EQ(buf->p_PeekString(2, n, c.encoding).Units(), c.back);
    }
}

TEST(DataBuffer, DecodesStrings) {
    struct Case {
        Bytes bytes;
        const char *encoding;
        std::u16string text;
    } cases[] = {
        {{0xC3, 0xA9}, "utf8", u"\u00E9"},
        {{0xE2, 0x82, 0xAC, 0x41}, "utf8", u"\u20AC\u0041"},
        {{0xC0, 0x80}, "utf8", std::u16string(1, u'\0')},  // over-long forms are taken as decoded
        {{0xED, 0xA0, 0x80}, "utf8", std::u16string(1, static_cast<char16_t>(0xD800))},  // a lone surrogate too
        // Anything else falls back to one unit per byte, sign-extended.
        {{0xE9}, "utf8", u"\uFFE9"},                               // cut-off lead byte
        {{0x41, 0x80}, "utf8", u"\u0041\uFF80"},                   // stray continuation
        {{0xC3, 0x41}, "utf8", u"\uFFC3\u0041"},                   // bad continuation
        {{0xF0, 0x9F, 0x98, 0x80}, "utf8", u"\uFFF0\uFF9F\uFF98\uFF80"},  // four-byte lead
        {{0x41, 0xE2, 0x82}, "utf8", u"\u0041\uFFE2\uFF82"},       // cut off by the count
        {{0xFF, 0x7F}, "utf8", u"\uFFFF\u007F"},
        {{0xE9}, "ascii", u"\u00E9"},
        {{0xFF, 0x80, 0x00}, "ascii", std::u16string(u"\u00FF\u0080") + u'\0'},
    };
    for (const Case &c : cases) {
        auto buf = Buffer(8);
        // The bytes start at offset 1 of a zeroed 8-byte buffer, so decoding must stop at the
        // given count. For 0x41 0xE2 0x82, only those three bytes are read, giving the truncated
        // case.
        for (std::size_t i = 0; i < c.bytes.size(); ++i) buf->_data[1 + i] = static_cast<unsigned char>(c.bytes[i]);
        EXPECT_EQ(buf->p_PeekString(1, static_cast<int>(c.bytes.size()), c.encoding).Units(), c.text)
            << c.encoding << " case starting " << c.bytes[0];
    }
}

TEST(DataBuffer, CutsCountsToTheBufferAndTheArray) {
    auto buf = Buffer(1024, 0x11);
    // A 10-character text at 1020 writes 4 bytes and still reports 10.
    EXPECT_EQ(buf->p_PokeString(1020, "abcdefghij", "ascii"), 10);
    // Bytes 1016..1019 keep their 0x11 fill, and the last four hold 'a' to 'd'.
    EXPECT_EQ(Contents(*buf, 1016, 1024), (Bytes{0x11, 0x11, 0x11, 0x11, 'a', 'b', 'c', 'd'}));
    // At offset 1024 the full length is still reported, but no byte is written.
    EXPECT_EQ(buf->p_PokeString(1024, "xyz", "utf8"), 3) << "at the end: nothing fits";
    // PeekString2 reads from the address to the end of the buffer: 4 bytes from 1020.
    EXPECT_EQ(buf->p_PeekString2(1020, "ascii"), String("abcd"));
    // A count past the end is cut: from 1022, only 2 bytes remain.
    EXPECT_EQ(buf->p_PeekString(1022, 100, "ascii"), String("cd"));

    struct Case {
        int address, offset, count;
        int moved;
    } cases[] = {
        {0, 0, 4, 4},       // whole array
        {0, 2, 4, 2},       // cut by the array
        {1022, 0, 4, 2},    // cut by the buffer
        {1024, 0, 4, 0},    // at the end
        {2000, 0, 4, 0},    // past the end
        {-1, 0, 4, 0},      // before the start
        {0, -1, 4, 0},      // before the array
        {0, 0, -3, 0},      // negative count
    };
    // Each case pokes [1,2,3,4] into a zeroed buffer and counts the nonzero bytes. It then peeks
    // from buf into an array of 999 markers and counts the changed slots, and both counts must
    // equal moved. For example, at offset 2 with count 4, only array slots 2 and 3 exist, so 2
    // bytes move.
    for (const Case &c : cases) {
        auto dst = Buffer(1024, 0);
        Array<int> bytes{1, 2, 3, 4};
        dst->p_PokeBytes(c.address, bytes, c.offset, c.count);
        int moved = 0;
        for (int i = 0; i < 1024; ++i) moved += dst->_data[i] != 0;
        EXPECT_EQ(moved, c.moved) << "poke at " << c.address << " from " << c.offset;

        Array<int> back(4);
        for (int &b : back) b = 999;
        buf->p_PeekBytes(c.address, back, c.offset, c.count);
        int read = 0;
        for (int b : back) read += b != 999;
        EXPECT_EQ(read, c.moved) << "peek at " << c.address << " from " << c.offset;
    }
    // PeekBytes2 returns an array only as long as the bytes available: 4 from 1020, and none at or
    // past 1024.
    EXPECT_EQ(buf->p_PeekBytes2(1020, 10).Length(), 4);
    EXPECT_EQ(buf->p_PeekBytes2(1024, 10).Length(), 0);
    EXPECT_EQ(buf->p_PeekBytes2(5000, 10).Length(), 0);
}

TEST(DataBuffer, BytesAreLowBitsInAndSignedOut) {
    auto buf = Buffer(4);
    // Only the low 8 bits are stored, so -1 and 0x1FF both become 0xFF.
    buf->p_PokeBytes(0, Array<int>{0xFF, -1, 0x1FF, 0x80}, 0, 4);
    EXPECT_EQ(Contents(*buf, 0, 4), (Bytes{0xFF, 0xFF, 0xFF, 0x80}));
    // Bytes are read back as signed values: 0xFF gives -1 and 0x80 gives -128.
    Array<int> out = buf->p_PeekBytes2(0, 4);
    EXPECT_EQ(out[0], -1);
    EXPECT_EQ(out[3], -128);
}

TEST(DataBuffer, CopiesOverlappingRanges) {
    auto buf = Buffer(20);
    for (int i = 0; i < 20; ++i) buf->_data[i] = static_cast<unsigned char>(i);
    // The result shows bytes 5..14 landing at 0..9 of the same buffer, each read before it is
    // overwritten, while bytes 10 onward beyond the range keep their values.
    buf->p_CopyBytes(5, buf.get(), 0, 10);  // down, overlapping
    EXPECT_EQ(Contents(*buf, 0, 12), (Bytes{5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 10, 11}));

    for (int i = 0; i < 20; ++i) buf->_data[i] = static_cast<unsigned char>(i);
    // Bytes 0..9 go to 5..14. The repeated 0..4 shows the source was read before being
    // overwritten, as with memmove.
    buf->p_CopyBytes(0, buf.get(), 5, 10);  // up, overlapping
    EXPECT_EQ(Contents(*buf, 0, 16), (Bytes{0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15}));

    auto small = Buffer(4, 0x77);
    // Only 2 bytes fit at offset 2 of the 4-byte buffer, so only source bytes 0 and 1 are copied.
    buf->p_CopyBytes(0, small.get(), 2, 10);  // cut by the destination
    EXPECT_EQ(Contents(*small, 0, 4), (Bytes{0x77, 0x77, 0, 1}));
    // Only 2 bytes exist from offset 18 of the 20-byte source, so only small's first two bytes
    // change.
    buf->p_CopyBytes(18, small.get(), 0, 10);  // cut by the source
    EXPECT_EQ(Contents(*small, 0, 4), (Bytes{18, 19, 0, 1}));
}

TEST(DataBuffer, UnknownEncodingsAndSecondAllocationsAreRuntimeErrors) {
    // Encoding names are matched exactly: "UTF8" is refused, and the message ends with the name
    // that was given.
    nettest::ExpectRuntimeError([] { Buffer(8)->p_PokeString(0, "x", "UTF8"); }, "Invalid string encoding:UTF8");
    nettest::ExpectRuntimeError([] { Buffer(8)->p_PeekString(0, 2, "latin1"); }, "Invalid string encoding:latin1");
    // The encoding is checked even for a zero count at the buffer's end.
    nettest::ExpectRuntimeError([] { Buffer(8)->p_PeekString(8, 0, ""); }, "Invalid string encoding:");
    // Calling m_new on a buffer that already holds a block is a runtime error.
    nettest::ExpectRuntimeError([] { Buffer(8)->m_new(4); }, "Allocate DataBuffer failed");
}

TEST(DataBuffer, OwnsItsBlockAndLoadsFilesThroughTheGame) {
    BBDataBuffer raw;
    // _New accepts an existing block of the given length, and a second _New fails while that block
    // is held.
    EXPECT_TRUE(raw._New(3, std::malloc(3)));
    EXPECT_FALSE(raw._New(3)) << "already holds a block";
    // Discard leaves no block and a length of 0, after which a negative length fails and a length
    // of 0 succeeds.
    raw.Discard();
    EXPECT_EQ(raw._data, nullptr);
    EXPECT_EQ(raw.Length(), 0);
    EXPECT_FALSE(raw._New(-1));
    EXPECT_TRUE(raw._New(0));

    // Writes a 6-byte file, with 0xFF at index 2, into the build directory.
    std::string path = std::string(PLIM_BUILD_DIR) + "/net_load_test.bin";
    std::FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite("\x01\x02\xFFxyz", 1, 6, f);
    std::fclose(f);

    BBDataBuffer loaded;
    // _Load fails while no BBGame exists, and succeeds once one is on the stack.
    EXPECT_FALSE(loaded._Load(path.c_str())) << "no game object";
    BBGame game;
    EXPECT_TRUE(loaded._Load(path.c_str()));
    EXPECT_EQ(loaded.Length(), 6);
    EXPECT_EQ(loaded._data[2], 0xFF);
    EXPECT_FALSE(loaded._Load(path.c_str())) << "already holds a block";
    BBDataBuffer missing;
    EXPECT_FALSE(missing._Load((path + ".missing").c_str()));

    // On a worker thread, the loaded buffer becomes the thread's result.
    struct Loader : c_Thread {
        // On the worker, _LoadAsync sets the thread's result to the buffer when the file exists,
        // and to null when it is missing.
        void Run__UNSAFE__() override { buffer._LoadAsync(path, this); }
        BBDataBuffer buffer;
        String path;
    };
    // Runs once with the file present and once with it missing; the missing case leaves the result
    // null and the buffer empty.
    for (bool exists : {true, false}) {
        Loader loader;
        loader.path = exists ? String(path.c_str()) : String((path + ".missing").c_str());
        loader.Start();
        for (int i = 0; i < 5000 && loader.IsRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_FALSE(loader.IsRunning());
        EXPECT_EQ(loader.Result(), exists ? &loader.buffer : nullptr);
        EXPECT_EQ(loader.buffer.Length(), exists ? 6 : 0);
    }
    // Deletes the temporary file written above.
    std::remove(path.c_str());
}

}  // namespace
