// Score server replies from outside, handed to the game's reply handler as a
// finished request: the reader never looks past the reply's fields, stores
// only the game types' own slots of the online mirror, and every name it
// stores is at most 13 printable characters.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "engine/net/databuffer.h"
#include "engine/net/http.h"
#include "framework/uzar.h"
#include "game/my_game.h"
#include "game/online_client.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

constexpr int kSentinel = -77;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    bb_uzar_InitState();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1) return 0;
    // Up to 254 game types, or far more than the tables hold.
    bb_uzar_UZAR_Levels = data[0] == 255 ? 1000000 : data[0];
    const String reply = bbDecodeString(data + 1, static_cast<int>(size - 1), "utf8");
    static const String mark("~");
    for (int i = 0; i < bb_uzar_UZAR_OnScore.Length(); ++i) {
        bb_uzar_UZAR_OnScore[i] = kSentinel;
        bb_uzar_UZAR_OnName[i] = mark;
    }
    bb_uzar_UZAR_OnlineBoard = 7;
    bb_uzar_UZAR_CanSend = 0;

    c_MyGame app;
    auto *request = (new c_HttpRequest)->m_new2("GET", "http://127.0.0.1:9/Scores.php", &app);
    request->m__status = 200;
    request->m__responseText = reply;
    app.m__webRequest = request;
    app.p_OnHttpRequestComplete(request);
    Check(app.m__webRequest == nullptr);
    Check(bb_uzar_UZAR_CanSend == 1);
    Check(bb_uzar_UZAR_WebReceived == reply);
    // The handler's request is freed, nothing of it being outstanding.
    Check(bb_game_FreeFinishedRequests() == 0);

    // Replies not starting with the tag change nothing; of those that do, the
    // ones whose first field is longer hide the online panel.
    const bool tagged = reply.Slice(0, 12) == String("OnlineScores");
    const bool table = tagged && (reply.Length() == 12 || reply[12] == '{');
    Check(bb_uzar_UZAR_OnlineBoard == (table ? 1 : tagged ? 0 : 7));
    const int types = table ? std::min(bb_uzar_UZAR_Levels, 499) : 0;
    for (int i = 0; i < bb_uzar_UZAR_OnScore.Length(); ++i) {
        const int t = i / 20, k = i % 20;
        const bool written = t >= 1 && t <= types && k < 5;
        if (!written) {
            Check(bb_uzar_UZAR_OnScore[i] == kSentinel);
            Check(bb_uzar_UZAR_OnName[i] == mark);
            continue;
        }
        const String &name = bb_uzar_UZAR_OnName[i];
        Check(name.Length() <= 13);
        for (char16_t c : name.Units()) Check(c >= 32 && c <= 126);
    }
    return 0;
}
