#pragma once

#include <cstdint>

namespace viza::gles {

// What one frame asked of the GL, counted by the renderer as it draws. A software rasteriser runs
// the vertex shaders, the clipping and the state checks on the calling thread, so these are what
// the main thread pays for besides the game: the frame-rate bench reports them.
struct DrawStats {
    int draws = 0;              // draw calls, the shadow map's included
    std::int64_t vertices = 0;  // vertices given to the vertex shaders: indices times instances
    int shadow_draws = 0;       // of those, into the sun's shadow map
    std::int64_t shadow_vertices = 0;
    // Programs, textures and vertex arrays bound, and switches of the fixed state (blending,
    // depth writes, culling, depth offset).
    int state_changes = 0;
    int uniform_calls = 0;  // glUniform* calls
    int uploads = 0;        // buffer and texture uploads (glBufferData, glTex[Sub]Image2D)
    std::int64_t upload_bytes = 0;

    void draw(std::int64_t count, bool shadow = false) {
        ++draws;
        vertices += count;
        if (shadow) {
            ++shadow_draws;
            shadow_vertices += count;
        }
    }
    void upload(std::int64_t bytes) {
        ++uploads;
        upload_bytes += bytes;
    }
};

}  // namespace viza::gles
