// The online score client: the real game object reporting to scripted score
// servers on loopback through the real HTTP client, and reading their replies
// into the online mirror.
#include "tests/game/online_fixture.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <vector>

#include "tests/support/child.h"

namespace {

using nettest::ScriptedServer;
using onlinetest::DecodeReport;
using onlinetest::Online;

// From now on every socket() of this process fails with EMFILE; everything
// else goes on as before. For a child process only: it cannot be undone.
bool RefuseSockets() {
#if defined(__x86_64__)
    constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#endif
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_socket, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EMFILE & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

std::string Ok(const std::string &body) { return "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + body; }

// A reply with one block of 22 fields per game type; place k of type t is
// named "t<t>p<k>" and scores 1000 t + k.
std::string FullReply(int types = 3) {
    std::string reply = "OnlineScores{";
    for (int t = 1; t <= types; ++t) {
        // Each piece starts from a std::string: g++ 12 at -O3 takes a text
        // literal + string for an overlapping copy (a -Wrestrict false
        // positive that -Werror turns into a failed build).
        reply += std::string("type") + std::to_string(t) + "{";
        for (int k = 0; k < 5; ++k)
            reply += std::string("t") + std::to_string(t) + "p" + std::to_string(k) + "{" +
                     std::to_string(1000 * t + k) + "{x{y{";
        reply += "end{";
    }
    return reply;
}

TEST_F(Online, AReportCarriesTheBestScoresScrambledAndEscaped) {
    ScriptedServer server({{Ok("thanks")}}, ScriptedServer::End::Close);
    PointAt(server.Port());
    bb_uzar_UZAR_Score[20] = 1500;
    bb_uzar_UZAR_Score[30] = 12;
    bb_uzar_UZAR_Score[40] = 20;
    bb_uzar_UZAR_Score[50] = 3;
    bb_uzar_UZAR_Score[60] = 0;
    bb_uzar_UZAR_Score[70] = 0;
    bb_uzar_UZAR_Score[80] = 999;  // a fourth type is not reported
    app_.p_SendScores(0);
    ASSERT_NE(app_.m__webRequest, nullptr);
    EXPECT_EQ(bb_uzar_UZAR_CanSend, 0);
    EXPECT_EQ(bb_uzar_UZAR_WebQueue, 1);
    EXPECT_EQ(bb_uzar_UZAR_WebReceived, String("N/A"));
    ASSERT_TRUE(Settle());
    server.Stop();

    const std::string request = server.Request();
    EXPECT_EQ(request.rfind("GET //Scores.php?Game=0513&Score=", 0), 0u) << request;
    EXPECT_NE(request.find(" HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n"), std::string::npos) << request;
    // Nothing in the query that a server would split or decode.
    const std::string query = request.substr(0, request.find(" HTTP/1.0"));
    EXPECT_EQ(query.find_first_of(" {}#&\"<>|%+,$^`'\\", 4), query.rfind("&Score=")) << query;

    const std::string id = bb_uzar_MyUserID().ToUtf8(), name = bb_uzar_MyName().Replace("{", " ").ToUtf8();
    EXPECT_EQ(DecodeReport(request), id + "{" + name + "{0513{0001{0000{1500{12{20{3{0{0{UZAR{");
    EXPECT_EQ(name, "Ann Bo       ") << "the name's own { goes out as a space";
    EXPECT_EQ(id, "20240305090702041");
    EXPECT_EQ(bb_uzar_UZAR_WebQueue, 2);
    EXPECT_EQ(bb_uzar_UZAR_WebReceived, String("thanks"));
    EXPECT_EQ(bb_uzar_UZAR_CanSend, 1);
    EXPECT_EQ(bb_uzar_UZAR_OnlineBoard, 0) << "not an online table";
}

TEST_F(Online, TheEscapeTableCoversEveryCharacterAQueryCannotCarry) {
    struct Case {
        const char *text;
        const char *sent;
    } cases[] = {
        {"&\\'`\"/>#^{}<|%?+$, ",
         "*!A!**!B!**!C!**!D!**!E!**!F!**!G!**!H!**!I!**!J!**!K!**!L!**!M!**!P!**!Q!**!R!**!S!**!T!**!U!*"},
        {"a{b{{c", "a*!J!*b*!J!**!J!*c"},
        // Tokens are never escaped again; their own characters pass.
        {"*!J!*=~;:[]@_-.", "*!J!*=~;:[]@_-."},
        {"NO no 09", "NO*!U!*no*!U!*09"},
        {"", ""},
    };
    for (const Case &c : cases) {
        ScriptedServer server({{Ok("")}}, ScriptedServer::End::Close);
        app_.p_GetURL(String(onlinetest::Base(server.Port()).c_str()) + "/Scores.php?Game=0513&Score=", c.text, 1);
        ASSERT_TRUE(Settle()) << c.text;
        server.Stop();
        EXPECT_EQ(server.Request(), std::string("GET //Scores.php?Game=0513&Score=") + c.sent +
                                        " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n")
            << c.text;
    }
    // Without escaping the text goes as it is.
    ScriptedServer server({{Ok("")}}, ScriptedServer::End::Close);
    app_.p_GetURL(String(onlinetest::Base(server.Port()).c_str()) + "/x?a=", "b{c", 0);
    ASSERT_TRUE(Settle());
    server.Stop();
    EXPECT_EQ(server.Request().substr(0, 14), "GET //x?a=b{c ");
}

TEST_F(Online, RepliesFillTheOnlineMirror) {
    const std::string full = FullReply();
    struct Case {
        const char *what;
        std::string reply;
        int board;                              // OnlineBoard afterwards
        std::vector<std::pair<int, std::string>> names;  // slot, name
        std::vector<std::pair<int, int>> scores;         // slot, score
    } cases[] = {
        {"three full blocks",
         full,
         1,
         {{20, "t1p0"}, {24, "t1p4"}, {40, "t2p0"}, {43, "t2p3"}, {60, "t3p0"}, {64, "t3p4"}, {25, ""}, {80, ""}},
         {{20, 1000}, {24, 1004}, {42, 2002}, {64, 3004}, {25, 0}, {65, 0}, {80, 0}}},
        // Ten fields: the first block is cut after place 1's name.
        {"ten fields",
         "OnlineScores{b{Ann{500{x{y{Bob{400{x{Cy",
         1,
         {{20, "Ann"}, {21, "Bob"}, {22, ""}, {40, ""}, {60, ""}},
         {{20, 500}, {21, 400}, {22, 0}, {40, 0}, {64, 0}}},
        {"only the tag", "OnlineScores", 1, {{20, ""}, {64, ""}}, {{20, 0}, {64, 0}}},
        {"names made safe",
         std::string("OnlineScores{b{A very long name indeed{7{x{y{tab\there\x01{8{x{y{\xC3\xA9t\xC3\xA9{9"),
         1,
         {{20, "A very long n"}, {21, "tab here "}, {22, " t "}},
         {{20, 7}, {21, 8}, {22, 9}}},
        {"scores that are not numbers", "OnlineScores{b{A{12abc{x{y{B{-5{x{y{C{99999999999{x{y{D{{x{y{E{ 42",
         1, {{20, "A"}, {24, "E"}}, {{20, 12}, {21, -5}, {22, 2147483647}, {23, 0}, {24, 42}}},
    };
    for (const Case &c : cases) {
        bb_uzar_UZAR_OnScore[20] = -1;  // each reply overwrites what it covers
        ScriptedServer server({{Ok(c.reply)}}, ScriptedServer::End::Close);
        PointAt(server.Port());
        bb_uzar_UZAR_CanSend = 1;
        app_.p_SendScores(0);
        ASSERT_NE(app_.m__webRequest, nullptr) << c.what;
        ASSERT_TRUE(Settle()) << c.what;
        EXPECT_EQ(bb_uzar_UZAR_WebReceived, String(c.reply.c_str())) << c.what;
        EXPECT_EQ(bb_uzar_UZAR_CanSend, 1) << c.what;
        EXPECT_EQ(bb_uzar_UZAR_OnlineBoard, c.board) << c.what;
        for (const auto &[slot, name] : c.names) EXPECT_EQ(bb_uzar_UZAR_OnName[slot].ToUtf8(), name) << c.what << " " << slot;
        for (const auto &[slot, score] : c.scores) EXPECT_EQ(bb_uzar_UZAR_OnScore[slot], score) << c.what << " " << slot;
    }
}

TEST_F(Online, RepliesThatAreNotTablesLeaveTheMirrorAlone) {
    // A good table first.
    {
        ScriptedServer server({{Ok(FullReply())}}, ScriptedServer::End::Close);
        PointAt(server.Port());
        app_.p_SendScores(0);
        ASSERT_TRUE(Settle());
    }
    ASSERT_EQ(bb_uzar_UZAR_OnlineBoard, 1);
    struct Case {
        const char *what;
        std::string reply;
        int board;
    } cases[] = {
        // Passes the first test, not the second: the online panel is hidden.
        {"OnlineScoresX", "OnlineScoresX{b{Eve{9999{x{y", 0},
        {"something else", "Server busy", 1},
        {"empty", "", 1},
        {"lower case tag", "onlinescores{b{Eve{9999", 1},
        {"failed request", "", 1},
    };
    for (const Case &c : cases) {
        bb_uzar_UZAR_OnlineBoard = 1;
        std::vector<ScriptedServer::Step> steps{{Ok(c.reply)}};
        if (std::string(c.what) == "failed request") steps = {{"garbage without a status line"}};
        ScriptedServer server(steps, ScriptedServer::End::Close);
        PointAt(server.Port());
        app_.p_SendScores(0);
        ASSERT_NE(app_.m__webRequest, nullptr) << c.what;
        ASSERT_TRUE(Settle()) << c.what;
        EXPECT_EQ(bb_uzar_UZAR_CanSend, 1) << c.what;
        EXPECT_EQ(bb_uzar_UZAR_WebQueue, 2) << c.what;
        EXPECT_EQ(bb_uzar_UZAR_OnlineBoard, c.board) << c.what;
        EXPECT_EQ(bb_uzar_UZAR_OnName[20], String("t1p0")) << c.what;
        EXPECT_EQ(bb_uzar_UZAR_OnScore[64], 3004) << c.what;
    }
}

TEST_F(Online, AReportWhileOneIsInFlightIsDroppedAndTheNextGoesAfterTheReply) {
    // The first server hands over its reply but keeps the connection open, so
    // the exchange is not over until it closes.
    ScriptedServer first({{Ok(FullReply())}}, ScriptedServer::End::Silent);
    PointAt(first.Port());
    app_.p_SendScores(0);
    c_HttpRequest *inFlight = app_.m__webRequest;
    ASSERT_NE(inFlight, nullptr);
    ASSERT_TRUE(nettest::PumpUntil([&] { return !first.Request().empty(); }));

    ScriptedServer second({{Ok("OnlineScores{b{Zed{1")}}, ScriptedServer::End::Close);
    PointAt(second.Port());
    app_.p_SendScores(0);
    EXPECT_EQ(app_.m__webRequest, inFlight) << "dropped, not queued";
    // Resuming the application allows sending again; still one exchange at a
    // time.
    bb_uzar_UZAR_CanSend = 1;
    app_.p_SendScores(0);
    EXPECT_EQ(app_.m__webRequest, inFlight);
    app_.p_GetURL(String(onlinetest::Base(second.Port()).c_str()) + "/Scores.php?Game=0513&Score=", "x", 1);
    EXPECT_EQ(app_.m__webRequest, inFlight);
    nettest::PumpUntil([] { return false; }, 100);
    EXPECT_EQ(app_.m__webRequest, inFlight);

    first.Stop();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(bb_uzar_UZAR_CanSend, 1);
    EXPECT_EQ(bb_uzar_UZAR_OnName[20], String("t1p0"));
    EXPECT_TRUE(second.Request().empty()) << "nothing reached the second server meanwhile";

    app_.p_SendScores(0);
    ASSERT_NE(app_.m__webRequest, nullptr);
    ASSERT_TRUE(Settle());
    second.Stop();
    EXPECT_FALSE(DecodeReport(second.Request()).empty());
    EXPECT_EQ(bb_uzar_UZAR_OnName[20], String("Zed"));
    EXPECT_EQ(bb_uzar_UZAR_OnName[21], String(""));
}

TEST_F(Online, AFailedRequestAllowsSendingAgain) {
    struct Case {
        const char *what;
        std::vector<ScriptedServer::Step> steps;
        ScriptedServer::End end;
        int maxBody, deadline;
    } cases[] = {
        {"not HTTP", {{"hello"}}, ScriptedServer::End::Close, -1, -1},
        {"a body past the limit", {{Ok(FullReply() + std::string(5000, 'z'))}}, ScriptedServer::End::Close, 2000, -1},
        {"an endless body", {{Ok("OnlineScores{")}}, ScriptedServer::End::Endless, c_HttpRequest::kMaxBodyBytes, -1},
        {"a silent server", {{"HTTP/1.0 200 OK\r\n"}}, ScriptedServer::End::Silent, -1, 300},
        {"refused", {}, ScriptedServer::End::Close, -1, -1},
    };
    for (const Case &c : cases) {
        nettest::RefusingPort refusing;
        std::optional<ScriptedServer> server;
        if (!c.steps.empty()) server.emplace(c.steps, c.end);
        PointAt(server ? server->Port() : refusing.Port());
        bb_uzar_UZAR_OnlineBoard = 0;
        app_.p_SendScores(0);
        ASSERT_NE(app_.m__webRequest, nullptr) << c.what;
        app_.m__webRequest->p_SetLimits(c.maxBody, c.deadline);
        ASSERT_TRUE(Settle()) << c.what;
        EXPECT_EQ(bb_uzar_UZAR_CanSend, 1) << c.what;
        EXPECT_EQ(bb_uzar_UZAR_WebQueue, 2) << c.what;
        EXPECT_EQ(bb_uzar_UZAR_WebReceived, String()) << c.what;
        EXPECT_EQ(bb_uzar_UZAR_OnlineBoard, 0) << c.what;
        EXPECT_EQ(bb_uzar_UZAR_OnName[20], String()) << c.what;
    }
}

// The system refuses the socket for real: a seccomp filter in a child
// process makes every socket() call fail with EMFILE, as an exhausted
// descriptor table would (a lowered descriptor limit cannot do it: the
// settings file is read just before the socket is made). That fails the
// report, said once however often it happens, and the game goes on: the
// request completes as failed and the next report may go.
TEST_F(Online, ASocketTheSystemWillNotGiveFailsTheReportNotTheGame) {
    auto r = plimtest::RunInChild([&] {
        if (!RefuseSockets()) {
            std::printf("cannot install the filter\n");
            std::_Exit(1);
        }
        for (int attempt = 0; attempt < 2; ++attempt) {
            app_.p_SendScores(0);
            const bool sent = app_.m__webRequest != nullptr;
            const bool settled = Settle();
            std::printf("report %d: %s, %s, may send again %s, board %d\n", attempt, sent ? "asked" : "not asked",
                        settled ? "completed" : "never completed", bb_uzar_UZAR_CanSend == 1 ? "yes" : "no",
                        bb_uzar_UZAR_OnlineBoard);
        }
        std::fflush(stdout);
        std::_Exit(0);
    });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "net: cannot open a socket: Too many open files; its requests fail\n"
              "report 0: asked, completed, may send again yes, board 0\n"
              "report 1: asked, completed, may send again yes, board 0\n");
}

TEST_F(Online, NothingIsSentWhenReportsAreNotAllowed) {
    nettest::RefusingPort nowhere;
    struct Case {
        const char *what;
        std::function<void()> arrange;
    } cases[] = {
        {"online scores not allowed", [] { bb_uzar_UZAR_AllowName = 0; }},
        {"sending not allowed", [] { bb_uzar_UZAR_CanSend = 0; }},
        {"no settings file", [this] { std::filesystem::remove(data_.path() / "online.cfg"); }},
        {"empty settings file", [this] { WriteSettings(""); }},
        {"settings file with a bad address", [this] { WriteSettings("url=https://127.0.0.1\nkeyword=Abc\n"); }},
        {"no keyword set", [] { bb_uzar_UZAR_Keyword = String(); }},
    };
    for (const Case &c : cases) {
        PointAt(nowhere.Port());
        bb_uzar_UZAR_AllowName = 1;
        bb_uzar_UZAR_CanSend = 1;
        bb_uzar_UZAR_Keyword = onlinetest::kKeyword;
        c.arrange();
        const int canSend = bb_uzar_UZAR_CanSend;
        app_.p_SendScores(0);
        EXPECT_EQ(app_.m__webRequest, nullptr) << c.what;
        EXPECT_EQ(bb_uzar_UZAR_CanSend, canSend) << c.what;
        EXPECT_EQ(bb_uzar_UZAR_WebQueue, 0) << c.what;
        EXPECT_EQ(bb_uzar_UZAR_WebReceived, String()) << c.what;
    }
}

TEST_F(Online, ANameNeverEnteredSendsNothing) {
    ScriptedServer server({{Ok(FullReply())}}, ScriptedServer::End::Close);
    PointAt(server.Port());
    SetName("Name");  // the default name, shown as "Enter Name"
    ASSERT_EQ(bb_uzar_MyName(), String("Enter Name   "));
    app_.p_SendScores(0);
    EXPECT_EQ(app_.m__webRequest, nullptr);
    EXPECT_EQ(bb_uzar_UZAR_CanSend, 1);
    SetName("Names");  // any other name is one the player entered
    app_.p_SendScores(0);
    EXPECT_NE(app_.m__webRequest, nullptr);
    ASSERT_TRUE(Settle());
}

TEST_F(Online, GameTypesAreReadOnlyWithinTheTables) {
    // Far more game types than the score area and the mirror hold.
    bb_uzar_UZAR_Levels = 100000;
    bb_uzar_UZAR_Score[20 * 499] = 77;
    ScriptedServer server({{Ok(FullReply(3))}}, ScriptedServer::End::Close);
    PointAt(server.Port());
    app_.p_SendScores(0);
    ASSERT_TRUE(Settle());
    server.Stop();
    const std::string report = DecodeReport(server.Request());
    // 499 types of two numbers each, between the five head fields and the end mark.
    EXPECT_EQ(std::count(report.begin(), report.end(), '{'), 5 + 2 * 499 + 1);
    EXPECT_NE(report.find("{77{0{UZAR{"), std::string::npos);
    EXPECT_EQ(bb_uzar_UZAR_OnName[60], String("t3p0"));
    EXPECT_EQ(bb_uzar_UZAR_OnName[80], String()) << "a fourth type the reply does not hold";

    bb_uzar_UZAR_Levels = -3;
    ScriptedServer none({{Ok(FullReply(3))}}, ScriptedServer::End::Close);
    PointAt(none.Port());
    bb_uzar_UZAR_OnName[20] = "kept";
    app_.p_SendScores(0);
    ASSERT_TRUE(Settle());
    none.Stop();
    EXPECT_EQ(DecodeReport(none.Request()).substr(DecodeReport(none.Request()).size() - 16), "{0001{0000{UZAR{");
    EXPECT_EQ(bb_uzar_UZAR_OnName[20], String("kept"));
}

TEST_F(Online, FinishedRequestsAreFreed) {
    for (int i = 0; i < 5; ++i) {
        ScriptedServer server({{Ok(FullReply())}}, ScriptedServer::End::Close);
        PointAt(server.Port());
        app_.p_SendScores(0);
        ASSERT_TRUE(Settle());
        // At most the one just handled waits, until its socket's update is over.
        EXPECT_LE(bb_game_FreeFinishedRequests(), 1);
        EXPECT_LE(bb_asyncevent__sources.size(), sources_ + 1);
    }
}

}  // namespace
