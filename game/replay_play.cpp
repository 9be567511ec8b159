#include "game/replay_play.h"

#include "framework/controls.h"
#include "framework/replay_seed.h"
#include "framework/uzar.h"
#include "game/my_game.h"
#include "game/tower.h"

namespace replay {

namespace {

void SetScreen(const Screen &screen) {
    bb_uzar_jscrw = screen.width;
    bb_uzar_jscrh = screen.height;
}

// The directions as the play reads them: its control sums over all blocks
// are non-zero exactly for the directions held.
void SetDirections(std::uint8_t dirs) {
    float *control = bb_uzar_UZAR_Control.Data();
    for (int block = 0; block < kControlBlocks; ++block)
        for (int slot : {ctlUp, ctlLeft, ctlRight, ctlDown}) control[block * kControlBlock + slot] = 0;
    control[ctlUp] = (dirs & kUp) ? 1.0f : 0.0f;
    control[ctlLeft] = (dirs & kLeft) ? 1.0f : 0.0f;
    control[ctlRight] = (dirs & kRight) ? 1.0f : 0.0f;
    control[ctlDown] = (dirs & kDown) ? 1.0f : 0.0f;
}

}  // namespace

void Playback::Begin() {
    screen_ = replay_.screen;
    SetScreen(screen_);
    bb_uzar_UZAR_GameType = replay_.difficulty;
    bb_uzar_UZAR_Paused = 0;
    bb_uzar_UZAR_OptCred = kOverlayNone;
    bb_uzar_Sprtup = 0;
    bb_uzar_ResetDraw();
    bb_uzar_PinClockSeed(replay_.seed);
    bb_game_App->p_GotoGame();
    bb_uzar_UnpinClockSeed();
    bb_uzar_DoParticles();
}

bool Playback::Step(bool handOver) {
    if (next_ >= replay_.inputs.size()) {
        fault_ = "no recorded update left";
        return false;
    }
    if (bb_uzar_UZAR_GameMode != kModePlaying) {
        fault_ = "updates recorded after the game had ended";
        return false;
    }
    // The screen the update was recorded with, set on every step: a
    // watching program's render lays the virtual screen out for its own
    // window between updates.
    while (nextScreen_ < replay_.screens.size() && replay_.screens[nextScreen_].from <= next_)
        screen_ = replay_.screens[nextScreen_++].screen;
    SetScreen(screen_);
    const Input &in = replay_.inputs[next_++];
    const bool ended = bb_uzar_UZAR_EndofGame > 0;
    // Once a game has ended the play runs on under the banner, pause or not;
    // a quit needs the pause menu, which a running play does not show.
    if ((ended && !in.ran) || (in.quit && (ended || in.ran))) {
        fault_ = "update " + std::to_string(next_ - 1) + " records what the game could not do there";
        return false;
    }
    bb_uzar_Sprtup = 0;
    bb_uzar_ResetDraw();
    SetDirections(in.ran ? in.dirs : 0);
    if (in.ran) {
        bb_uzar_UZAR_Paused = 0;
        bb_game_App->p_Game();
    }
    if (in.quit && bb_uzar_UZAR_EndofGame == 0) {
        bb_uzar_UZAR_EndofGame = 1;
        bb_uzar_UZAR_EndReason = kEndQuit;
    }
    if (bb_uzar_UZAR_EndofGame > 0) bb_uzar_GameOver();
    if (handOver) {
        bb_uzar_Buffer();
    } else {
        bb_uzar_DoParticles();
    }
    return true;
}

bool Playback::Finished() const {
    return next_ == replay_.inputs.size() && bb_uzar_UZAR_GameMode != kModePlaying;
}

Final ReadFinal() {
    Final f;
    f.score = static_cast<std::int32_t>(tower::Plr(plrScore));
    f.events = static_cast<std::int32_t>(tower::Plr(plrScoreEvents));
    f.levels = static_cast<std::int32_t>(tower::Plr(plrLevel));
    f.endReason = bb_uzar_UZAR_EndReason;
    return f;
}

}  // namespace replay
