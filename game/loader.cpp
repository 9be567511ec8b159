// The staged asset loader: one step per update loads the image sets and
// sound effects, while the loading screen drops the framework's emblem into
// place tile by tile.
#include "game/my_game.h"

#include "framework/uzar.h"

namespace {

// The loader's last step: loading is finished when it is reached.
constexpr int kLoaderDone = 61;
constexpr int kJingle = 96;

// Image sets the loading screen draws: the framework's emblem in 32 x 32
// tiles that fall into place as the loader advances.
constexpr int kSetEmblemTiles = 95;
constexpr int kEmblemTiles = 32;
constexpr float kTilePitch = 15.99f;
constexpr float kTileOrigin = 239.85f;

// The staged loader's steps. Each loads at most one image set and one sound
// effect; the jingle and the end of loading are handled on their own.
struct LoadStepEntry {
    int step;
    int slot;  // image set
    const char *name;
    int frameWidth, frameHeight, frames;
    int sound;  // sound slot, or -1 for none
};

constexpr LoadStepEntry kLoadSteps[] = {
    {2, kSetEmblemTiles, "UZARLogo", 32, 32, 1024, 96},
    {30, 96, "UZARLogo", 1024, 1024, 1, 98},
    {31, 70, "part-shapefull", 32, 32, 16, 99},
    {32, 71, "parts_shape", 32, 32, 16, 99},
    {33, 72, "parts_smoke", 32, 32, 16, 99},
    {34, 73, "parts_cluster", 32, 32, 16, 99},
    {35, 74, "parts_stars", 32, 32, 16, -1},
    {36, 80, "Buttons", 64, 64, 16, -1},
    {37, 90, "icons", 128, 128, 16, -1},
    {38, 91, "circle", 256, 256, 4, -1},
    {39, 69, "logo", 1024, 512, 1, -1},
    {40, 68, "menu", 1024, 1024, 4, -1},
    {41, 81, "options", 68, 68, 49, -1},
    {42, 82, "scoreboard", 256, 256, 1, -1},
    {43, 1, "gfx", 36, 36, 49, -1},
    {44, 2, "tower1", 16, 128, 4, -1},
    {45, 3, "nme", 68, 68, 49, -1},
};
// Steps 46..54 load the game's own sound effects 1..9.
constexpr int kFirstGameSoundStep = 46;
constexpr int kGameSounds = 9;

// One step of the staged loader; steps not listed do nothing.
void LoadStep(int step) {
    if (step == 1) {
        bb_uzar_UZAR_Set[setLoaded] = 1;
        bb_uzar_LoadFont(99, "bandwidth");
        bb_uzar_LoadSFX(96);
    }
    if (step == 5) bb_uzar_PlaySFX(kJingle);
    for (const LoadStepEntry &entry : kLoadSteps) {
        if (entry.step != step) continue;
        bb_uzar_LoadImg(entry.slot, entry.name, entry.frameWidth, entry.frameHeight, entry.frames);
        if (entry.sound >= 0) bb_uzar_LoadSFX(entry.sound);
    }
    if (step >= kFirstGameSoundStep && step < kFirstGameSoundStep + kGameSounds)
        bb_uzar_LoadSFX(step - kFirstGameSoundStep + 1);
    if (step >= kLoaderDone) bb_uzar_UZAR_Loader = 0;
}

void DrawLoadingScreen() {
    const int loader = bb_uzar_UZAR_Loader;
    const float w = static_cast<float>(bb_uzar_jscrw), h = static_cast<float>(bb_uzar_jscrh);
    bb_uzar_ResetDraw();
    bb_uzar_SetCol(180, 160, 120, 1);
    bb_uzar_Rect(-128, -128, w + 256, h + 256, 0, 0);
    bb_uzar_ResetDraw();

    if (loader > 2) {
        bb_uzar_SetSize(0.5f, 0.5f);
        const float left = static_cast<float>(bb_uzar_jscrw / 2) - kTileOrigin;
        const float top = static_cast<float>(bb_uzar_jscrh / 2) - kTileOrigin;
        for (int i = 0; i < kEmblemTiles; ++i) {
            for (int j = 0; j < kEmblemTiles; ++j) {
                // Tiles further down and to the left land first.
                const float o = 30.0f - (static_cast<float>(j) - 0.3f * static_cast<float>(i)) * 0.25f -
                                static_cast<float>(loader);
                const float drop = o > 0 ? 5.0f * o * o : 0.0f;
                bb_uzar_DrawImg(kSetEmblemTiles, static_cast<float>(i) * kTilePitch + left,
                                static_cast<float>(j) * kTilePitch + top - drop, i + kEmblemTiles * j);
            }
        }
    }

    bb_uzar_ResetDraw();
    if (bb_uzar_UZAR_Font != 0) {
        String dots;
        for (int k = 0; k <= loader % 4; ++k) dots = dots + ".";
        bb_uzar_Text(static_cast<float>(bb_uzar_jscrw / 2), h - 64, dots + "Loading" + dots, 1, 1);
    }
}

}  // namespace

int c_MyGame::p_LoadScreen() {
    LoadStep(bb_uzar_UZAR_Loader);
    if (bb_uzar_UZAR_Loader > 0) {
        bb_uzar_UZAR_Loader += 1;
        bb_uzar_UZAR_MenuPos[menuIntro] = kIntroRestart;
    }
    DrawLoadingScreen();
    return 0;
}
