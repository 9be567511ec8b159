#include "engine/graphics/graphics.h"

gxtkGraphics *bb_graphics_device = nullptr;

gxtkGraphics::gxtkGraphics() {}
int gxtkGraphics::Width() { return _width; }
int gxtkGraphics::Height() { return _height; }
int gxtkGraphics::BeginRender() { return 1; }
int gxtkGraphics::EndRender() { return 0; }
int gxtkGraphics::DiscardGraphics() { return 0; }

int bb_graphics_SetFont(c_Image *, int) { return 0; }
int bb_graphics_BeginRender() { return 0; }
int bb_graphics_EndRender() { return 0; }

unsigned char *gxtkLoadImageData(BBGame &, String, int *, int *, int *) { return nullptr; }
