/*
 * Defines every shared global of the framework and the game. bb_uzar_InitState gives each its
 * start value and allocates the arrays at fixed sizes, which the rest of the code then indexes.
 * The reset helpers zero the leading part of the game arrays between games. bb_uzar_FlushGame
 * chooses which of them run and reopens the end-of-game latch that bb_uzar_EndGame sets. Alongside
 * sit the linear congruential generator, score awards with their pop-up particles, a free-slot
 * search over the object array and small math helpers.
 */
#include "framework/state.h"

#include <cmath>
#include <cstdint>

#include "engine/app/app.h"
#include "framework/font_kern.h"
#include "framework/particles.h"
#include "framework/replay_seed.h"

int bb_uzar_UZAR_GameNum = 0;
String bb_uzar_UZAR_Keyword;
Array<int> bb_uzar_UZAR_Scramble;
int bb_uzar_UZAR_AllowName = 0;
int bb_uzar_HasQuit = 0;
int bb_uzar_isOuya = 0;
int bb_uzar_UZAR_AllowMouseControl = 1;
int bb_uzar_UZAR_MixControls = 1;
Array<float> bb_uzar_UZAR_DrawStyle;
int bb_uzar_Sprtup = 0;
Array<float> bb_uzar_UZAR_Draw;
int bb_uzar_UZAR_Loader = 1;
int bb_uzar_UZAR_GameMode = 0;
Array<int> bb_uzar_UZAR_Set;
int bb_uzar_UZAR_UserIDA = 0;
Array<int> bb_uzar_UZAR_Username;
int bb_uzar_UZAR_Seed = 123456;
int bb_random_Seed = 1234;
int bb_uzar_UZAR_UserIDB = 0;
int bb_uzar_UZAR_DebugMode = 0;
int bb_uzar_UZAR_ScreenshotMode = 0;
Array<int> bb_uzar_UZAR_Score;
Array<int> bb_uzar_kdis;
Array<int> bb_uzar_mdis;
Array<int> bb_uzar_UZAR_MenuPos;
int bb_uzar_jscrw = 800;
int bb_uzar_UZAR_OptCred = 0;
Array<float> bb_uzar_grid;
Array<float> bb_uzar_plr;
Array<float> bb_uzar_obj;
Array<float> bb_uzar_part;
Array<float> bb_uzar_astar;
int bb_uzar_jscrh = 600;
int bb_uzar_UZAR_EndofGame = 0;
int bb_uzar_UZAR_EndReason = 0;
int bb_uzar_UZAR_Creds = 0;
Array<String> bb_uzar_UZAR_Cred;
Array<int> bb_uzar_Joy_Disable;
int bb_uzar_UZAR_CanSend = 1;
int bb_uzar_UZAR_GameVersion = 1;
int bb_uzar_UZAR_Levels = 3;
String bb_uzar_UZAR_WebReceived;
int bb_uzar_UZAR_WebQueue = 0;
int bb_uzar_UZAR_ForceSend = 0;
int bb_uzar_UZAR_Orientation = 0;
Array<int> bb_uzar_UZAR_ImgD;
int bb_uzar_Bufferup = 0;
Array<float> bb_uzar_UZAR_Data;
int bb_uzar_RealW = 0, bb_uzar_RealH = 0, bb_uzar_WRealW = 0, bb_uzar_WRealH = 0;
float bb_uzar_UZAR_Scale = 0;
int bb_uzar_UZAR_TargetSize = 800;
int bb_uzar_UZAR_Paused = 0;
Array<float> bb_uzar_UZAR_Buffer;
Array<c_Image *> bb_uzar_UZAR_Img;
float bb_uzar_scrx = 0, bb_uzar_aimx = 0, bb_uzar_scry = 0, bb_uzar_aimy = 0, bb_uzar_UZAR_ScrollX = 0,
      bb_uzar_UZAR_ScrollY = 0;
