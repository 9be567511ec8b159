// The local score tables and their displays.
//
// Each game type t (the difficulty, 1..3) owns slots 20t..20t+19 of the score
// area: the five best scores (best first), the last five played (newest
// first) and the scoring events of each of the five best. The online mirrors
// use slots 20t..20t+4 of their own arrays.
#pragma once

#include "engine/runtime/runtime.h"
#include "framework/wire_format.h"

// The slots of each game type, as the score report reads them.
using wire::kTypeSlots;
constexpr int tableBest = 0;     // five best, best first; 0 = empty place
constexpr int tableRecent = 5;   // last five played, newest first
constexpr int tableEvents = 10;  // scoring events of each of the five best
constexpr int kTablePlaces = 5;

// Recording a finished game: enters plrScore into the tables of
// bb_uzar_UZAR_GameType and counts the game; returns 1 when a report to the
// score server is due (after the 1st, 6th, 11th ... game, or a new best). The
// caller sends the report, then saves the profile.
int bb_uzar_RecordGame();
// The score panel of the difficulty highlighted in the list on show, centred
// on (x, y), with a graph of the recent scores; and its online twin on the
// other side once an online table has arrived.
int bb_uzar_Draw_Scoreboard(float x, float y);

namespace uzar {

// The first slot of type t's tables, or -1 when the type has no room in the
// score area.
int TableOf(int type);

}  // namespace uzar
