// All state of the framework and the game: module-level globals and fixed
// arrays created once at start-up (bb_uzar_InitState) and never reallocated;
// resets clear them by assignment. The helpers that work on them live with
// what they serve: random.h, points.h, game_reset.h, particles.h.
#pragma once

#include "engine/runtime/runtime.h"

class c_Image;
class c_Sound;

// Player record slots: player n (1-based) starts at (n - 1) * kPlayerRecord.
constexpr int kPlayerRecord = 100;
constexpr int plrCellX = 1;
constexpr int plrCellY = 2;
constexpr int plrStepX = 3;
constexpr int plrStepY = 4;
constexpr int plrDrop = 14;
constexpr int plrLastAxis = 15;
constexpr int plrHop = 17;
constexpr int plrScore = 50;
constexpr int plrLives = 51;
constexpr int plrScoreEvents = 52;
constexpr int plrShownScore = 53;
constexpr int plrLevel = 58;
constexpr int plrTime = 61;
constexpr int plrBuild = 62;
constexpr int plrPower = 65;
constexpr int plrEaten = 66;
constexpr int plrSafe = 67;
constexpr int plrTimeGain = 71;
constexpr int plrDone = 77;
constexpr int plrStartDelay = 78;
constexpr int plrTower = 100;  // first entry of record 2: a level-wide value

// How long the record arrays are, and how much of each a reset clears. The
// arrays are made with room to spare; a reset clears a part that is still far
// more than any game uses (the tower takes the grid's first 14 000 entries,
// the objects their first 210, the particles their first 2 510), so the
// lengths and the cleared parts differ.
constexpr int kGridEntries = 5500000;
constexpr int kGridCleared = 5000000;
constexpr int kPlayerEntries = 1024;
constexpr int kObjEntries = 10240;
constexpr int kObjCleared = 5100;
constexpr int kParticleEntries = 2600;
constexpr int kParticlesCleared = 2501;
constexpr int kStarEntries = 2600;

// Score tables (local and the online mirror): 20 slots per game type.
constexpr int kScoreEntries = 10000;

// Record sizes of the other float arrays.
constexpr int kObjRecord = 10;
constexpr int kCellRecord = 10;
constexpr int kCellsPerRow = 50;
constexpr int kParticleRecord = 10;

// Game modes.
constexpr int kModeMenus = 0;
constexpr int kModeLeaveToMenus = 1;
constexpr int kModePlaying = 10;
constexpr int kModeStartGame = 11;

// Overlay screens.
constexpr int kOverlayNone = 0;
constexpr int kOverlayOptions = 1;
constexpr int kOverlayCredits = 2;
constexpr int kOverlayNameEntry = 3;

// Why a game ended.
constexpr int kEndLivesExhausted = 0;
constexpr int kEndLevelComplete = 1;
constexpr int kEndQuit = 2;
constexpr int kEndCaught = 3;
constexpr int kEndTimeUp = 4;

