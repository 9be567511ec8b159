// The tower: its cells in the framework's grid and the oblique projection
// that puts a cell (or a point between cells) on the virtual screen. Shared
// by level set-up, the play update and the objects on the tower.
#pragma once

#include "framework/state.h"

// The part of the grid the tower uses.
constexpr int kTowerColumns = 38;
constexpr int kTowerRows = 28;

// Cell slots.
constexpr int cellTile = 0;  // 0 none, 1 unpainted, 2 painted (3 drawn with the third tile frame)
constexpr int cellDist = 9;  // hop distance from the hopper plus one; 0 beyond 15 hops or unreachable

constexpr int kTileNone = 0;
constexpr int kTileUnpainted = 1;
constexpr int kTilePainted = 2;

// Hop distances are followed out to this ring (the hopper's own cell is 1).
constexpr int kDistRings = 15;

// Image slots of the play.
constexpr int kImageGfx = 1;    // hopper (frame 0) and items
constexpr int kImageTower = 2;  // tile columns of the current theme
constexpr int kImageEnemy = 3;  // seven frames per enemy kind

// Sound effects of the play.
constexpr int kSfxPaint = 1;
constexpr int kSfxLevelComplete = 2;
constexpr int kSfxLastLife = 3;
constexpr int kSfxCaught = 4;
constexpr int kSfxPowerUp = 5;
constexpr int kSfxTimeBonus = 6;
constexpr int kSfxPoints = 7;
constexpr int kSfxCaughtToo = 8;
constexpr int kSfxEaten = 9;

namespace tower {

// The entry of a cell's slot in bb_uzar_grid. Callers keep x in 0..37 and y
// in 0..27.
inline int CellIndex(int x, int y, int slot) { return (x + kCellsPerRow * y) * kCellRecord + slot; }
inline float &Cell(int x, int y, int slot) { return bb_uzar_grid.Data()[CellIndex(x, y, slot)]; }
inline bool Inside(int x, int y) { return x >= 0 && x < kTowerColumns && y >= 0 && y < kTowerRows; }

// Player-record slot of player 1.
inline float &Plr(int slot) { return bb_uzar_plr.Data()[slot]; }

// Screen position of column c, row r (fractions allowed): one column is 11
// units wide and one row 12 high, and every row further down moves 3 units
// to the left.
inline float ScreenX(float c, float r) {
    return (c - 19) * 11 + static_cast<float>(bb_uzar_jscrw / 2) + (16 - r) * 3;
}
inline float ScreenY(float r) { return r * 12 + static_cast<float>(bb_uzar_jscrh - 340); }

}  // namespace tower
