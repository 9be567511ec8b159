/*
 * Runs the shared renderer with no output. BeginRender rereads the window size and empties the
 * batch, and Cls empties it. Blend, scissor and pixel reads flush the batch into the empty Submit.
 */
#include "engine/graphics/headless.h"

int bbHeadlessGraphics::BeginRender() {
    ReadWindowSize();
    _batchCount = 0;
    return 1;
}

int bbHeadlessGraphics::Cls(float, float, float) {
    _batchCount = 0;
    return 0;
}

int bbHeadlessGraphics::SetBlend(int) {
    Flush();
    return 0;
}

int bbHeadlessGraphics::SetScissor(int, int, int, int) {
    Flush();
    return 0;
}

int bbHeadlessGraphics::ReadPixels(Array<int> pixels, int, int, int w, int h, int offset, int pitch) {
    Flush();
    if (w <= 0 || h <= 0) return 0;
    // The bounds check comes before any write, so an array too short for the rows raises the array
    // error instead of being overrun.
    if (!gxtk::RowsInside(pixels.Length(), offset, w, h, pitch)) bbArrayIndexError();
    int *out = pixels.Data();
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) out[offset + static_cast<long long>(row) * pitch + col] = 0;
    return 0;
}
