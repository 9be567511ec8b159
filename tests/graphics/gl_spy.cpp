#include "gl_spy.h"

#include <GL/gl.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace glspy {

bool refuseNonPowerOfTwo = false;
bool recordDetails = true;

namespace {

std::vector<Call> log;
int drawCount = 0;

// The real entry point behind ours: the next definition in search order.
template <class F>
F Real(const char *name) {
    void *symbol = dlsym(RTLD_NEXT, name);
    if (!symbol) {
        std::fprintf(stderr, "gl_spy: no real %s\n", name);
        std::abort();
    }
    return reinterpret_cast<F>(symbol);
}

#define GLSPY_REAL(name) static auto real = glspy::Real<decltype(&::name)>(#name)

void Record(const char *name, std::vector<long long> args) {
    if (recordDetails) log.push_back(Call{name, std::move(args), {}, {}});
}

// The vertices [first, first + count) as the client arrays describe them.
std::vector<Vertex> Vertices(int first, int count) {
    std::vector<Vertex> out;
    GLvoid *xy = nullptr, *uv = nullptr, *rgba = nullptr;
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &xy);
    glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &uv);
    glGetPointerv(GL_COLOR_ARRAY_POINTER, &rgba);
    GLint stride = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_STRIDE, &stride);
    if (!xy || !uv || !rgba || stride <= 0) return out;
    for (int i = first; i < first + count; ++i) {
        Vertex v{};
        std::memcpy(&v.x, static_cast<char *>(xy) + i * stride, 8);
        std::memcpy(&v.u, static_cast<char *>(uv) + i * stride, 8);
        std::memcpy(&v.color, static_cast<char *>(rgba) + i * stride, 4);
        out.push_back(v);
    }
    return out;
}

bool PowerOfTwo(GLsizei n) { return n > 0 && (n & (n - 1)) == 0; }

}  // namespace

std::vector<Call> &Log() { return log; }

void Clear() {
    log.clear();
    drawCount = 0;
}

std::vector<Call> Draws() {
    std::vector<Call> out;
    for (const Call &call : log)
        if (call.name == "glDrawArrays" || call.name == "glDrawElements") out.push_back(call);
    return out;
}

int DrawCount() { return drawCount; }

int Find(const std::string &name, int from) {
    for (int i = from; i < static_cast<int>(log.size()); ++i)
        if (log[static_cast<std::size_t>(i)].name == name) return i;
    return -1;
}

}  // namespace glspy

using glspy::Record;

extern "C" {

void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    GLSPY_REAL(glDrawArrays);
    ++glspy::drawCount;
    if (glspy::recordDetails) {
        glspy::log.push_back(glspy::Call{"glDrawArrays", {mode, first, count}, glspy::Vertices(first, count), {}});
    }
    real(mode, first, count);
}

void glDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid *indices) {
    GLSPY_REAL(glDrawElements);
    ++glspy::drawCount;
    if (glspy::recordDetails) {
        glspy::Call call{"glDrawElements", {mode, count, type}, {}, {}};
        unsigned highest = 0;
        if (type == GL_UNSIGNED_SHORT && indices) {
            const auto *list = static_cast<const GLushort *>(indices);
            for (GLsizei i = 0; i < count; ++i) {
                call.indices.push_back(list[i]);
                if (list[i] > highest) highest = list[i];
            }
        }
        call.vertices = glspy::Vertices(0, count > 0 ? static_cast<int>(highest) + 1 : 0);
        glspy::log.push_back(std::move(call));
    }
    real(mode, count, type, indices);
}

void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                  GLenum format, GLenum type, const GLvoid *pixels) {
    GLSPY_REAL(glTexImage2D);
    Record("glTexImage2D", {width, height, internalFormat});
    // A negative width makes the real driver raise GL_INVALID_VALUE itself.
    if (glspy::refuseNonPowerOfTwo && (!glspy::PowerOfTwo(width) || !glspy::PowerOfTwo(height))) width = -1;
    real(target, level, internalFormat, width, height, border, format, type, pixels);
}

void glTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                     GLenum type, const GLvoid *pixels) {
    GLSPY_REAL(glTexSubImage2D);
    Record("glTexSubImage2D", {x, y, width, height});
    real(target, level, x, y, width, height, format, type, pixels);
}

void glBindTexture(GLenum target, GLuint texture) {
    GLSPY_REAL(glBindTexture);
    Record("glBindTexture", {texture});
    real(target, texture);
}

void glBlendFunc(GLenum sfactor, GLenum dfactor) {
    GLSPY_REAL(glBlendFunc);
    Record("glBlendFunc", {sfactor, dfactor});
    real(sfactor, dfactor);
}

void glScissor(GLint x, GLint y, GLsizei width, GLsizei height) {
    GLSPY_REAL(glScissor);
    Record("glScissor", {x, y, width, height});
    real(x, y, width, height);
}

void glEnable(GLenum cap) {
    GLSPY_REAL(glEnable);
    Record("glEnable", {cap});
    real(cap);
}

void glDisable(GLenum cap) {
    GLSPY_REAL(glDisable);
    Record("glDisable", {cap});
    real(cap);
}

void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, GLvoid *pixels) {
    GLSPY_REAL(glReadPixels);
    Record("glReadPixels", {x, y, width, height, format});
    real(x, y, width, height, format, type, pixels);
}

void glClear(GLbitfield mask) {
    GLSPY_REAL(glClear);
    Record("glClear", {mask});
    real(mask);
}

}  // extern "C"
