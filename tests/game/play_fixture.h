// Shared set-up for the play tests: the whole game on the headless host
// (real update path, real input device, an injected clock), a game started
// the way the difficulty menu starts one, and small helpers to put the tower
// and the objects into the state a test needs.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/uzar.h"
#include "game/enemies.h"
#include "game/my_game.h"
#include "game/tower.h"
#include "tools/sim/bot.h"
#include "tools/sim/host.h"

namespace playtest {

using plimsim::kKeyDown;
using plimsim::kKeyLeft;
using plimsim::kKeyRight;
using plimsim::kKeyUp;

inline std::string DataDir() { return std::string(PLIM_BUILD_DIR) + "/data"; }

inline float &P(int slot) { return tower::Plr(slot); }
inline float *Obj(int k) { return bb_uzar_obj.Data() + k * kObjRecord; }
inline float &Tile(int x, int y) { return tower::Cell(x, y, cellTile); }

class Play : public ::testing::Test {
protected:
    // A fresh game program whose clock starts at `clock`, past its loader.
    void Boot(int clock, const std::string &data = DataDir()) {
        host_.reset();
        host_ = std::make_unique<plimsim::Host>(data, clock);
        host_->Start();
        host_->FinishLoading();
    }
    void SetUp() override { Boot(1000); }
    void TearDown() override { host_.reset(); }

    // The difficulty menu's choice; the game and its first level start in the
    // next update.
    void StartGame(int type = 1) {
        host_->ChooseDifficulty(type);
        host_->Update();
        ASSERT_EQ(bb_uzar_UZAR_GameMode, kModePlaying);
    }
    void Update(int n = 1) {
        for (int i = 0; i < n; ++i) host_->Update();
    }
    // Until the tower has risen and the hopper has landed.
    void Settle() {
        for (int i = 0; i < 400 && !(P(plrBuild) == 0 && P(plrDrop) == 0); ++i) Update();
        ASSERT_EQ(P(plrBuild), 0);
        ASSERT_EQ(P(plrDrop), 0);
    }
    void Press(int key) { host_->KeyDown(key); }
    void Release(int key) { host_->KeyUp(key); }

    // Replaces the tower with one open rectangle of unpainted tiles (and
    // nothing else) and stands the hopper on (x, y).
    static void OpenBoard(int x0, int y0, int x1, int y1, int hx, int hy) {
        for (int y = 0; y < kTowerRows; ++y)
            for (int x = 0; x < kTowerColumns; ++x)
                Tile(x, y) = (x >= x0 && x <= x1 && y >= y0 && y <= y1) ? kTileUnpainted : kTileNone;
        P(plrCellX) = static_cast<float>(hx);
        P(plrCellY) = static_cast<float>(hy);
        P(plrStepX) = P(plrStepY) = 0;
        ClearObjects();
    }
    static void ClearObjects() {
        for (int i = 0; i < kObjects * kObjRecord; ++i) bb_uzar_obj[i] = 0;
    }

    // Puts an object into record k on cell (x, y), at rest and landed.
    static void Place(int k, int type, int x, int y, float speed = 0.6f) {
        float *o = Obj(k);
        for (int slot = 0; slot < kObjRecord; ++slot) o[slot] = 0;
        o[objType] = static_cast<float>(type);
        o[objCellX] = static_cast<float>(x);
        o[objCellY] = static_cast<float>(y);
        o[objSpeed] = speed;
    }

    static int Objects() {
        int n = 0;
        for (int k = 0; k < kObjects; ++k) n += Obj(k)[objType] != 0;
        return n;
    }

    // Particle records written since the ring position `from`, oldest first.
    static std::vector<const float *> ThrownSince(int from) {
        std::vector<const float *> records;
        for (int i = from; i != bb_uzar_UZAR_Partto;) {
            i = (i + 1) % kParticleRing;
            records.push_back(bb_uzar_part.Data() + i * kParticleRecord);
        }
        return records;
    }

    std::unique_ptr<plimsim::Host> host_;
};

}  // namespace playtest
