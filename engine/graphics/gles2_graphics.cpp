// The shader device. Every OpenGL call here exists in OpenGL ES 2 and WebGL 1
// as well as in desktop OpenGL 2.1: no client arrays, no fixed-function
// state, indices and vertices always from buffer objects.
#include "engine/graphics/gles2_graphics.h"

#ifdef __EMSCRIPTEN__
#include <GLES2/gl2.h>
#else
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#endif

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/graphics/gl_graphics.h"
#include "engine/graphics/surface.h"

namespace {

// Desktop OpenGL 2.1 takes GLSL 1.20, which has no precision qualifiers;
// OpenGL ES and WebGL take GLSL ES 1.00, which needs one in the fragment
// shader. The bodies are the same.
#ifdef __EMSCRIPTEN__
constexpr const char *kPrelude = "#version 100\nprecision highp float;\n";
#else
constexpr const char *kPrelude = "#version 120\n";
#endif

// The vertex, already transformed by the renderer, taken through the same
// projection the fixed-function device loads (glOrtho of the window).
constexpr const char *kVertexShader = R"(
attribute vec2 a_position;
attribute vec2 a_texcoord;
attribute vec4 a_color;
uniform mat4 u_projection;
varying vec2 v_texcoord;
varying vec4 v_color;
void main() {
    gl_Position = u_projection * vec4(a_position, 0.0, 1.0);
    gl_PointSize = 1.0;
    v_texcoord = a_texcoord;
    v_color = a_color;
}
)";

constexpr const char *kPlainFragment = R"(
varying vec2 v_texcoord;
varying vec4 v_color;
void main() { gl_FragColor = v_color; }
)";

// The texel modulated by the vertex colour, as the fixed-function texture
// environment's default does.
constexpr const char *kTexturedFragment = R"(
uniform sampler2D u_texture;
varying vec2 v_texcoord;
varying vec4 v_color;
void main() { gl_FragColor = v_color * texture2D(u_texture, v_texcoord); }
)";

enum Attribute : GLuint { kPosition = 0, kTexcoord = 1, kColor = 2 };

