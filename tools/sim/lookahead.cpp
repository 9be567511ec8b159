#include "tools/sim/lookahead.h"

#include <algorithm>

#include "framework/controls.h"
#include "framework/particles.h"
#include "framework/uzar.h"
#include "game/my_game.h"
#include "game/tower.h"
#include "tools/sim/bot.h"

namespace plimsim {

namespace {

// The grid entries the tower uses: the cells of 38 columns by 28 rows.
constexpr int kGridUsed = ((kTowerColumns - 1) + kCellsPerRow * (kTowerRows - 1)) * kCellRecord + kCellRecord;

void Save(const Array<float> &from, int count, std::vector<float> &to) {
    to.assign(from.Data(), from.Data() + std::min(count, from.Length()));
}

void Load(const std::vector<float> &from, Array<float> &to) {
    std::copy(from.begin(), from.end(), to.Data());
}

}  // namespace

void Lookahead::Capture() {
    Save(bb_uzar_grid, kGridUsed, grid_);
    Save(bb_uzar_plr, bb_uzar_plr.Length(), plr_);
    Save(bb_uzar_obj, bb_uzar_obj.Length(), obj_);
    Save(bb_uzar_part, bb_uzar_part.Length(), part_);
    Save(bb_uzar_UZAR_DrawStyle, bb_uzar_UZAR_DrawStyle.Length(), style_);
    Save(bb_uzar_UZAR_Data, bb_uzar_UZAR_Data.Length(), data_);
    Save(bb_uzar_UZAR_Control, bb_uzar_UZAR_Control.Length(), control_);
    seed_ = bb_random_Seed;
    endOfGame_ = bb_uzar_UZAR_EndofGame;
    endReason_ = bb_uzar_UZAR_EndReason;
    partTo_ = bb_uzar_UZAR_Partto;
    channel_ = bb_uzar_UZAR_LChan;
    music_ = bb_uzar_UZAR_MusicPlaying;
    sprites_ = bb_uzar_Sprtup;
}

void Lookahead::Restore() const {
    Load(grid_, bb_uzar_grid);
    Load(plr_, bb_uzar_plr);
    Load(obj_, bb_uzar_obj);
    Load(part_, bb_uzar_part);
    Load(style_, bb_uzar_UZAR_DrawStyle);
    Load(data_, bb_uzar_UZAR_Data);
    Load(control_, bb_uzar_UZAR_Control);
    bb_random_Seed = seed_;
    bb_uzar_UZAR_EndofGame = endOfGame_;
    bb_uzar_UZAR_EndReason = endReason_;
    bb_uzar_UZAR_Partto = partTo_;
    bb_uzar_UZAR_LChan = channel_;
    bb_uzar_UZAR_MusicPlaying = music_;
    bb_uzar_Sprtup = sprites_;
}

void Lookahead::Step(int key) {
    float *control = bb_uzar_UZAR_Control.Data();
    for (int block = 0; block < kControlBlocks; ++block)
        for (int slot : {ctlUp, ctlLeft, ctlRight, ctlDown}) control[block * kControlBlock + slot] = 0;
    switch (key) {
        case kKeyUp: control[ctlUp] = 1; break;
        case kKeyLeft: control[ctlLeft] = 1; break;
        case kKeyRight: control[ctlRight] = 1; break;
        case kKeyDown: control[ctlDown] = 1; break;
        default: break;
    }
    // The draw list starts afresh every update; what the real update drew
    // has already been handed over for showing.
    bb_uzar_Sprtup = 0;
    bb_uzar_ResetDraw();
    bb_game_App->p_Game();
    bb_uzar_DoParticles();
}

}  // namespace plimsim
