// Not built: harmless itself, but it passes the platform header on.
#pragma once
#include "engine/audio/device.h"
