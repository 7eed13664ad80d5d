#pragma once

#include <SDL.h>

#include <cstdio>

// A 1280 x 720 SDL window with the context the game asks for first (OpenGL ES 3.0, 24-bit
// depth, double-buffered, no vsync), for the window benches that measure the driver with nothing
// of the game. On failure says why on stderr, prefixed by `who`, and leaves both null.
struct BareContext {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

inline BareContext open_bare_context(const char* who) {
    BareContext bare;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "%s: no display: %s\n", who, SDL_GetError());
        return bare;
    }
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    bare.window = SDL_CreateWindow(who, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI);
    bare.context = bare.window ? SDL_GL_CreateContext(bare.window) : nullptr;
    if (!bare.context) {
        std::fprintf(stderr, "%s: no OpenGL ES 3.0 context: %s\n", who, SDL_GetError());
        if (bare.window) {
            SDL_DestroyWindow(bare.window);
            bare.window = nullptr;
        }
        return bare;
    }
    SDL_GL_SetSwapInterval(0);
    return bare;
}
