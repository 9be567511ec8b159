// The objects on the tower: enemies of seven kinds that crawl from tile to
// tile, and three bonus items that sit still until collected. One stage of
// the play update: every object is moved, steered, drawn and checked
// against the hopper in record order, then perhaps one more is spawned.
#pragma once

// Object records: kObjRecord floats each in bb_uzar_obj.
constexpr int kObjects = 21;
constexpr int objType = 0;  // 0 free, 1..7 enemy kind, 11..13 item
constexpr int objCellX = 1;
constexpr int objCellY = 2;
constexpr int objStepX = 3;  // progress towards the next cell, -1..1
constexpr int objStepY = 4;
constexpr int objAnim = 5;  // 0 <= value < 7
constexpr int objSpeed = 6;
constexpr int objDir = 7;  // 0 none, then the directions below
constexpr int objLastDir = 8;
constexpr int objDrop = 9;  // -100 at spawn, rising to 0

constexpr int kDirNone = 0;
constexpr int kDirUp = 1;
constexpr int kDirRight = 2;
constexpr int kDirDown = 3;
constexpr int kDirLeft = 4;

constexpr int kEnemyKinds = 7;
constexpr int kChaser = 7;        // the kind that always follows the hopper
constexpr int kItemPoints = 11;   // 25 points
constexpr int kItemTime = 12;     // 100 updates of clock gain
constexpr int kItemPower = 13;    // enemies freeze and can be eaten

constexpr int kPowerTime = 300;
constexpr int kSafeTime = 120;

// Moves, steers, draws and collides every object, then may spawn one.
int bb_game_UpdateObjects();
// The pass over the records alone; returns the number of objects present
// and sets `enemies` to the number of enemies among them.
int bb_game_ObjectPass(int &enemies);
// The spawn that follows the pass, given its counts.
int bb_game_SpawnObject(int objects, int enemies);
