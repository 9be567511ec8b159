/*
 * Enters finished games into the per-type tables of bb_uzar_UZAR_Score and draws them.
 * bb_uzar_RecordGame shifts a score into the five best, with its event count alongside, and into
 * the five most recent, then counts the game. bb_uzar_Draw_Scoreboard reads the same slots through
 * uzar::TableOf for the difficulty highlighted in the menu list. bb_uzar_UZAR_LastPlay and
 * bb_uzar_UZAR_LastRank are set while recording and tell the board which row to wobble.
 */
#include "framework/scores.h"

#include <climits>
#include <cmath>

#include "engine/app/app.h"
#include "framework/draw.h"
#include "framework/numeric.h"
#include "framework/settings.h"
#include "framework/menus.h"
#include "framework/state.h"
#include "framework/text.h"

namespace {

// Image sets.
constexpr int kPanelSet = 82;
constexpr int kDotSet = 74;

// A score right-aligned in a field of 8 characters.
String Field8(int value) { return bb_uzar_Right(String("            ") + String(value), 8); }

// The wobble of the row that names the last recorded game.
void Wobble(float &x, float &y) {
    // Both offsets follow the clock, so rows wobbled in the same frame move alike.
    const double t = bb_app_Millisecs();
    x += static_cast<float>(3 * uzar::SinDeg(t / 3));
    y -= static_cast<float>(uzar::CosDeg(t / 4.5));
}

}  // namespace

// The first slot of type t's tables, or -1 when the type has no room in the
// score area.
int uzar::TableOf(int type) {
    // Negative types, and types past the last whole block of kTypeSlots in kScoreEntries, give -1.
    if (type < 0 || type > kScoreEntries / kTypeSlots - 1) return -1;
    return type * kTypeSlots;
}

int bb_uzar_RecordGame() {
    const int type = bb_uzar_UZAR_GameType;
    const float score = bb_uzar_plr[plrScore];
    bb_uzar_UZAR_LastPlay = type;
    // -1 stays when the type has no table or the score takes no place.
    bb_uzar_UZAR_LastRank = -1;
    const int first = uzar::TableOf(type);
    if (first >= 0) {
        Array<int> &table = bb_uzar_UZAR_Score;
        int place = -1;
        // Example: with best 900, 500, 500, 0, 0, a score of 500 gives place 3, the first place
        // holding less.
        for (int k = 0; k < kTablePlaces; ++k) {
            // An equal score goes below the one already there.
            if (static_cast<double>(score) > static_cast<double>(table[first + tableBest + k])) {
                place = k;
                break;
            }
        }
        if (place >= 0) {
            // Working up from the bottom moves each best and its event count down together, and
            // the fifth falls off.
            for (int k = kTablePlaces - 1; k > place; --k) {
                table[first + tableBest + k] = table[first + tableBest + k - 1];
                table[first + tableEvents + k] = table[first + tableEvents + k - 1];
            }
            table[first + tableBest + place] = uzar::Trunc(score);
            table[first + tableEvents + place] = uzar::Trunc(bb_uzar_plr[plrScoreEvents]);
        }
        bb_uzar_UZAR_LastRank = place;
        // The recent list takes every score, even one that made no best place.
        for (int k = kTablePlaces - 1; k > 0; --k) table[first + tableRecent + k] = table[first + tableRecent + k - 1];
        table[first + tableRecent] = uzar::Trunc(score);
    }

    // The count stops at the largest int rather than wrapping negative.
    int &played = bb_uzar_UZAR_Set[setGamesPlayed];
    if (played < INT_MAX) ++played;
    // Counts 1, 6 and 11 leave remainder 1. A count held at the largest int leaves 2, so from then
    // on only a new best reports.
    return (played % 5 == 1 || bb_uzar_UZAR_LastRank == 0) ? 1 : 0;
}

int bb_uzar_Draw_Scoreboard(float x, float y) {
    bb_uzar_ResetDraw();
    bb_uzar_DrawImg(kPanelSet, x, y, 0);
    const float top = static_cast<float>(uzar::Trunc(y - 96));
    bb_uzar_SetSize(0.5f, kSameScale);
    bb_uzar_Text(x - 64, top, "Top 5", 1, 1);

    const int highlighted = bb_uzar_UZAR_MenuPos[menuListSel];
    const int count = bb_uzar_UZAR_MenuPos[menuListCount];
    // List row 0 is type 1. A selection outside the list leaves only the panel and its heading.
    const int type = highlighted + 1;
    const int first = (highlighted >= 0 && highlighted < count) ? uzar::TableOf(type) : -1;
    if (first >= 0) {
        for (int i = 0; i < kTablePlaces; ++i) {
            float rx = x - 56, ry = top + 40 + 28 * i;
            if (type == bb_uzar_UZAR_LastPlay && i == bb_uzar_UZAR_LastRank) Wobble(rx, ry);
            bb_uzar_Text(rx, ry, Field8(bb_uzar_UZAR_Score[first + tableBest + i]), 1, 1);
        }
        // The recent scores as dots against the best, newest on the left; an
        // empty table counts its best as 1.
        static const float kDotColours[kTablePlaces][3] = {
            {255, 25.5f, 25.5f}, {255, 127.5f, 25.5f}, {255, 255, 25.5f}, {25.5f, 255, 25.5f}, {25.5f, 255, 255}};
        int best = bb_uzar_UZAR_Score[first + tableBest];
        if (best == 0) best = 1;
        const float base = static_cast<float>(bb_uzar_jscrh - 78);
        bb_uzar_SetSize(0.4f, kSameScale);
        for (int i = 0; i < kTablePlaces; ++i) {
            bb_uzar_SetRot(15.0f * i);
            bb_uzar_SetCol(kDotColours[i][0], kDotColours[i][1], kDotColours[i][2], kKeepAlpha);
            // Example: with best 800, a recent score of 400 lifts that dot 20 above base.
            const double height = static_cast<double>(bb_uzar_UZAR_Score[first + tableRecent + i]) / best * 40;
            bb_uzar_DrawImg(kDotSet, x - 100 + 22 * i, static_cast<float>(base - height), 0);
        }
    }

    // The online panel shows only while bb_uzar_UZAR_OnlineBoard is exactly 1.
    if (bb_uzar_UZAR_OnlineBoard != 1) return 0;
    // The scale of -1 set below mirrors the panel, which sits as far from the right edge as the
    // local one sits from the left.
    const float x2 = static_cast<float>(bb_uzar_jscrw) - x;
    bb_uzar_ResetDraw();
    bb_uzar_SetSize(-1, 1);
    bb_uzar_DrawImg(kPanelSet, x2, y, 0);
    bb_uzar_SetSize(0.45f, kSameScale);
    bb_uzar_Text(x2 + 64, top, "Online", 1, 1);
    if (first < 0) return 0;
    for (int i = 0; i < kTablePlaces; ++i) {
        const int score = bb_uzar_UZAR_OnScore[first + i];
        float nx = x2 + 6, sx = x2 + 56, ry = top + 30 + 38 * i;
        float sy = ry + 16;
        // Every online row equal to the local best wobbles, ties included.
        if (score == bb_uzar_UZAR_Score[first + tableBest]) {
            Wobble(nx, ry);
            Wobble(sx, sy);
        }
        bb_uzar_SetSize(0.45f, kSameScale);
        bb_uzar_Text(nx, ry, bb_uzar_UZAR_OnName[first + i], 0, 1);
        bb_uzar_Text(sx, sy, Field8(score), 1, 1);
    }
    return 0;
}
