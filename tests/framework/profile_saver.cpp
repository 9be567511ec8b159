// A small program for the durability test of the stored profile:
//   plim_profile_saver K   saves profile K, K+1, K+2, ... for ever, printing
//                          each number once its save has returned.
#include <cstdio>
#include <cstdlib>

#include "engine/app/app.h"
#include "engine/app/bbgame.h"
#include "framework/profile.h"
#include "tests/framework/profile_sample.h"

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: plim_profile_saver FIRST\n");
        return 2;
    }
    BBGame game;
    bb_app_Init();
    bb_uzar_InitState();
    bb_uzar_UZAR_GameNum = 513;
    for (int k = std::atoi(argv[1]);; ++k) {
        plimtest::FillSample(k);
        bb_uzar_Save();
        std::printf("%d\n", k);
        std::fflush(stdout);
    }
}
