// The framework's screens, profile and score tables.
#pragma once

#include "framework/menus.h"
#include "framework/options.h"
#include "framework/name_entry.h"
#include "framework/credits.h"
#include "framework/hud.h"
#include "framework/pause.h"
#include "framework/game_over.h"
#include "framework/profile.h"
#include "framework/scores.h"
#include "framework/report_keyword.h"
