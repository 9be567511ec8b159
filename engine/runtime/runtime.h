// The shared types every layer uses.
#pragma once

#include "engine/runtime/bbarray.h"
#include "engine/runtime/bberror.h"
#include "engine/runtime/bbobject.h"
#include "engine/runtime/bbstring.h"
