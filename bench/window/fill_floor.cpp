// What this machine's GL can shade at the game's window size, whatever the game draws: an SDL
// window of 1280 x 720 with the context the game asks for, where each frame is only full-screen
// quads of one kind, then a swap. The kinds go from nothing (clear and swap) to one layer of
// pixels shaded as the school's floors and walls are (a mipmapped texture, the sun's shadow
// compared in one filtered lookup, the two-tone light ramp). A frame of the school shades about
// one layer of such pixels (its overdraw is near 1), so the last line is the frame rate no
// drawing of it can beat at this size on this driver. Prints one line a kind,
//   kind=NAME layers=N ms_per_frame=X fps=Y cpu_ms_per_frame=Z
// (wall time and the CPU time of all the process's threads, the driver's rasteriser threads
// included). Run it pinned to the cores to measure on, under Xvfb:
//   taskset -c 0-3 xvfb-run -a -s "-screen 0 1280x720x24" build/release/bench/window_fill_floor
// Optional arguments: frames a kind (default 240) and layers a frame (default 1).
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "bench/window/bare_context.h"
#include "engine/render/gles/gl_api.h"

namespace {

using viza::gles::GlApi;

constexpr int width = 1280;
constexpr int height = 720;

const char* vertex_source = R"(#version 300 es
layout(location = 0) in vec2 a_position;
out vec2 v_uv;
out vec4 v_shadow;
out float v_facing;
void main() {
    // About one texel a pixel across the screen, as a floor a few metres away shows it.
    v_uv = a_position * vec2(2.5, 1.4);
    // A shadow lookup that lands on the map's texels and compares against a depth near theirs,
    // so the comparison's outcome varies across the screen as a shadow's edge does.
    v_shadow = vec4(a_position * 0.5 + 0.5, 0.5 + 0.25 * a_position.x, 1.0);
    v_facing = 0.6 + 0.4 * a_position.y;
    gl_Position = vec4(a_position, 0.5, 1.0);
}
)";

struct Kind {
    const char* name;
    const char* fragment;  // nullptr: clear and swap only
};

const Kind kinds[] = {
    {"clear", nullptr},
    {"flat", R"(#version 300 es
precision mediump float;
out vec4 frag_color;
void main() { frag_color = vec4(0.6, 0.55, 0.5, 1.0); }
)"},
    {"textured", R"(#version 300 es
precision mediump float;
in vec2 v_uv;
uniform sampler2D u_texture;
out vec4 frag_color;
void main() { frag_color = texture(u_texture, v_uv); }
)"},
    {"shadowed_lit", R"(#version 300 es
precision mediump float;
precision mediump sampler2DShadow;
in vec4 v_shadow;
in float v_facing;
uniform sampler2DShadow u_shadow_map;
out vec4 frag_color;
void main() {
    float sun = textureProj(u_shadow_map, v_shadow);
    float lit = smoothstep(0.0, 0.12, v_facing) * (0.85 + 0.15 * v_facing) * sun;
    vec3 light = vec3(0.35, 0.37, 0.4) + 0.65 * lit * vec3(1.0, 0.96, 0.9);
    frag_color = vec4(0.6 * light, 1.0);
}
)"},
    {"textured_shadowed_lit", R"(#version 300 es
precision mediump float;
precision mediump sampler2DShadow;
in vec2 v_uv;
in vec4 v_shadow;
in float v_facing;
uniform sampler2D u_texture;
uniform sampler2DShadow u_shadow_map;
out vec4 frag_color;
void main() {
    vec4 base = texture(u_texture, v_uv);
    float sun = textureProj(u_shadow_map, v_shadow);
    float lit = smoothstep(0.0, 0.12, v_facing) * (0.85 + 0.15 * v_facing) * sun;
    vec3 light = vec3(0.35, 0.37, 0.4) + 0.65 * lit * vec3(1.0, 0.96, 0.9);
    frag_color = vec4(base.rgb * light, base.a);
}
)"},
};

GLuint compile(const GlApi& gl, GLenum type, const char* source) {
    const GLuint shader = gl.CreateShader(type);
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    GLint ok = 0;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        gl.GetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "window_fill_floor: shader does not compile: %s\n", log);
        std::exit(1);
    }
    return shader;
}