extern int bb_uzar_UZAR_GameNum;
extern String bb_uzar_UZAR_Keyword;
extern Array<int> bb_uzar_UZAR_Scramble;
extern int bb_uzar_UZAR_AllowName;
extern int bb_uzar_HasQuit;
extern int bb_uzar_isOuya;
extern int bb_uzar_UZAR_AllowMouseControl;
extern int bb_uzar_UZAR_MixControls;
extern Array<float> bb_uzar_UZAR_DrawStyle;
extern int bb_uzar_Sprtup;
extern Array<float> bb_uzar_UZAR_Draw;
extern int bb_uzar_UZAR_Loader;
extern int bb_uzar_UZAR_GameMode;
extern Array<int> bb_uzar_UZAR_Set;
extern int bb_uzar_UZAR_UserIDA;
extern Array<int> bb_uzar_UZAR_Username;
extern int bb_uzar_UZAR_Seed;
extern int bb_random_Seed;
extern int bb_uzar_UZAR_UserIDB;
extern int bb_uzar_UZAR_DebugMode;
extern int bb_uzar_UZAR_ScreenshotMode;
extern Array<int> bb_uzar_UZAR_Score;
extern Array<int> bb_uzar_kdis;
extern Array<int> bb_uzar_mdis;
extern Array<int> bb_uzar_UZAR_MenuPos;
extern int bb_uzar_jscrw;
extern int bb_uzar_UZAR_OptCred;
extern Array<float> bb_uzar_grid;
extern Array<float> bb_uzar_plr;
extern Array<float> bb_uzar_obj;
extern Array<float> bb_uzar_part;
extern Array<float> bb_uzar_astar;
extern int bb_uzar_jscrh;
extern int bb_uzar_UZAR_EndofGame;
extern int bb_uzar_UZAR_EndReason;
extern int bb_uzar_UZAR_Creds;
extern Array<String> bb_uzar_UZAR_Cred;
extern Array<int> bb_uzar_Joy_Disable;
extern int bb_uzar_UZAR_CanSend;
extern int bb_uzar_UZAR_GameVersion;
extern int bb_uzar_UZAR_Levels;
extern String bb_uzar_UZAR_WebReceived;
extern int bb_uzar_UZAR_WebQueue;
extern int bb_uzar_UZAR_ForceSend;
extern int bb_uzar_UZAR_Orientation;
extern Array<int> bb_uzar_UZAR_ImgD;
extern int bb_uzar_Bufferup;
extern Array<float> bb_uzar_UZAR_Data;
extern int bb_uzar_RealW, bb_uzar_RealH, bb_uzar_WRealW, bb_uzar_WRealH;
extern float bb_uzar_UZAR_Scale;
extern int bb_uzar_UZAR_TargetSize;
extern int bb_uzar_UZAR_Paused;
extern Array<float> bb_uzar_UZAR_Buffer;
extern Array<c_Image *> bb_uzar_UZAR_Img;
extern float bb_uzar_scrx, bb_uzar_aimx, bb_uzar_scry, bb_uzar_aimy, bb_uzar_UZAR_ScrollX, bb_uzar_UZAR_ScrollY;
extern int bb_uzar_UZAR_Fullscreen;
extern Array<float> bb_uzar_UZAR_Touch;
extern int bb_uzar_mdAll;
extern int bb_uzar_mx, bb_uzar_my;
extern int bb_uzar_mPadcx, bb_uzar_mPadcy;
extern float bb_uzar_mPadx, bb_uzar_mPady;
extern int bb_uzar_mwx, bb_uzar_mwy, bb_uzar_msx, bb_uzar_msy;
extern Array<float> bb_uzar_UZAR_Control;
extern int bb_uzar_UZAR_Font;
extern Array<c_Sound *> bb_uzar_UZAR_SFX;
extern Array<float> bb_uzar_UZAR_ImgW, bb_uzar_UZAR_ImgH;
extern int bb_uzar_UZAR_LChan;
extern Array<int> bb_uzar_UZAR_FontKern;
extern int bb_uzar_KeyPadMouse;
extern int bb_uzar_overscan;
extern int bb_uzar_UZAR_GameType;
extern int bb_uzar_UZAR_LastPlay;
extern int bb_uzar_UZAR_LastRank;
extern int bb_uzar_UZAR_OnlineBoard;
extern Array<int> bb_uzar_UZAR_OnScore;
extern Array<String> bb_uzar_UZAR_OnName;
extern String bb_uzar_UZAR_LastTune;
extern int bb_uzar_UZAR_MusicPlaying;
extern int bb_uzar_UZAR_Partto;
extern Array<float> bb_uzar_paused;
extern int bb_uzar_UZAR_CredTickA, bb_uzar_UZAR_CredTickB;

// Gives every global above its start value (part of the program's bbInit).
void bb_uzar_InitState();
