/*
 * Interposes on the GL entry points the renderer calls, so each call is logged and then handed to
 * the library's own definition, found once per entry point with dlsym(RTLD_NEXT). The log and the
 * draw counter are file-scoped state that the wrappers write and that Log, Draws, Find and
 * DrawCount read; Clear empties both. The draw wrappers also rebuild the vertices they were
 * pointed at by reading back the current array pointers and buffer bindings, so they need a
 * current context with the arrays already set. recordDetails gates the log only; drawCount grows
 * on every draw regardless.
 */
#include "gl_spy.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace glspy {

bool refuseNonPowerOfTwo = false;
bool recordDetails = true;

namespace {

std::vector<Call> log;
// Counted even while recordDetails is clear, which is what lets DrawCount work with the log
// switched off.
int drawCount = 0;

// The real entry point behind ours: the next definition in search order.
template <class F>
F Real(const char *name) {
    void *symbol = dlsym(RTLD_NEXT, name);
    if (!symbol) {
        std::fprintf(stderr, "gl_spy: no real %s\n", name);
        // Aborting on the first call to that entry point stops the wrapper from calling through a
        // null pointer.
        std::abort();
    }
    return reinterpret_cast<F>(symbol);
}

#define GLSPY_REAL(name) static auto real = glspy::Real<decltype(&::name)>(#name)

void Record(const char *name, std::vector<long long> args) {
    // Non-draw calls keep empty vertices and indices.
    if (recordDetails) log.push_back(Call{name, std::move(args), {}, {}});
}

// Bytes [offset, offset + size) of what an array pointer refers to: client
// memory, or the buffer object bound to target, where the pointer is an
// offset.
std::vector<char> Fetch(GLenum target, GLenum binding, const void *pointer, std::size_t size) {
    std::vector<char> out(size);
    GLint buffer = 0;
    // The binding decides how pointer is read: as an offset into that buffer when one is bound, as
    // client memory otherwise.
    glGetIntegerv(binding, &buffer);
    if (buffer != 0) {
        glGetBufferSubData(target, reinterpret_cast<GLintptr>(pointer), static_cast<GLsizeiptr>(size), out.data());
    } else if (pointer) {
        std::memcpy(out.data(), pointer, size);
    } else {
        // No buffer and a null pointer: an empty vector, which Vertices and the glDrawElements
        // loop both treat as nothing to read.
        out.clear();
    }
    return out;
}

// The vertices [first, first + count) as the arrays describe them.
std::vector<Vertex> Vertices(int first, int count) {
    std::vector<Vertex> out;
    GLvoid *xy = nullptr, *uv = nullptr, *rgba = nullptr;
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &xy);
    glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &uv);
    glGetPointerv(GL_COLOR_ARRAY_POINTER, &rgba);
    GLint stride = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_STRIDE, &stride);
    // One interleaved array: texture coordinates and colour follow the
    // position at fixed offsets within each vertex.
    // Pointers into a buffer object are offsets, null included: work on
    // their values.
    const auto at = [](const void *p) { return static_cast<std::ptrdiff_t>(reinterpret_cast<std::uintptr_t>(p)); };
    // Offsets within one vertex. With x, y, u, v, colour packed at stride 20, uvAt is 8 and rgbaAt
    // is 16; then 8 + 8 <= 20 and 16 + 4 <= 20, so the check below passes.
    const std::ptrdiff_t uvAt = at(uv) - at(xy);
    const std::ptrdiff_t rgbaAt = at(rgba) - at(xy);
    // Any other layout, such as separate arrays or fields reaching past a vertex, gives an empty
    // result rather than reads past the fetched bytes.
    if (stride <= 0 || count <= 0 || uvAt < 0 || rgbaAt < 0 || uvAt + 8 > stride || rgbaAt + 4 > stride) return out;
    // Still an offset when a buffer is bound: first 2 at stride 20 starts 40 bytes after the
    // position pointer.
    const auto *start = reinterpret_cast<const void *>(at(xy) + static_cast<std::ptrdiff_t>(first) * stride);
    const std::vector<char> bytes = Fetch(GL_ARRAY_BUFFER, GL_ARRAY_BUFFER_BINDING, start,
                                          static_cast<std::size_t>(count) * static_cast<std::size_t>(stride));
    if (bytes.empty()) return out;
    for (int i = 0; i < count; ++i) {
        const char *vertex = bytes.data() + static_cast<std::ptrdiff_t>(i) * stride;
        Vertex v{};
        // This relies on x, y then u, v being adjacent floats in Vertex.
        std::memcpy(&v.x, vertex, 8);
        std::memcpy(&v.u, vertex + uvAt, 8);
        std::memcpy(&v.color, vertex + rgbaAt, 4);
        out.push_back(v);
    }
    return out;
}

// n & (n - 1) clears the lowest set bit, so it is zero only for a single bit: 64 & 63 is 0, but 48
// & 47 is 32. n > 0 rules out zero and negatives.
bool PowerOfTwo(GLsizei n) { return n > 0 && (n & (n - 1)) == 0; }

}  // namespace

std::vector<Call> &Log() { return log; }

void Clear() {
    log.clear();
    drawCount = 0;
}

// Built from the log, so it stays empty while recordDetails is clear even though DrawCount still
// grows.
std::vector<Call> Draws() {
    std::vector<Call> out;
    for (const Call &call : log)
        if (call.name == "glDrawArrays" || call.name == "glDrawElements") out.push_back(call);
    return out;
}

int DrawCount() { return drawCount; }

// Pass the previous result plus one as from to reach the next call of the same name.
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
        // The vertices are captured before forwarding, while the array state is the one this draw
        // uses.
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
        // Only 16-bit indices are decoded. For any other type the indices stay empty and highest
        // stays 0, so one vertex is still read when count > 0.
        if (type == GL_UNSIGNED_SHORT && count > 0) {
            const std::vector<char> bytes = glspy::Fetch(GL_ELEMENT_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER_BINDING,
                                                         indices, static_cast<std::size_t>(count) * 2);
            // Stepping two bytes while i + 1 < size drops an odd trailing byte, and an empty fetch
            // yields no indices.
            for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
                GLushort index = 0;
                std::memcpy(&index, bytes.data() + i, 2);
                call.indices.push_back(index);
                if (index > highest) highest = index;
            }
        }
        // Every vertex from 0 up to the largest index is read: indices {0, 1, 2, 2, 3, 0} give
        // highest 3, hence 4 vertices.
        call.vertices = glspy::Vertices(0, count > 0 ? static_cast<int>(highest) + 1 : 0);
        glspy::log.push_back(std::move(call));
    }
    real(mode, count, type, indices);
}

void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                  GLenum format, GLenum type, const GLvoid *pixels) {
    GLSPY_REAL(glTexImage2D);
    // Logged before any refusal, so the log keeps the size that was asked for.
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
