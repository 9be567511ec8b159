// Not built: a file the layering check must refuse; the headless simulator
// draws through the headless device, never the OpenGL one.
#include "engine/graphics/gl_graphics.h"
