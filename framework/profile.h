// The stored profile: settings, name, identity and the score area in one checked record.
#pragma once

#include "engine/runtime/runtime.h"

int bb_uzar_Save();
int bb_uzar_Load();
int bb_uzar_NewUser();
String bb_uzar_MyName();
String bb_uzar_MyUserID();