GLuint link(const GlApi& gl, const char* fragment) {
    const GLuint program = gl.CreateProgram();
    gl.AttachShader(program, compile(gl, GL_VERTEX_SHADER, vertex_source));
    gl.AttachShader(program, compile(gl, GL_FRAGMENT_SHADER, fragment));
    gl.LinkProgram(program);
    GLint ok = 0;
    gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        std::fprintf(stderr, "window_fill_floor: program does not link\n");
        std::exit(1);
    }
    return program;
}

// A 256 x 256 tile pattern with its mipmaps, filtered as the game's surface textures are.
GLuint make_texture(const GlApi& gl) {
    std::vector<unsigned char> pixels(256 * 256 * 4);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            unsigned char* p = &pixels[(y * 256 + x) * 4];
            const bool grout = x % 64 < 3 || y % 64 < 3;
            const unsigned char v = static_cast<unsigned char>(grout ? 90 : 200 + (x * y) % 40);
            p[0] = v;
            p[1] = static_cast<unsigned char>(v - 10);
            p[2] = static_cast<unsigned char>(v - 25);
            p[3] = 255;
        }
    }
    GLuint texture = 0;
    gl.GenTextures(1, &texture);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                  pixels.data());
    gl.GenerateMipmap(GL_TEXTURE_2D);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    return texture;
}

// A 1024 x 1024 depth map of vertical bands, compared as the game's shadow map is.
GLuint make_shadow_map(const GlApi& gl) {
    constexpr int size = 1024;
    std::vector<GLuint> depths(size * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double d = (x / 32) % 2 ? 0.4 : 0.9;
            depths[y * size + x] = static_cast<GLuint>(d * 4294967295.0);
        }
    }
    GLuint texture = 0;
    gl.GenTextures(1, &texture);
    gl.ActiveTexture(GL_TEXTURE1);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                  GL_UNSIGNED_INT, depths.data());
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    gl.ActiveTexture(GL_TEXTURE0);
    return texture;
}

double process_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 240;
    const int layers = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    const BareContext bare = open_bare_context("window_fill_floor");
    if (!bare.context) {
        return 1;
    }
    SDL_Window* window = bare.window;
    SDL_GLContext context = bare.context;
    GlApi gl;
    std::string error;
    if (!gl.load(SDL_GL_GetProcAddress, error)) {
        std::fprintf(stderr, "window_fill_floor: %s\n", error.c_str());
        return 1;
    }

    const float quad[] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
    GLuint vao = 0;
    GLuint vbo = 0;
    gl.GenVertexArrays(1, &vao);
    gl.BindVertexArray(vao);
    gl.GenBuffers(1, &vbo);
    gl.BindBuffer(GL_ARRAY_BUFFER, vbo);
    gl.BufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    gl.EnableVertexAttribArray(0);
    const GLuint texture = make_texture(gl);
    const GLuint shadow_map = make_shadow_map(gl);
    gl.Viewport(0, 0, width, height);
    gl.Enable(GL_DEPTH_TEST);
    gl.DepthFunc(GL_LEQUAL);

    for (const Kind& kind : kinds) {
        GLuint program = 0;
        if (kind.fragment) {
            program = link(gl, kind.fragment);
            gl.UseProgram(program);
            gl.Uniform1i(gl.GetUniformLocation(program, "u_texture"), 0);
            gl.Uniform1i(gl.GetUniformLocation(program, "u_shadow_map"), 1);
        }
        auto frame = [&] {
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
            }
            gl.ClearColor(0.5f, 0.7f, 0.9f, 1.0f);
            gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            if (program) {
                for (int i = 0; i < layers; ++i) {
                    gl.DrawArrays(GL_TRIANGLES, 0, 6);
                }
            }
            SDL_GL_SwapWindow(window);
        };
        for (int i = 0; i < 30; ++i) {
            frame();
        }
        gl.Finish();
        const auto start = std::chrono::steady_clock::now();
        const double cpu_start = process_cpu_seconds();
        for (int i = 0; i < frames; ++i) {
            frame();
        }
        gl.Finish();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpu = process_cpu_seconds() - cpu_start;
        std::printf("kind=%s layers=%d ms_per_frame=%.2f fps=%.1f cpu_ms_per_frame=%.2f\n",
                    kind.name, kind.fragment ? layers : 0, 1000.0 * seconds / frames,
                    frames / seconds, 1000.0 * cpu / frames);
        std::fflush(stdout);
        if (program) {
            gl.DeleteProgram(program);
        }
    }
    gl.DeleteTextures(1, &texture);
    gl.DeleteTextures(1, &shadow_map);
    gl.DeleteBuffers(1, &vbo);
    gl.DeleteVertexArrays(1, &vao);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
