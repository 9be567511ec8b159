// Profile number K for the durability test: a fixed function of K that fills
// every part of the stored record, shared by the saving program and the test.
#pragma once

#include <string>

#include "framework/settings.h"
#include "framework/state.h"

namespace plimtest {

constexpr int kSampleNumberSlot = 150;

inline int SampleMix(int k, int i) {
    unsigned h = static_cast<unsigned>(k) * 2654435761u ^ static_cast<unsigned>(i) * 40503u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<int>(h % 1000000u) + 1;  // never 0
}

// Puts profile k into the globals, as the saver stores it.
inline void FillSample(int k) {
    for (int slot = 0; slot <= 200; ++slot) bb_uzar_UZAR_Set[slot] = SampleMix(k, slot) % 100;
    bb_uzar_UZAR_Set[setOverscan] = 0;
    bb_uzar_UZAR_Set[setFrameRate] = k & 1;
    bb_uzar_UZAR_Set[setScreenshot] = 0;
    bb_uzar_UZAR_Set[kSampleNumberSlot] = k;
    bb_uzar_UZAR_Set[setGameStamp] = bb_uzar_UZAR_GameNum;
    for (int i = 0; i < 16; ++i) bb_uzar_UZAR_Username[i] = 33 + SampleMix(k, 1000 + i) % 58;
    bb_uzar_UZAR_UserIDA = 20000000 + k % 1000000;
    bb_uzar_UZAR_UserIDB = SampleMix(k, 2000);
    for (int i = 0; i < 10000; ++i) bb_uzar_UZAR_Score[i] = SampleMix(k, 3000 + i);
}

// Whether the globals hold exactly profile k; the first difference if not.
inline std::string DiffersFromSample(int k) {
    auto scores = bb_uzar_UZAR_Score;
    int settings[201], name[16];
    for (int i = 0; i <= 200; ++i) settings[i] = bb_uzar_UZAR_Set[i];
    for (int i = 0; i < 16; ++i) name[i] = bb_uzar_UZAR_Username[i];
    const int idA = bb_uzar_UZAR_UserIDA, idB = bb_uzar_UZAR_UserIDB;
    std::string bad;
    for (int i = 0; i < 10000 && bad.empty(); ++i)
        if (scores[i] != SampleMix(k, 3000 + i)) bad = "score " + std::to_string(i);
    FillSample(k);  // overwrites the globals: compare the copies
    for (int i = 0; i <= 200 && bad.empty(); ++i)
        if (settings[i] != bb_uzar_UZAR_Set[i]) bad = "setting " + std::to_string(i);
    for (int i = 0; i < 16 && bad.empty(); ++i)
        if (name[i] != bb_uzar_UZAR_Username[i]) bad = "name " + std::to_string(i);
    if (bad.empty() && (idA != bb_uzar_UZAR_UserIDA || idB != bb_uzar_UZAR_UserIDB)) bad = "identity";
    return bad;
}

}  // namespace plimtest
