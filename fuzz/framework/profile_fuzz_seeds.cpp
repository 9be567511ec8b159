// Writes the seed corpus of the profile loader into a folder: a whole record
// of a full profile, one cut short, one with a damaged group, one of another
// game, and a few short texts.
//   profile_fuzz_seeds FOLDER
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/app/bbgame.h"
#include "engine/app/app.h"
#include "framework/profile.h"
#include "framework/state.h"

namespace {

void Write(const std::string &folder, const std::string &name, const std::string &bytes) {
    std::FILE *f = std::fopen((folder + "/" + name).c_str(), "wb");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: profile_fuzz_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    mkdir(folder.c_str(), 0755);
    BBGame game;
    bb_app_Init();
    bb_uzar_InitState();
    bb_uzar_UZAR_GameNum = 513;
    for (int slot = 0; slot <= 200; ++slot) bb_uzar_UZAR_Set[slot] = slot % 11;
    bb_uzar_UZAR_Set[6] = 513;
    for (int i = 0; i < 16; ++i) bb_uzar_UZAR_Username[i] = 33 + i;
    bb_uzar_UZAR_UserIDA = 20240305;
    bb_uzar_UZAR_UserIDB = 90702041;
    for (int i = 0; i < 10000; ++i) bb_uzar_UZAR_Score[i] = (i * 7919) % 100000;
    const std::string whole = uzar::ProfileRecord().ToUtf8();
    Write(folder, "whole", whole);
    Write(folder, "cut", whole.substr(0, whole.size() / 3));
    std::string damaged = whole;
    damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == '1' ? '2' : '1';
    Write(folder, "damaged", damaged);
    bb_uzar_UZAR_GameNum = 514;
    bb_uzar_UZAR_Set[6] = 514;
    Write(folder, "foreign", uzar::ProfileRecord().ToUtf8().substr(0, 4000));
    Write(folder, "empty", "");
    Write(folder, "header", "UZAR_v2.0|");
    Write(folder, "numbers", "UZAR_v2.0|-2147483648|2147483647|99999999999999|  +7|-|x|");
    return 0;
}
