// Any stored text fed to the profile loader: loading never fails, leaves the
// settings it guards in range, always ends with an identity, and what it
// loaded saves and loads back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/app/app.h"
#include "engine/app/bbgame.h"
#include "framework/profile.h"
#include "framework/settings.h"
#include "framework/state.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// A game object whose stored state is the current input, decoded as the
// state file's bytes would be.
class MemoryGame : public BBGame {
public:
    const std::uint8_t *data = nullptr;
    std::size_t size = 0;
    String LoadState() override { return String::DecodeText(data, size); }
    int SaveState(String) override { return 0; }
};

MemoryGame &Game() {
    static MemoryGame *game = [] {
        auto *g = new MemoryGame;
        bb_app_Init();
        bb_uzar_InitState();
        return g;
    }();
    return *game;
}

struct Globals {
    std::vector<int> settings, name, scores;
    int idA, idB, debug, screenshot;
    static Globals Take() {
        return {std::vector<int>(bb_uzar_UZAR_Set.begin(), bb_uzar_UZAR_Set.end()),
                std::vector<int>(bb_uzar_UZAR_Username.begin(), bb_uzar_UZAR_Username.end()),
                std::vector<int>(bb_uzar_UZAR_Score.begin(), bb_uzar_UZAR_Score.end()),
                bb_uzar_UZAR_UserIDA,
                bb_uzar_UZAR_UserIDB,
                bb_uzar_UZAR_DebugMode,
                bb_uzar_UZAR_ScreenshotMode};
    }
    bool operator==(const Globals &) const = default;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    MemoryGame &game = Game();
    game.data = data;
    game.size = size;
    // Start values of everything the load reads or writes.
    for (int &v : bb_uzar_UZAR_Set) v = 0;
    for (int &v : bb_uzar_UZAR_Username) v = 0;
    for (int &v : bb_uzar_UZAR_Score) v = 0;
    bb_uzar_UZAR_UserIDA = bb_uzar_UZAR_UserIDB = 0;
    bb_uzar_UZAR_GameNum = 513;
    bb_uzar_isOuya = size > 0 && data[size - 1] == '\n';  // the console's ranges now and then

    bb_uzar_Load();

    Check(bb_uzar_UZAR_Set[setScreenshot] == 0 && bb_uzar_UZAR_ScreenshotMode == 0);
    const int overscan = bb_uzar_UZAR_Set[setOverscan];
    Check(bb_uzar_isOuya ? overscan >= 0 && overscan <= 10 : overscan == 0);
    Check(bb_uzar_UZAR_Set[setFrameRate] == 0 || bb_uzar_UZAR_Set[setFrameRate] == 1);
    Check(bb_uzar_UZAR_DebugMode == bb_uzar_UZAR_Set[setFrameRate]);
    Check(bb_uzar_UZAR_UserIDA != 0);
    Check(bb_uzar_MyName().Length() == 13);
    Check(bb_uzar_MyUserID().Length() == 17);

    // A record of this game reads back exactly as it was written.
    if (bb_uzar_UZAR_Set[setGameStamp] == bb_uzar_UZAR_GameNum) {
        const Globals loaded = Globals::Take();
        const String record = uzar::ProfileRecord();
        Check(record.Split("|").Length() == kProfileFields);
        uzar::LoadProfileRecord(record);
        Check(Globals::Take() == loaded);
    }
    return 0;
}
