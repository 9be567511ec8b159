#include "framework/report_keyword.h"

#include <climits>

#include "framework/scramble.h"
#include "framework/state.h"

int bb_uzar_SetGameNumber(int n) {
    // The absolute value of the lowest int does not fit; the highest stands in.
    bb_uzar_UZAR_GameNum = n == INT_MIN ? INT_MAX : (n < 0 ? -n : n);
    return bb_uzar_Rescramble();
}

int bb_uzar_SetKeyword(String keyword) {
    bb_uzar_UZAR_Keyword = keyword;
    return bb_uzar_Rescramble();
}

int bb_uzar_Rescramble() {
    if (bb_uzar_UZAR_Keyword.Empty() || bb_uzar_UZAR_GameNum <= 0) return 0;
    const scramble::Table table = scramble::MakeTable(bb_uzar_UZAR_Keyword.Units(), bb_uzar_UZAR_GameNum);
    for (int i = 0; i < 64 && i < bb_uzar_UZAR_Scramble.Length(); ++i) bb_uzar_UZAR_Scramble[i] = table[i];
    return 0;
}

String bb_uzar_Scramble(String text) {
    // The table as the score server derives it: 64 steps in 0..91, whatever
    // the global array holds.
    scramble::Table table{};
    for (int i = 0; i < 64 && i < bb_uzar_UZAR_Scramble.Length(); ++i)
        table[i] = (bb_uzar_UZAR_Scramble[i] % 92 + 92) % 92;
    return String(scramble::Scramble(table, text.Units()));
}
