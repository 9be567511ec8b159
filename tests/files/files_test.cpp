// Data paths, file loading and the stored state.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/app/bbgame.h"
#include "engine/files/files.h"
#include "tests/support/child.h"

namespace fs = std::filesystem;

namespace {

// Each test runs in a fresh working folder, where the state file lives.
class InTempDir : public ::testing::Test {
protected:
    // Each test gets a folder named from the process id and the test name, so parallel runs cannot
    // share one, and any folder left by a run that was killed part-way is cleared first. The
    // working folder moves into it because the state file is named relative to it.
    void SetUp() override {
        old_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("plim_files_" + std::to_string(getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
    }
    // Steps back to the old working folder before removing, so the process is never left inside a
    // deleted folder.
    void TearDown() override {
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    // Binary mode writes the bytes exactly as given, with no newline translation.
    static void Write(const std::string &name, const std::string &bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    static std::string Read(const std::string &name) {
        std::ifstream in(name, std::ios::binary);
        // Reads the whole file as raw bytes; a missing file gives an empty string.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path old_, dir_;
};

// A bare relative name gets the logical data prefix. Names starting with "./", "/", the prefix
// itself or a drive letter such as "C:/" pass through unchanged. A colon later in the path, as in
// "a/b:/c", is not taken as a drive. An empty name gives the bare prefix.
TEST(DataPath, FixDataPath) {
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"gfx/a.png", "vantor://data/gfx/a.png"},
        {"./a.png", "./a.png"},
        {"/a.png", "/a.png"},
        {"vantor://data/a.png", "vantor://data/a.png"},
        {"C:/a.png", "C:/a.png"},
        {"a/b:/c", "vantor://data/a/b:/c"},
        {"a.png", "vantor://data/a.png"},
        {"", "vantor://data/"},
    };
    for (const Case &c : cases) EXPECT_EQ(bb_data_FixDataPath(c.in), String(c.out)) << c.in;
}

// Each known logical root maps to a folder of the same name under the application folder. An
// unknown root or a cut-off prefix maps to an empty String, and paths that are not logical come
// back unchanged.
TEST(DataPath, LogicalRootsMapBelowTheApplicationFolder) {
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"vantor://data/x", "/app/data/x"},
        {"vantor://data/gfx/a b.png", "/app/data/gfx/a b.png"},
        {"vantor://internal/s", "/app/internal/s"},
        {"vantor://external/e", "/app/external/e"},
        {"vantor://other/x", ""},
        {"vantor:", ""},
        {"plain/file", "plain/file"},
        {"/abs/file", "/abs/file"},
    };
    for (const Case &c : cases) {
        String internal;
        EXPECT_EQ(bbMapLogicalPath("/app", internal, c.in), String(c.out)) << c.in;
    }
    // The String passed by reference receives the internal folder the first time a path under the
    // internal root is mapped.
    String internal;
    bbMapLogicalPath("/app", internal, "vantor://internal/a");
    EXPECT_EQ(internal, String("/app/internal"));  // worked out once and kept
}

TEST(DataPath, ExecutableFolderHoldsTheTestProgram) {
    String folder = bbExecutableFolder();
    ASSERT_FALSE(folder.Empty());
    EXPECT_FALSE(folder.EndsWith("/"));
    // readlink does not write a terminating zero, so one byte is held back and the array starts
    // zeroed.
    char self[PATH_MAX] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    EXPECT_EQ(fs::path(self).parent_path().string(), folder.ToUtf8());
}

// The cases show that a UTF-16LE byte order mark is honoured and the trailing odd byte dropped. A
// byte that is not valid UTF-8, here E9, comes out as the code point of the same value. Valid
// multi-byte UTF-8 decodes normally.
TEST_F(InTempDir, LoadStateDecodesTheFile) {
    BBGame game;
    EXPECT_EQ(game.LoadState(), String());  // missing
    struct Case {
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {"", u""},
        {"A", u"A"},
        {std::string("\xFF\xFE\x41\x00\x42", 5), u"A"},
        {"\xE9\x41", u"\u00E9A"},
        {"UZAR_v2.0|\xE2\x82\xAC", u"UZAR_v2.0|\u20AC"},
    };
    for (const Case &c : cases) {
        Write(".vantorstate", c.bytes);
        EXPECT_EQ(game.LoadState().Units(), c.text);
    }
}

TEST_F(InTempDir, SaveStateRoundTripsEveryUnit) {
    BBGame game;
    std::u16string all;
    // A stride of 97 samples the whole 16-bit range in about 700 units, and the edge units are
    // added explicitly.
    for (int u = 1; u < 0x10000; u += 97) all.push_back(static_cast<char16_t>(u));
    for (char16_t u : {0x0800, 0xFFFF, 0xD800, 0xDFFF}) all.push_back(u);  // surrogate halves too
    String text(all);
    EXPECT_EQ(game.SaveState(text), 0);
    EXPECT_EQ(game.LoadState(), text);
    EXPECT_EQ(game.SaveState(String()), 0);
    EXPECT_EQ(Read(".vantorstate"), "");
    EXPECT_EQ(game.SaveState(String(u"\u0800", 1)), 0);
    EXPECT_EQ(Read(".vantorstate"), "\xE0\xA0\x80");
    // No temporary files are left behind.
    int files = 0;
    for (auto &entry : fs::directory_iterator(".")) files += entry.is_regular_file();
    EXPECT_EQ(files, 1);
}

// The file size limit and the ignored SIGXFSZ make over-long writes fail instead of killing the
// process. They run in a child so the test process keeps normal limits. std::_Exit ends the child
// without running exit handlers.
TEST_F(InTempDir, FailedSaveLeavesThePreviousProfile) {
    BBGame game;
    ASSERT_EQ(game.SaveState("UZAR_v2.0|previous"), 0);
    // The disk "fills up" during the write: the file size limit stops it.
    auto r = plimtest::RunInChild([] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{16, 16};
        setrlimit(RLIMIT_FSIZE, &limit);
        BBGame child;
        int status = child.SaveState(String(std::u16string(5000, u'x')));
        std::printf("%d", status);
        std::fflush(stdout);
        std::_Exit(0);
    });
    EXPECT_EQ(r.out, "-2");
    EXPECT_EQ(Read(".vantorstate"), "UZAR_v2.0|previous");
    int files = 0;
    for (auto &entry : fs::directory_iterator(".")) files += entry.is_regular_file();
    EXPECT_EQ(files, 1);
}

// -1 means the file could not be created at all.
TEST_F(InTempDir, SaveWhereNoFileCanBeCreatedFails) {
    EXPECT_EQ(bbSaveTextFile("no/such/folder/.vantorstate", "x"), -1);
    EXPECT_EQ(bbSaveTextFile("", "x"), -1);
}

// A folder in the file's place gives -2, a different code from a missing folder, and the folder is
// left untouched.
TEST_F(InTempDir, SaveOverAFolderFailsAndKeepsIt) {
    fs::create_directories("taken/inner");
    EXPECT_EQ(bbSaveTextFile("taken", "x"), -2);
    EXPECT_TRUE(fs::is_directory("taken/inner"));
}

TEST_F(InTempDir, LoadDataReadsWholeFilesAcrossBlocks) {
    BBGame game;
    // The sizes cover empty, short, exactly one 4096-byte block and three blocks plus 17. The i*7
    // pattern makes any misplaced block show as a content mismatch.
    std::string big(4096 * 3 + 17, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    for (const std::string &content : {std::string(), std::string("abc"), std::string(4096, 'z'), big}) {
        Write("blob.bin", content);
        int length = -1;
        unsigned char *data = game.LoadData("blob.bin", &length);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(length, static_cast<int>(content.size()));
        EXPECT_EQ(std::string(reinterpret_cast<char *>(data), static_cast<std::size_t>(length)), content);
        std::free(data);
    }
    // A missing file returns null and leaves the length as it was, so 5 must survive.
    int length = 5;
    EXPECT_EQ(game.LoadData("missing.bin", &length), nullptr);
    EXPECT_EQ(length, 5);
    EXPECT_EQ(game.LoadString("missing.txt"), String());
}

// The bytes 01 02 03 04 read back as 0x04030201. Only two bytes then remain, too few for an int,
// so the next read gives -1.
TEST_F(InTempDir, ReadIntIsLittleEndianAndShortReadsGiveMinusOne) {
    Write("ints", std::string("\x01\x02\x03\x04\xFF\xFF", 6));
    std::FILE *f = std::fopen("ints", "rb");
    EXPECT_EQ(readInt(f), 0x04030201);
    EXPECT_EQ(readInt(f), -1);
    std::fclose(f);
}

// Month is stored 1-based and year in full. An array shorter than seven gets only its leading
// values, a longer one keeps the rest, and an empty one must be accepted.
TEST(Date, FillsLocalTimeAsFarAsTheArrayReaches) {
    BBGame game;
    std::time_t before = std::time(nullptr);
    Array<int> date(7);
    game.GetDate(date);
    std::tm t{};
    localtime_r(&before, &t);
    EXPECT_EQ(date[0], t.tm_year + 1900);
    EXPECT_EQ(date[1], t.tm_mon + 1);
    EXPECT_GE(date[3], 0);
    EXPECT_LE(date[3], 23);
    EXPECT_EQ(date[6], 0);
    Array<int> shorter(2);
    game.GetDate(shorter);
    EXPECT_EQ(shorter[0], t.tm_year + 1900);
    Array<int> longer(9);
    longer[8] = 42;
    game.GetDate(longer);
    EXPECT_EQ(longer[8], 42);  // only seven values are given
    game.GetDate(Array<int>());
}

}  // namespace
