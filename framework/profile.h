// The stored profile: settings, name, identity and the score area in one checked
// text record of "|"-separated decimal fields, written whole through the game
// object's state store and read back once at start-up.
#pragma once

#include "engine/runtime/runtime.h"

// The record's first field.
constexpr const char *kProfileHeader = "UZAR_v2.0";

// Field layout of the record.
constexpr int kSavedSettings = 201;  // settings slots 0..200
constexpr int kNameSlots = 16;
constexpr int kScoreSlots = 10000;
constexpr int kScoreGroup = 32;                                       // scores per group check
constexpr int kCheckedScores = kScoreSlots / kScoreGroup * kScoreGroup;  // 9984; the rest go unchecked
constexpr int fieldSettings = 1;
constexpr int fieldSettingsCheck = fieldSettings + kSavedSettings;  // 202
constexpr int fieldName = fieldSettingsCheck + 1;                   // 203
constexpr int fieldUserIDA = fieldName + kNameSlots;                // 219
constexpr int fieldUserIDB = fieldUserIDA + 1;                      // 220
constexpr int fieldIdentityCheck = fieldUserIDB + 1;                // 221
constexpr int fieldScores = fieldIdentityCheck + 1;                 // 222
// Fields of a whole record, counting the empty one after the final "|".
constexpr int kProfileFields = fieldScores + kScoreSlots + kCheckedScores / kScoreGroup + 1;  // 10535

// Builds the record from the current globals (stamping settings slot 6 with
// the game number) and hands it to the state store. A failed write leaves the
// stored record as it was and is not reported.
int bb_uzar_Save();
// Reads the stored record into the globals. Defaults and a fresh identity
// stand wherever the record is missing, foreign or fails its checks.
int bb_uzar_Load();
// The placeholder name "Name" and a new ID pair from today's date, the time
// and a random part; reseeds the random generator from the clock.
int bb_uzar_NewUser();
// The 13-character display name ("Enter Name" while the placeholder stands).
String bb_uzar_MyName();
// The 17-character player ID: 8 digits of date, 9 of time and random part.
String bb_uzar_MyUserID();

namespace uzar {

// The record bb_uzar_Save would write now, without writing it (nor touching
// settings slot 6).
String ProfileRecord();
// Fills the globals from a record as bb_uzar_Load does with the stored one.
void LoadProfileRecord(const String &record);

}  // namespace uzar
