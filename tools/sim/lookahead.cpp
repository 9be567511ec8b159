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

struct Part {
    Array<float> *array;
    int count;
};

// The arrays the play moves on, each as far as the play uses it.
std::vector<Part> Arrays() {
    return {{&bb_uzar_grid, kGridUsed},
            {&bb_uzar_plr, bb_uzar_plr.Length()},
            {&bb_uzar_obj, bb_uzar_obj.Length()},
            {&bb_uzar_part, bb_uzar_part.Length()},
            {&bb_uzar_UZAR_DrawStyle, bb_uzar_UZAR_DrawStyle.Length()},
            {&bb_uzar_UZAR_Data, bb_uzar_UZAR_Data.Length()},
            {&bb_uzar_UZAR_Control, bb_uzar_UZAR_Control.Length()}};
}

// The single values it moves on. (The music's pause and resume also reach
// the audio device; the headless host has none.)
std::vector<int *> Values() {
    return {&bb_random_Seed,      &bb_uzar_UZAR_EndofGame,    &bb_uzar_UZAR_EndReason, &bb_uzar_UZAR_Partto,
            &bb_uzar_UZAR_LChan, &bb_uzar_UZAR_MusicPlaying, &bb_uzar_Sprtup};
}

}  // namespace

void Lookahead::Capture() {
    const std::vector<Part> arrays = Arrays();
    arrays_.resize(arrays.size());
    for (size_t i = 0; i < arrays.size(); ++i) {
        const float *from = arrays[i].array->Data();
        arrays_[i].assign(from, from + std::min(arrays[i].count, arrays[i].array->Length()));
    }
    values_.clear();
    for (int *value : Values()) values_.push_back(*value);
}

void Lookahead::Restore() const {
    const std::vector<Part> arrays = Arrays();
    for (size_t i = 0; i < arrays_.size(); ++i)
        std::copy(arrays_[i].begin(), arrays_[i].end(), arrays[i].array->Data());
    const std::vector<int *> values = Values();
    for (size_t i = 0; i < values_.size(); ++i) *values[i] = values_[i];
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
