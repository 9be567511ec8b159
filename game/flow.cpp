// The game's top-level flow: start-up, the per-update dispatch between the
// staged loader (loader.cpp), the title menus, the overlay screens and play,
// and the one-update transitions into a new game and back to the menus.
#include "game/my_game.h"

#include "engine/app/std_main.h"
#include "engine/audio/audio.h"
#include "engine/graphics/graphics.h"
#include "engine/net/async.h"
#include "framework/uzar.h"
#include "game/online_client.h"
#include "game/replay_recorder.h"
#include "game/replay_watch.h"

namespace {

constexpr int kGameNumber = 513;
constexpr int kUpdatesPerSecond = 60;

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
