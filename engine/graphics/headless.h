// The headless device: for programs without a window (the simulator, the
// score server's verifier) and the tests that need none. It keeps what the
// game can ask of a device (the window's size, images with their sizes and
// pixels, the pending batch) and puts nothing on any screen.
#pragma once

#include "engine/graphics/renderer.h"

class bbHeadlessGraphics : public gxtkRenderer {
public:
    int BeginRender() override;
    int Cls(float r, float g, float b) override;
    int SetBlend(int blend) override;
    int SetScissor(int x, int y, int w, int h) override;
    // Nothing was drawn: every pixel read is 0.
    int ReadPixels(Array<int> pixels, int x, int y, int w, int h, int offset, int pitch) override;

protected:
    // A batch goes nowhere.
    void Submit() override {}
};
