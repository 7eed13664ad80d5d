// The memory floor of a window under this machine's GL: an SDL window of the game's size with the
// context the game asks for first (OpenGL ES 3.0, 24-bit depth, double-buffered) that only clears
// and swaps. Whatever the game's window run holds beyond this is the game's own. Prints one line,
//   rss_kB=N peak_rss_kB=N heap_bytes=N frames=N
// (resident set, its peak, and the bytes malloc has handed out and not got back: the driver's
// heap). Run under Xvfb by window_memory_bench, or by hand:
//   xvfb-run -a -s "-screen 0 1280x720x24" build/release/bench/window_floor [frames]
#include <SDL.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

long status_kb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) {
            return std::strtol(line.c_str() + std::strlen(key), nullptr, 10);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 120;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "window_floor: no display: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_Window* window =
        SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                         SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "window_floor: no OpenGL ES 3.0 context: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetSwapInterval(0);
    using ClearColor = void (*)(float, float, float, float);
    using Clear = void (*)(unsigned);
    using Finish = void (*)();
    auto clear_color = reinterpret_cast<ClearColor>(SDL_GL_GetProcAddress("glClearColor"));
    auto clear = reinterpret_cast<Clear>(SDL_GL_GetProcAddress("glClear"));
    auto finish = reinterpret_cast<Finish>(SDL_GL_GetProcAddress("glFinish"));
    if (!clear_color || !clear || !finish) {
        std::fprintf(stderr, "window_floor: the context has no glClear\n");
        return 1;
    }
    constexpr unsigned color_and_depth = 0x00004000 | 0x00000100;
    for (int i = 0; i < frames; ++i) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        clear_color(0.5f, 0.7f, 0.9f, 1.0f);
        clear(color_and_depth);
        SDL_GL_SwapWindow(window);
    }
    finish();
    const struct mallinfo2 heap = mallinfo2();
    std::printf("rss_kB=%ld peak_rss_kB=%ld heap_bytes=%zu frames=%d\n", status_kb("VmRSS:"),
                status_kb("VmHWM:"), heap.uordblks + heap.hblkhd, frames);
    std::fflush(stdout);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
