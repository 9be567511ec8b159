// Prints every layout compiled into the game, in index order, one line of
// 1064 characters per layout.
#include <cstdio>

#include "game/layouts.h"

int main() {
    for (int i = 0; i < bb_levs_Count; ++i) std::printf("%s\n", bb_levs_GetLevDat(i).ToUtf8().c_str());
    return 0;
}
