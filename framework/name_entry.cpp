// Not built yet: name entry replaces these.
#include "framework/name_entry.h"

int bb_uzar_EnterName() { return 0; }