int bb_uzar_UZAR_Fullscreen = 0;
Array<float> bb_uzar_UZAR_Touch;
int bb_uzar_mdAll = 0;
int bb_uzar_mx = 0, bb_uzar_my = 0;
int bb_uzar_mPadcx = 0, bb_uzar_mPadcy = 0;
float bb_uzar_mPadx = 0, bb_uzar_mPady = 0;
int bb_uzar_mwx = 0, bb_uzar_mwy = 0, bb_uzar_msx = 0, bb_uzar_msy = 0;
Array<float> bb_uzar_UZAR_Control;
int bb_uzar_UZAR_Font = 0;
Array<c_Sound *> bb_uzar_UZAR_SFX;
Array<float> bb_uzar_UZAR_ImgW, bb_uzar_UZAR_ImgH;
int bb_uzar_UZAR_LChan = 0;
Array<int> bb_uzar_UZAR_FontKern;
int bb_uzar_KeyPadMouse = 0;
int bb_uzar_overscan = 0;
int bb_uzar_UZAR_GameType = 0;
int bb_uzar_UZAR_LastPlay = 0;
int bb_uzar_UZAR_LastRank = 0;
int bb_uzar_UZAR_OnlineBoard = 0;
Array<int> bb_uzar_UZAR_OnScore;
Array<String> bb_uzar_UZAR_OnName;
String bb_uzar_UZAR_LastTune;
int bb_uzar_UZAR_MusicPlaying = 0;
int bb_uzar_UZAR_Partto = 0;
Array<float> bb_uzar_paused;
int bb_uzar_UZAR_CredTickA = 0, bb_uzar_UZAR_CredTickB = 0;

namespace {

// Stops at the shorter of count and the array's length, so a count larger than the array zeroes
// all of it and nothing past it.
void Clear(Array<float> &a, int count) {
    float *p = a.Data();
    for (int i = 0; i < count && i < a.Length(); ++i) p[i] = 0;
}

// Unsigned arithmetic makes the multiply and add wrap modulo 2^32 rather than overflow a signed
// int; the result is stored back as the int state.
void StepGenerator() {
    auto state = static_cast<std::uint32_t>(bb_random_Seed);
    state = state * 1664525u + 1013904223u;
    bb_random_Seed = static_cast<int>(state);
}

}  // namespace

