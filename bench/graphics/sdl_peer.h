// The same sprites drawn through SDL2's batched OpenGL renderer, as a peer
// for the engine's own figures. Built only when SDL2 is there; the window and
// context are SDL's own, made current for each run and released after it.
#pragma once

#include <vector>

namespace sdlpeer {

struct Sprite {
    float x, y, angle, scale;
    int frame;
};

// Opens a hidden window with SDL's OpenGL renderer and a 128 x 128 sheet of
// 32 x 32 frames; false (with the reason on standard error) when it cannot.
bool Open(int width, int height, const unsigned char *rgbaSheet);
void Close();
// Makes SDL's context current (and the caller's no longer).
void Enter();
void Leave();
// One frame: every sprite rotated and scaled about its centre, then the
// renderer's pending batch flushed to the driver.
void DrawFrame(const std::vector<Sprite> &sprites);

}  // namespace sdlpeer
