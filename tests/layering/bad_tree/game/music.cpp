// Not built: a file the layering check must refuse, two headers away from
// the platform.
#include "engine/audio/player.h"