// Running this again returns every global to its start value, discarding the scores, settings and
// name already held along with the game state.
void bb_uzar_InitState() {
    bb_uzar_UZAR_GameNum = 0;
    bb_uzar_UZAR_Keyword = "plimkey";
    // The entries start at 0; bb_uzar_Rescramble fills them only once a game number above 0 is
    // set.
    bb_uzar_UZAR_Scramble = Array<int>(64);
    bb_uzar_UZAR_AllowName = 0;
    bb_uzar_HasQuit = 0;
    bb_uzar_isOuya = 0;
    bb_uzar_UZAR_AllowMouseControl = 1;
    bb_uzar_UZAR_MixControls = 1;
    bb_uzar_UZAR_DrawStyle = Array<float>(50);
    bb_uzar_Sprtup = 0;
    bb_uzar_UZAR_Draw = Array<float>(150000);
    bb_uzar_UZAR_Loader = 1;
    bb_uzar_UZAR_GameMode = kModeMenus;
    bb_uzar_UZAR_Set = Array<int>(256);
    bb_uzar_UZAR_UserIDA = 0;
    bb_uzar_UZAR_Username = Array<int>(16);
    bb_uzar_UZAR_Seed = 123456;
    bb_random_Seed = 1234;
    bb_uzar_UZAR_UserIDB = 0;
    bb_uzar_UZAR_DebugMode = 0;
    bb_uzar_UZAR_ScreenshotMode = 0;
    bb_uzar_UZAR_Score = Array<int>(10000);
    bb_uzar_kdis = Array<int>(50);
    bb_uzar_mdis = Array<int>(50);
    bb_uzar_UZAR_MenuPos = Array<int>(50);
    bb_uzar_jscrw = 800;
    bb_uzar_UZAR_OptCred = kOverlayNone;
    bb_uzar_grid = Array<float>(5500000);
    bb_uzar_plr = Array<float>(1024);
    bb_uzar_obj = Array<float>(10240);
    bb_uzar_part = Array<float>(2600);
    bb_uzar_astar = Array<float>(2600);
    bb_uzar_jscrh = 600;
    bb_uzar_UZAR_EndofGame = 0;
    bb_uzar_UZAR_EndReason = 0;
    bb_uzar_UZAR_Creds = 0;
    bb_uzar_UZAR_Cred = Array<String>(1024);
    bb_uzar_Joy_Disable = Array<int>(10);
    bb_uzar_UZAR_CanSend = 1;
    bb_uzar_UZAR_GameVersion = 1;
    bb_uzar_UZAR_Levels = 3;
    bb_uzar_UZAR_WebReceived = String();
    bb_uzar_UZAR_WebQueue = 0;
    bb_uzar_UZAR_ForceSend = 0;
    bb_uzar_UZAR_Orientation = 0;
    bb_uzar_UZAR_ImgD = Array<int>(150);
    bb_uzar_Bufferup = 0;
    bb_uzar_UZAR_Data = Array<float>(50);
    bb_uzar_RealW = bb_uzar_RealH = bb_uzar_WRealW = bb_uzar_WRealH = 0;
    bb_uzar_UZAR_Scale = 0;
    bb_uzar_UZAR_TargetSize = 800;
    bb_uzar_UZAR_Paused = 0;
    bb_uzar_UZAR_Buffer = Array<float>(150000);
    bb_uzar_UZAR_Img = Array<c_Image *>(150);
    bb_uzar_scrx = bb_uzar_aimx = bb_uzar_scry = bb_uzar_aimy = bb_uzar_UZAR_ScrollX = bb_uzar_UZAR_ScrollY = 0;
    bb_uzar_UZAR_Fullscreen = 0;
    bb_uzar_UZAR_Touch = Array<float>(128);
    bb_uzar_mdAll = 0;
    bb_uzar_mx = bb_uzar_my = 0;
    bb_uzar_mPadcx = bb_uzar_mPadcy = 0;
    bb_uzar_mPadx = bb_uzar_mPady = 0;
    bb_uzar_mwx = bb_uzar_mwy = bb_uzar_msx = bb_uzar_msy = 0;
    bb_uzar_UZAR_Control = Array<float>(500);
    bb_uzar_UZAR_Font = 0;
    bb_uzar_UZAR_SFX = Array<c_Sound *>(100);
    bb_uzar_UZAR_ImgW = Array<float>(150);
    bb_uzar_UZAR_ImgH = Array<float>(150);
    bb_uzar_UZAR_LChan = 0;
    bb_uzar_UZAR_FontKern = Array<int>(112);
    for (int i = 0; i < 112; ++i) bb_uzar_UZAR_FontKern[i] = uzar::kFontKern[i];
    bb_uzar_KeyPadMouse = 0;
    bb_uzar_overscan = 0;
    bb_uzar_UZAR_GameType = 0;
    bb_uzar_UZAR_LastPlay = 0;
    bb_uzar_UZAR_LastRank = 0;
    bb_uzar_UZAR_OnlineBoard = 0;
    bb_uzar_UZAR_OnScore = Array<int>(10000);
    bb_uzar_UZAR_OnName = Array<String>(10000);
    bb_uzar_UZAR_LastTune = String();
    bb_uzar_UZAR_MusicPlaying = 0;
    bb_uzar_UZAR_Partto = 0;
    bb_uzar_paused = Array<float>(5200);
    bb_uzar_UZAR_CredTickA = bb_uzar_UZAR_CredTickB = 0;
}

// Each flag acts only when it is exactly 1. Particles and stars are cleared on every call, and the
// end latch is reopened so bb_uzar_EndGame can record the next game's reason.
int bb_uzar_FlushGame(int grid, int players, int objects) {
    if (grid == 1) bb_uzar_ResetGrid();
    if (players == 1) bb_uzar_ResetPlrs();
    if (objects == 1) bb_uzar_ResetObjs();
    bb_uzar_ResetParticles();
    bb_uzar_ResetStars();
    bb_uzar_UZAR_EndofGame = 0;
    bb_uzar_UZAR_EndReason = 0;
    return 0;
}

int bb_uzar_ResetGrid() {
    Clear(bb_uzar_grid, 5000000);
    return 0;
}

