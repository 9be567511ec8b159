// Set-up for the online score tests: the real game object and framework
// state, a data folder of the test's own holding the settings file, score
// servers on loopback, and the decoding of a report as a server does it.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "framework/report_keyword.h"
#include "framework/scramble.h"
#include "framework/uzar.h"
#include "game/my_game.h"
#include "game/online_client.h"
#include "tests/framework/fixture.h"
#include "tests/net/loopback.h"
#include "tests/net/printers.h"

namespace onlinetest {

constexpr char kKeyword[] = "Plimwick Paints Every Tile While Hoppers Dodge Foes";

inline std::string Base(int port) { return "http://127.0.0.1:" + std::to_string(port); }

// The report as the server reads it: the query's Score value with the escape
// tokens turned back, unscrambled. Empty when there is none.
inline std::string DecodeReport(const std::string &request, const char *keyword = kKeyword, int game = 513) {
    const std::string key = "&Score=";
    auto at = request.find(key);
    auto end = request.find(" HTTP/1.0");
    if (at == std::string::npos || end == std::string::npos || end < at) return "";
    std::string text = request.substr(at + key.size(), end - at - key.size());
    static const char *const rows[][2] = {
        {"&", "*!A!*"}, {"\\", "*!B!*"}, {"'", "*!C!*"}, {"`", "*!D!*"}, {"\"", "*!E!*"}, {"/", "*!F!*"},
        {">", "*!G!*"}, {"#", "*!H!*"},  {"^", "*!I!*"}, {"{", "*!J!*"}, {"}", "*!K!*"},  {"<", "*!L!*"},
        {"|", "*!M!*"}, {"%", "*!P!*"},  {"?", "*!Q!*"}, {"+", "*!R!*"}, {"$", "*!S!*"},  {",", "*!T!*"},
        {" ", "*!U!*"},
    };
    for (const auto &row : rows) {
        for (std::size_t p = text.find(row[1]); p != std::string::npos; p = text.find(row[1], p + 1))
            text.replace(p, 5, row[0]);
    }
    std::string plain;
    std::u16string k;
    for (const char *c = keyword; *c; ++c) k += static_cast<char16_t>(*c);
    if (!scramble::Unscramble(scramble::MakeTable(k, game), text, plain)) return "<not scrambled text>";
    return plain;
}

class Online : public ::testing::Test {
protected:
    void SetUp() override {
        bb_uzar_InitState();
        sources_ = bb_asyncevent__sources.size();
        game_.dataDir = data_.str();
        WriteSettings("url=http://127.0.0.1:9\nkeyword=" + std::string(kKeyword) + "\n");
        // What start-up does.
        bb_uzar_UZAR_AllowName = 1;
        bb_uzar_SetGameNumber(513);
        bb_uzar_SetKeyword(bb_game_ScoreKeyword());
        SetName("Ann{Bo");
        bb_uzar_UZAR_UserIDA = 20240305;
        bb_uzar_UZAR_UserIDB = 90702041;
    }
    void TearDown() override {
        // Whatever is still under way ends, and everything of it is freed.
        EXPECT_TRUE(nettest::PumpUntil([&] { return !app_.m__webRequest; }, 40000)) << "a request never finished";
        EXPECT_TRUE(nettest::PumpUntil([] { return bb_game_FreeFinishedRequests() == 0; }));
        EXPECT_EQ(bb_asyncevent__sources.size(), sources_) << "no socket is left behind";
    }

    void WriteSettings(const std::string &text) { std::ofstream(data_.str() + "/online.cfg", std::ios::binary) << text; }
    void PointAt(int port) { WriteSettings("url=" + Base(port) + "\nkeyword=" + kKeyword + "\n"); }

    // The stored name, one slot per character (code minus 32).
    static void SetName(const std::string &name) {
        for (int i = 0; i < 16; ++i)
            bb_uzar_UZAR_Username[i] = i < static_cast<int>(name.size()) ? name[static_cast<std::size_t>(i)] - 32 : 0;
    }

    // Runs the updates until the request in flight has been handled.
    bool Settle() {
        return nettest::PumpUntil([&] { return !app_.m__webRequest; }, 40000);
    }

    plimtest::ScratchDir data_{"plim_online"};
    plimtest::TestGame game_;
    c_MyGame app_;
    std::size_t sources_ = 0;
};

}  // namespace onlinetest
