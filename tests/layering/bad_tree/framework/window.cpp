// Not built: a file the layering check must refuse.
#include <GLFW/glfw3.h>
#include "engine/graphics/graphics.h"
