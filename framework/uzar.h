// The framework module in one include: state, settings, draw list, text,
// assets, controls and particles.
#pragma once

#include "framework/assets.h"
#include "framework/controls.h"
#include "framework/draw.h"
#include "framework/function_keys.h"
#include "framework/game_reset.h"
#include "framework/numeric.h"
#include "framework/particles.h"
#include "framework/points.h"
#include "framework/random.h"
#include "framework/settings.h"
#include "framework/state.h"
#include "framework/text.h"
#include "framework/update_world.h"
#include "framework/screens.h"
