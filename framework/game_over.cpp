// The end-of-game banner: two dark halves close in, the words for the end
// reason slide in from opposite sides, the music stops and the game goes back
// to the menus while the banner slides out.
#include "framework/game_over.h"

#include <algorithm>

#include "framework/assets.h"
#include "framework/draw.h"
#include "framework/menus.h"
#include "framework/state.h"
#include "framework/text.h"

namespace {

constexpr int kSfxBanner = 96;

// The banner's timeline, in updates since the game ended: the music stops,
// the closing sound plays, the game leaves for the menus (the banner is then
// fully in and starts sliding out), and the banner is gone.
constexpr int kStopMusicAt = 60;
constexpr int kClosingSoundAt = 70;
constexpr int kLeaveAt = 90;
constexpr int kGoneAfter = 160;
// The banner's words take this many updates to slide in (32 units each).
constexpr int kSlideIn = 40;
constexpr int kSlideSpeed = 32;

struct Banner {
    const char *first;
    const char *second;
};

Banner BannerFor(int reason) {
    switch (reason) {
        case kEndLevelComplete: return {"Level", "Complete"};
        case kEndQuit: return {"Quit", "Game"};
        case kEndCaught: return {"You Got", "Cuddled"};
        case kEndTimeUp: return {"Out Of", "Time"};
        default: return {"Game", "Over"};
    }
}

}  // namespace

int bb_uzar_GameOver() {
    bb_uzar_ResetDraw();
    const int n = bb_uzar_UZAR_EndofGame + 1;
    bb_uzar_UZAR_EndofGame = n;
    // m counts up while the banner comes in and back down as it leaves.
    const int m = n <= kLeaveAt ? n - 1 : kGoneAfter - n;
    int b = (m - kSlideIn) * kSlideSpeed;
    int c;
    if (b > 0) {
        b = 0;
        c = 0;
    } else {
        c = std::min(0, 2 * b + 320);
    }

    // Two dark halves close in from the sides.
    const float w = static_cast<float>(bb_uzar_jscrw), h = static_cast<float>(bb_uzar_jscrh);
    const float cf = static_cast<float>(c);
    bb_uzar_UZAR_DrawStyle[styleRotation] = 45;
    bb_uzar_SetCol(50, 50, 0, 0.75f);
    bb_uzar_Triangle(cf - 124, -128, cf + w + 132, h + 128, cf - 124, h + 128);
    bb_uzar_SetCol(50, 25, 0, bb_uzar_UZAR_DrawStyle[styleAlpha]);
    bb_uzar_Triangle(-128 - cf, -128, w + 132 - cf, -128, w + 132 - cf, h + 128);

    // The two words slide in from opposite sides.
    const Banner banner = BannerFor(bb_uzar_UZAR_EndReason);
    const float bf = static_cast<float>(b);
    bb_uzar_ResetDraw();
    bb_uzar_SetSize(2, kSameScale);
    bb_uzar_Text(w * 0.35f, static_cast<float>(bb_uzar_jscrh / 2) - bf - 36, banner.first, 1, 1);
    bb_uzar_Text(w * 0.65f, static_cast<float>(bb_uzar_jscrh / 2) + bf + 36, banner.second, 1, 1);

    if (n == kStopMusicAt) bb_uzar_StopTune();
    if (n == kClosingSoundAt) bb_uzar_PlaySFX(kSfxBanner);
    if (n == kLeaveAt) bb_uzar_UZAR_GameMode = kModeLeaveToMenus;
    if (n > kGoneAfter) {
        bb_uzar_UZAR_EndofGame = 0;
        bb_uzar_UZAR_EndReason = 0;
    }
    return 0;
}
