// Not built: a file the layering check must refuse.
#include "framework/state.h"
#include "engine/graphics/graphics.h"