GLuint Compile(GLenum kind, const char *body) {
    const GLuint shader = glCreateShader(kind);
    if (!shader) return 0;
    const char *parts[2] = {kPrelude, body};
    glShaderSource(shader, 2, parts, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[512] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        static bbWarning failed("graphics");
        failed.Report([&] { return String("shader not compiled: ") + String(log); });
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint Link(GLuint vertex, const char *fragmentBody) {
    const GLuint fragment = Compile(GL_FRAGMENT_SHADER, fragmentBody);
    if (!vertex || !fragment) return 0;
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glBindAttribLocation(program, kPosition, "a_position");
    glBindAttribLocation(program, kTexcoord, "a_texcoord");
    glBindAttribLocation(program, kColor, "a_color");
    glLinkProgram(program);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        static bbWarning failed("graphics");
        failed.Report([] { return String("shader program not linked"); });
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// Batches are uploaded in sizes that go up in powers of two from this many
// vertices, so the driver recycles storage of a handful of sizes.
constexpr int kSmallestUpload = 64;

}  // namespace

gxtkShaderGraphics::gxtkShaderGraphics() { gxtk::UseTextureStore(&gxtk::OpenGLTextures()); }

bool gxtkShaderGraphics::MakeContextObjects() {
    const int seq = gxtk::ContextSeq();
    if (seq == 0) return false;
    if (_contextSeq == seq) return _ready;
    // Objects of an older context died with it.
    _contextSeq = seq;
    _gl = Programs{};
    const GLuint vertex = Compile(GL_VERTEX_SHADER, kVertexShader);
    _gl.plain = Link(vertex, kPlainFragment);
    _gl.textured = Link(vertex, kTexturedFragment);
    if (vertex) glDeleteShader(vertex);
    _ready = _gl.plain && _gl.textured;
    if (!_ready) return false;
    _gl.plainProjection = glGetUniformLocation(_gl.plain, "u_projection");
    _gl.texturedProjection = glGetUniformLocation(_gl.textured, "u_projection");
    _gl.texturedSampler = glGetUniformLocation(_gl.textured, "u_texture");
    GLuint names[2] = {0, 0};
    glGenBuffers(2, names);
    _gl.vertexBuffer = names[0];
    _gl.indexBuffer = names[1];
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _gl.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(_quadIndexTable), _quadIndexTable, GL_STATIC_DRAW);
    glUseProgram(_gl.textured);
    glUniform1i(_gl.texturedSampler, 0);
    return true;
}

int gxtkShaderGraphics::BeginRender() {
    ReadWindowSize();
    _batchCount = 0;
    _current = 0;
    if (!MakeContextObjects()) return 1;
    glViewport(0, 0, _width, _height);
    // glOrtho(0, width, height, 0, -1, 1), worked out in single precision
    // the way the fixed-function pipeline works it out.
    const auto w = static_cast<float>(_width);
    const auto h = static_cast<float>(_height);
    std::fill(std::begin(_projection), std::end(_projection), 0.0f);
    _projection[0] = 2.0f / (w - 0.0f);
    _projection[5] = 2.0f / (0.0f - h);
    _projection[10] = -2.0f / (1.0f - -1.0f);
    _projection[12] = -(w + 0.0f) / (w - 0.0f);
    _projection[13] = -(0.0f + h) / (0.0f - h);
    _projection[14] = -(1.0f + -1.0f) / (1.0f - -1.0f);
    _projection[15] = 1.0f;

    glActiveTexture(GL_TEXTURE0);
    glBindBuffer(GL_ARRAY_BUFFER, _gl.vertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _gl.indexBuffer);
    glVertexAttribPointer(kPosition, 2, GL_FLOAT, GL_FALSE, sizeof(gxtkVertex),
                          reinterpret_cast<const void *>(offsetof(gxtkVertex, x)));
    glVertexAttribPointer(kTexcoord, 2, GL_FLOAT, GL_FALSE, sizeof(gxtkVertex),
                          reinterpret_cast<const void *>(offsetof(gxtkVertex, u)));
    glVertexAttribPointer(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(gxtkVertex),
                          reinterpret_cast<const void *>(offsetof(gxtkVertex, color)));
    glEnableVertexAttribArray(kPosition);
    glEnableVertexAttribArray(kColor);
    glDisableVertexAttribArray(kTexcoord);

    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    return 1;
}

int gxtkShaderGraphics::EndRender() {
    Flush();
    if (!_ready || _contextSeq != gxtk::ContextSeq()) return 0;
    glDisableVertexAttribArray(kPosition);
    glDisableVertexAttribArray(kTexcoord);
    glDisableVertexAttribArray(kColor);
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    _current = 0;
    return 0;
}

void gxtkShaderGraphics::Use(unsigned program, int projection) {
    if (_current == program) return;
    glUseProgram(program);
    // The window may have changed size since the program last drew.
    glUniformMatrix4fv(projection, 1, GL_FALSE, _projection);
    if (program == _gl.textured)
        glEnableVertexAttribArray(kTexcoord);
    else
        glDisableVertexAttribArray(kTexcoord);
    _current = program;
}

void gxtkShaderGraphics::PrepareSurface(gxtkSurface &surface) {
    if (surface.ContextSeq() != gxtk::ContextSeq()) surface.Bind();
}

void gxtkShaderGraphics::Submit() {
    if (!_ready || _contextSeq != gxtk::ContextSeq()) return;
    const int count = _batchCount;
    if (_batchSurface) {
        Use(_gl.textured, _gl.texturedProjection);
        _batchSurface->Bind();
    } else {
        Use(_gl.plain, _gl.plainProjection);
    }
    // Whole-buffer replacement: the driver hands out fresh storage instead
    // of waiting for the previous draw.
    int upload = kSmallestUpload;
    while (upload < count) upload *= 2;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(upload * sizeof(gxtkVertex)), _vertices, GL_STREAM_DRAW);
    switch (_batchKind) {
    case gxtk::BatchPoints: glDrawArrays(GL_POINTS, 0, count); break;
    case gxtk::BatchLines: glDrawArrays(GL_LINES, 0, count); break;
    case gxtk::BatchTriangles: glDrawArrays(GL_TRIANGLES, 0, count); break;
    case gxtk::BatchQuads: glDrawElements(GL_TRIANGLES, count / 4 * 6, GL_UNSIGNED_SHORT, nullptr); break;
    default:
        for (int first = 0; first < count; first += _batchKind) glDrawArrays(GL_TRIANGLE_FAN, first, _batchKind);
        break;
    }
}

int gxtkShaderGraphics::Cls(float r, float g, float b) {
    _batchCount = 0;
    gxtk::ClearTo(r, g, b);
    return 0;
}

int gxtkShaderGraphics::SetBlend(int blend) {
    Flush();
    gxtk::BlendFor(blend);
    return 0;
}

int gxtkShaderGraphics::SetScissor(int x, int y, int w, int h) {
    Flush();
    gxtk::ClipTo(x, y, w, h, _width, _height);
    return 0;
}

// OpenGL ES reads only RGBA bytes.
int gxtkShaderGraphics::ReadPixels(Array<int> pixels, int x, int y, int w, int h, int offset, int pitch) {
    Flush();
    return gxtk::ReadWindowPixels(pixels, x, y, w, h, offset, pitch, _height, true);
}
