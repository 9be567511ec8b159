/*
 * Switches screens by setting the game mode and, optionally, the type, and draws image buttons
 * that report a press on them.
 */
#include "framework/menus.h"

#include "framework/controls.h"
#include "framework/draw.h"
#include "framework/state.h"

namespace {

// Image sets a button may use: the ones the draw list records.
constexpr int kFirstButtonSet = 1;
constexpr int kLastButtonSet = 99;

}  // namespace

int bb_uzar_Goto(int mode, int type) {
    bb_uzar_UZAR_GameMode = mode;
    if (type >= 0) bb_uzar_UZAR_GameType = type;
    return 0;
}

int bb_uzar_Button(int set, float x, float y, int frame) {
    if (set < kFirstButtonSet || set > kLastButtonSet) return 0;
    bb_uzar_DrawImg(set, x, y, frame);
    const float w = bb_uzar_UZAR_ImgW[set];
    // The hit area is a square of the set's frame width scaled by the style's x and y scale,
    // centred on (x, y), so a scaled button is hit where it is drawn.
    return bb_uzar_MouseIn_Centered(x, y, w * bb_uzar_UZAR_DrawStyle[styleScaleX],
                                    w * bb_uzar_UZAR_DrawStyle[styleScaleY]);
}
