// Not built yet: the profile replaces these.
#include "framework/profile.h"

int bb_uzar_Save() { return 0; }
int bb_uzar_Load() { return 0; }
int bb_uzar_NewUser() { return 0; }
String bb_uzar_MyName() { return String(); }
String bb_uzar_MyUserID() { return String(); }
