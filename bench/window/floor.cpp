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

#include "bench/window/bare_context.h"
#include "bench/window/process_status.h"

namespace {

// /proc/self/status's figure in kB, as the memory bench reads it.
long status_kb(const char* key) {
    return static_cast<long>(viza::status_megabytes(key) * 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 120;
    const BareContext bare = open_bare_context("window_floor");
    if (!bare.context) {
        return 1;
    }
    SDL_Window* window = bare.window;
    SDL_GLContext context = bare.context;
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