int bb_uzar_ResetPlrs() {
    Clear(bb_uzar_plr, 1024);
    return 0;
}

int bb_uzar_ResetObjs() {
    Clear(bb_uzar_obj, 5100);
    return 0;
}

int bb_uzar_ResetParticles() {
    Clear(bb_uzar_part, 2501);
    return 0;
}

int bb_uzar_SeedRnd(int seed) {
    // kClockSeed takes the clock, or the seed pinned for a replay. The seed actually used is kept
    // in bb_uzar_UZAR_Seed, and 21 steps are discarded before the first number is drawn.
    bb_uzar_UZAR_Seed = seed == kClockSeed ? bb_uzar_ClockSeed() : seed;
    bb_random_Seed = bb_uzar_UZAR_Seed;
    for (int i = 0; i < 21; ++i) StepGenerator();
    return 0;
}

float bb_random_Rnd() {
    StepGenerator();
    // The top 24 bits over 2^24 give 0 up to 1 - 2^-24. Every such value is exact in a float, so
    // the result never rounds up to 1.
    return static_cast<float>(static_cast<std::uint32_t>(bb_random_Seed) >> 8) * (1.0f / 16777216.0f);
}

float bb_random_Rnd2(float low, float high) { return low + bb_random_Rnd() * (high - low); }
float bb_random_Rnd3(float range) { return bb_random_Rnd() * range; }

int bb_uzar_Rand(float low, float high) {
    // The 0.99 lets high itself come out. With low 1 and high 3 the span is 2.99, so floor gives
    // 1, 2 or 3, each about a third of the time.
    return static_cast<int>(std::floor(low + bb_random_Rnd() * (high + 0.99f - low)));
}

int bb_uzar_Gimme(int amount, float x, float y, int player) {
    // A pop-up is added only when x is not kNoPopup; the score still counts either way.
    if (x != kNoPopup) {
        // The ring index advances before writing, so 250 pop-ups can stand and the 251st
        // overwrites the oldest.
        bb_uzar_UZAR_Partto = (bb_uzar_UZAR_Partto + 1) % 250;
        int at = bb_uzar_UZAR_Partto * kParticleRecord;
        bb_uzar_part[at + 0] = 10;  // score pop-up
        bb_uzar_part[at + 1] = x;
        bb_uzar_part[at + 2] = y;
        for (int slot = 3; slot <= 6; ++slot) bb_uzar_part[at + slot] = 0;
        bb_uzar_part[at + 7] = 1;
        bb_uzar_part[at + 8] = static_cast<float>(amount);
        bb_uzar_part[at + 9] = 3;
    }
    // Players 1..7 map to records 0..6, and any other player number adds nothing. The event count
    // raised here is what bb_uzar_RecordGame stores beside a best score.
    if (player >= 1 && player <= 7) {
        int base = (player - 1) * kPlayerRecord;
        bb_uzar_plr[base + plrScore] += static_cast<float>(amount);
        bb_uzar_plr[base + plrScoreEvents] += 1;
    }
    return 0;
}

int bb_uzar_FreeObj(int count, int stride) {
    // Checks slots 0..count inclusive, stride entries apart, by their first value. A negative
    // count, a slot past the array's end, or no zero found gives -1.
    if (count < 0) return -1;
    for (int i = 0; i <= count; ++i) {
        int at = stride * i;
        if (at < 0 || at >= bb_uzar_obj.Length()) break;
        if (bb_uzar_obj[at] == 0) return 10 * i;
    }
    return -1;
}

int bb_uzar_EndGame(int reason) {
    // Only the first reason is kept; later calls change nothing until bb_uzar_FlushGame clears the
    // latch.
    if (bb_uzar_UZAR_EndofGame == 0) {
        bb_uzar_UZAR_EndofGame = 1;
        bb_uzar_UZAR_EndReason = reason;
    }
    return 0;
}

int bb_math_Abs(int value) { return value < 0 ? -value : value; }
float bb_math_Abs2(float value) { return value < 0 ? -value : value; }
int bb_math_Max(int a, int b) { return a > b ? a : b; }
float bb_math_Max2(float a, float b) { return a > b ? a : b; }
