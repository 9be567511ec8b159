// Graphics layer interface used by the application delegate. (Seam: the
// renderer, surfaces and graphics module are filled in by the graphics work.)
#pragma once

#include "engine/app/bbgame.h"

class gxtkGraphics : public Object {
public:
    gxtkGraphics();
    virtual int Width();
    virtual int Height();
    virtual int BeginRender();
    virtual int EndRender();
    virtual int DiscardGraphics();

protected:
    int _width = 0, _height = 0;
};

class c_Image;

extern gxtkGraphics *bb_graphics_device;
int bb_graphics_SetFont(c_Image *font, int firstChar);
int bb_graphics_BeginRender();
int bb_graphics_EndRender();

// Decodes an image file found through the game's path mapping.
unsigned char *gxtkLoadImageData(BBGame &game, String path, int *width, int *height, int *depth);
