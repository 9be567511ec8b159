// A thin counting layer between the renderer and the OpenGL library. The
// program that links gl_spy.cpp defines the GL entry points the renderer
// uses; each one records the call and forwards it to the real library, so
// the driver still does the work and pixels can be read back. It can also
// make the driver refuse textures whose sides are not powers of two.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace glspy {

struct Vertex {
    float x, y, u, v;
    std::uint32_t color;
};

struct Call {
    std::string name;
    std::vector<long long> args;
    // Draw calls: the vertices the driver was pointed at, and for
    // glDrawElements the indices.
    std::vector<Vertex> vertices;
    std::vector<unsigned> indices;
};

std::vector<Call> &Log();
void Clear();
// Only glDrawArrays and glDrawElements.
std::vector<Call> Draws();
int DrawCount();
// Index of the first call with this name, or -1.
int Find(const std::string &name, int from = 0);

// While set, glTexImage2D fails with GL_INVALID_VALUE for any side that is
// not a power of two, as an old driver would.
extern bool refuseNonPowerOfTwo;
// While clear, only draw calls are counted (no log, no vertex copies): what
// a benchmark wants.
extern bool recordDetails;

}  // namespace glspy
