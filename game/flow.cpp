// The game's top-level flow: start-up, the staged asset loader with its
// loading screen, the per-update dispatch between the title menus, the
// overlay screens and play, and the one-update transitions into a new game
// and back to the menus.
#include "game/my_game.h"

#include "engine/app/std_main.h"
#include "engine/audio/audio.h"
#include "engine/graphics/graphics.h"
#include "engine/net/async.h"
#include "framework/uzar.h"
#include "game/online_client.h"
#include "game/replay_recorder.h"

namespace {

constexpr int kGameNumber = 513;
constexpr int kUpdatesPerSecond = 60;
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

c_MyGame *c_MyGame::m_new() {
    c_App::m_new();
    return this;
}

int c_MyGame::p_OnCreate() {
    // The asset folder is named after the game number.
    bb_uzar_UZAR_GameNum = kGameNumber;
    bb_uzar_SetGameNumber(kGameNumber);
    bb_uzar_SetKeyword(bb_game_ScoreKeyword());

    bb_uzar_UZAR_AllowName = 1;
    bb_uzar_isOuya = 0;
    bb_uzar_UZAR_AllowMouseControl = 1;
    bb_uzar_UZAR_MixControls = 1;
    bb_uzar_HasQuit = 1;

    bb_app_SetUpdateRate(kUpdatesPerSecond);

    bb_uzar_UZAR_DrawStyle[clsTargetRed] = 0;
    bb_uzar_UZAR_DrawStyle[clsTargetGreen] = 0;
    bb_uzar_UZAR_DrawStyle[clsTargetBlue] = 0;
    bb_uzar_UZAR_DrawStyle[clsAlpha] = 1;
    bb_uzar_ResetDraw();

    bb_uzar_UZAR_Loader = 1;
    bb_uzar_UZAR_GameMode = kModeMenus;

    bb_uzar_Load();
    bb_uzar_LockKeys();

    bb_uzar_UZAR_OptCred = kOverlayNone;
    bb_uzar_UZAR_MenuPos[menuPage] = kPageMain;
    bb_uzar_UZAR_MenuPos[menuListSel] = 1;
    bb_uzar_UZAR_MenuPos[menuSlide] = bb_uzar_jscrw - 32;

    bb_uzar_FlushGame(1, 1, 1);

    bb_uzar_DefaultCredits();
    bb_uzar_AddCredit("", "", "", "", "");

    for (int i = 0; i < bb_uzar_Joy_Disable.Length(); ++i) bb_uzar_Joy_Disable[i] = 0;

    p_SendScores(0);
    bb_uzar_UZAR_ForceSend = 0;
    return 0;
}

int c_MyGame::p_OnResume() {
    bb_uzar_UZAR_CanSend = 1;
    return 0;
}

int c_MyGame::p_LoadScreen() {
    LoadStep(bb_uzar_UZAR_Loader);
    if (bb_uzar_UZAR_Loader > 0) {
        bb_uzar_UZAR_Loader += 1;
        bb_uzar_UZAR_MenuPos[menuIntro] = kIntroRestart;
    }
    DrawLoadingScreen();
    return 0;
}

int c_MyGame::p_OnUpdate() {
    if (bb_game_ReplayWatchUpdate()) return 0;
    bb_uzar_Sprtup = 0;
    bb_uzar_ResetDraw();
    bb_uzar_UpdateWorld();
    bb_game_ReplayAfterControls();

    if (bb_uzar_UZAR_Loader > 0) p_LoadScreen();

    if (bb_uzar_UZAR_Loader == 0) {
        if (bb_uzar_UZAR_GameMode != kModeMenus) bb_uzar_UZAR_MenuPos[menuIntro] = kIntroRestart;

        bool overlays = true;
        // An open overlay freezes whatever runs underneath it, the game-over
        // banner included.
        if (bb_uzar_UZAR_OptCred == kOverlayNone) {
            const int mode = bb_uzar_UZAR_GameMode;
            switch (mode) {
                case kModeMenus: p_MainMenu(); break;
                case kModeLeaveToMenus: p_GotoMenu(); break;
                case kModePlaying:
                    if (bb_uzar_UZAR_EndofGame > 0) {
                        bb_uzar_UZAR_Paused = 0;
                        p_Game();
                    } else if (bb_uzar_UZAR_Paused == 0) {
                        p_Game();
                    }
                    bb_uzar_InGame();
                    break;
                case kModeStartGame: p_GotoGame(); break;
                default: break;
            }
            if (bb_uzar_UZAR_EndofGame > 0) {
                bb_uzar_GameOver();
            } else if (mode != kModeMenus && mode != kModeLeaveToMenus && mode != kModePlaying &&
                       mode != kModeStartGame) {
                overlays = false;
            }
        }
        if (overlays) {
            if (bb_uzar_UZAR_OptCred == kOverlayOptions) bb_uzar_Options();
            if (bb_uzar_UZAR_OptCred == kOverlayCredits) bb_uzar_Credits();
            if (bb_uzar_UZAR_OptCred == kOverlayNameEntry) bb_uzar_EnterName();
        }
    }

    bb_game_ReplayAfterScreens();
    bb_uzar_Buffer();

    if (bb_uzar_UZAR_ForceSend == 1) {
        bb_uzar_UZAR_CanSend = 1;
        p_SendScores(0);
        bb_uzar_UZAR_ForceSend = 0;
    }
    // Completions are delivered here, but never from inside one: a handler
    // that ran an update must not serve the sources again.
    if (!bb_asyncevent__current) bb_asyncevent_UpdateAsyncEvents();
    // A score request whose reply has just been handled is freed as soon as
    // its sockets are idle, not only when the next report goes out.
    bb_game_FreeFinishedRequests();
    return 0;
}

int c_MyGame::p_OnRender() {
    bb_uzar_RenderWorld();
    return 0;
}

int c_MyGame::p_GotoGame() {
    // Clears grid, players, objects and particles, and reseeds the
    // generator from the clock through the star field.
    bb_uzar_FlushGame(1, 1, 1);
    bb_uzar_plr[plrLives] = 3;
    bb_uzar_plr[plrScore] = 0;
    bb_uzar_plr[plrLevel] = 0;
    p_GetLev();
    bb_uzar_UZAR_GameMode = kModePlaying;
    return 0;
}

int c_MyGame::p_GotoMenu() {
    bb_uzar_UZAR_GameMode = kModeMenus;
    bb_audio_StopMusic();
    bb_uzar_UZAR_MusicPlaying = kMusicStopped;
    bb_uzar_LockKeys();
    if (bb_uzar_RecordGame()) p_SendScores(0);
    bb_uzar_Save();
    return 0;
}

int bbInit() {
    bb_graphics_Init();
    bb_uzar_InitState();
    return 0;
}

c_MyGame *bb_game_App = nullptr;

int bbMain() {
    bb_game_App = (new c_MyGame)->m_new();
    return 0;
}
