/*
 * Drives one hidden SDL2 window whose OpenGL renderer draws sprites from a single 128 x 128 sheet.
 * Open builds the window, the renderer and the sheet texture, and keeps the renderer's GL context.
 * Enter and Leave bind and release that context around each use. DrawFrame queues one textured
 * quad per sprite and pushes the batch out, and Close destroys the texture, renderer and window in
 * reverse order of creation. All state lives in the file's globals, so only one peer exists at a
 * time.
 */
#include "sdl_peer.h"

#include <GL/gl.h>
#include <SDL.h>

#include <cstdio>

namespace sdlpeer {

namespace {

SDL_Window *window = nullptr;
SDL_Renderer *renderer = nullptr;
SDL_Texture *sheet = nullptr;
SDL_GLContext context = nullptr;

constexpr int kSheet = 128;
constexpr int kFrame = 32;

}  // namespace

bool Open(int width, int height, const unsigned char *rgbaSheet) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL2 peer: %s\n", SDL_GetError());
        return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    window = SDL_CreateWindow("peer", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer) {
        std::fprintf(stderr, "SDL2 peer: %s\n", SDL_GetError());
        Close();
        return false;
    }
    // Creating the OpenGL renderer made its context current, so this captures the context that
    // Enter later rebinds.
    context = SDL_GL_GetCurrentContext();
    sheet = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, kSheet, kSheet);
    // The pitch is one row of the sheet: 128 pixels of 4 bytes each, 512 bytes.
    if (!sheet || SDL_UpdateTexture(sheet, nullptr, rgbaSheet, kSheet * 4) != 0) {
        std::fprintf(stderr, "SDL2 peer: %s\n", SDL_GetError());
        Close();
        return false;
    }
    SDL_SetTextureBlendMode(sheet, SDL_BLENDMODE_BLEND);
    Leave();
    return true;
}

void Close() {
    if (sheet) SDL_DestroyTexture(sheet);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    sheet = nullptr;
    renderer = nullptr;
    window = nullptr;
    SDL_Quit();
}

// SDL skips a make-current for the pair it believes current, which another
// library may have replaced behind its back: release first, then bind.
void Enter() {
    SDL_GL_MakeCurrent(window, nullptr);
    SDL_GL_MakeCurrent(window, context);
}

void Leave() { SDL_GL_MakeCurrent(window, nullptr); }

void DrawFrame(const std::vector<Sprite> &sprites) {
    for (const Sprite &s : sprites) {
        // There are four 32-pixel frames per row, so frame 6 is column 2, row 1, and its source
        // starts at (64, 32).
        const SDL_Rect source{(s.frame % 4) * kFrame, (s.frame / 4) * kFrame, kFrame, kFrame};
        const float size = kFrame * s.scale;
        const SDL_FRect target{s.x - size * 0.5f, s.y - size * 0.5f, size, size};
        const SDL_FPoint centre{size * 0.5f, size * 0.5f};
        SDL_RenderCopyExF(renderer, sheet, &source, &target, s.angle, &centre, SDL_FLIP_NONE);
    }
    SDL_RenderFlush(renderer);
    glFlush();
}

}  // namespace sdlpeer
