// OpenGL's keeper of surface textures, shared by the fixed-function and the
// shader devices. Every call here exists in OpenGL ES 2 and WebGL 1 too.
#include "engine/graphics/gl_graphics.h"

#ifdef __EMSCRIPTEN__
#include <GLES2/gl2.h>
#else
#include <GL/gl.h>
#endif

#include <cstddef>

namespace {

// Textures live in the current context; one made in an older context died
// with it, and the surface's pixel copy builds it again at the next Bind.
class OpenGLTextureStore : public gxtkTextureStore {
public:
    void Bind(gxtkSurface &surface) override;
    void Update(gxtkSurface &surface, int x, int y, int w, int h) override;
    void Release(gxtkSurface &surface) override;
};

void OpenGLTextureStore::Release(gxtkSurface &surface) {
    if (surface.ContextSeq() >= 0 && surface.ContextSeq() == gxtk::ContextSeq()) {
        const GLuint texture = surface.TextureName();
        glDeleteTextures(1, &texture);
        surface.SetTexture(-1, texture, surface.UScale(), surface.VScale());
    }
}

void OpenGLTextureStore::Update(gxtkSurface &surface, int x, int y, int w, int h) {
    const int width = surface.Width();
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    const unsigned char *data = surface.Data();
    // Without a texture in this context the next Bind uploads everything.
    if (surface.ContextSeq() < 0 || surface.ContextSeq() != gxtk::ContextSeq()) return;
    glBindTexture(GL_TEXTURE_2D, surface.TextureName());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (w == width) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE,
                        data + static_cast<std::size_t>(y) * rowBytes);
    } else {
        for (int r = 0; r < h; ++r)
            glTexSubImage2D(GL_TEXTURE_2D, 0, x, y + r, w, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                            data + static_cast<std::size_t>(y + r) * rowBytes + static_cast<std::size_t>(x) * 4);
    }
}

void OpenGLTextureStore::Bind(gxtkSurface &surface) {
    if (gxtk::ContextSeq() == 0) return;
    if (surface.ContextSeq() == gxtk::ContextSeq()) {
        glBindTexture(GL_TEXTURE_2D, surface.TextureName());
        return;
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // Only an error raised by the allocation itself may trigger the retry.
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
    }
    int texWidth = surface.Width();
    int texHeight = surface.Height();
    const int format = surface.Format();
    glTexImage2D(GL_TEXTURE_2D, 0, format, texWidth, texHeight, 0, format, GL_UNSIGNED_BYTE, nullptr);
    if (glGetError() != GL_NO_ERROR) {
        // A driver without non-power-of-two textures: the image takes the
        // top-left corner of a padded one.
        texWidth = gxtk::NextPowerOfTwo(surface.Width());
        texHeight = gxtk::NextPowerOfTwo(surface.Height());
        glTexImage2D(GL_TEXTURE_2D, 0, format, texWidth, texHeight, 0, format, GL_UNSIGNED_BYTE, nullptr);
    }
    surface.SetTexture(gxtk::ContextSeq(), texture, 1.0f / static_cast<float>(texWidth > 0 ? texWidth : 1),
                       1.0f / static_cast<float>(texHeight > 0 ? texHeight : 1));

    if (surface.Data()) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, surface.Width(), surface.Height(), format, GL_UNSIGNED_BYTE,
                        surface.Data());
    }
}

}  // namespace

gxtkTextureStore &gxtk::OpenGLTextures() {
    static OpenGLTextureStore store;
    return store;
}

