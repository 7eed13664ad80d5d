#pragma once

#include <cstddef>
#include <string>

#include "engine/render/frame.h"
#include "engine/render/gles/gl_api.h"

namespace viza::gles {

// The fragment shaders' share of the sun: `float sunlight()`, 1 where the sun reaches the
// surface, down to 0 where the shadow map says something stands between (with SHADOWS 1;
// always 1 otherwise), for a v_shadow whose depth the vertex shader already moved by the slack
// its normal needs (surfaces turned from the sun need more before they shade themselves). Declares
// u_light_dir and, with SHADOWS, v_shadow (the point in the map's texture space: shadow_lookup(fit)
// times the world point), u_texel and u_shadow_map.
extern const char* const sunlight_glsl;

// How far apart (metres) the places are where the shadow map's square may stand.
inline constexpr float shadow_fit_step = 2.0f;

// Where the sun's shadow map looks: a light-space view and projection covering the part of the
// camera's view nearer than `distance` metres, plus `caster_margin` metres towards the sun so that
// what stands outside the view still casts into it. The covered square is the bounding sphere of
// that part of the view, so its size stays the same while the camera turns; its centre moves in
// steps of shadow_fit_step metres (the same matrix, to the bit, while the camera stays within
// one), and in whole texels of a `resolution` wide map, so shadow edges do not crawl.
// Takes world points to clip space (x, y, depth in -1..1). Pure; defined for any finite input
// (a light straight down is fine).
glm::mat4 fit_shadow(const FrameCamera& camera, Vec3 light_direction, float distance,
                     int resolution, float caster_margin = 40.0f);

// fit_shadow's matrix followed by the step from clip space (-1..1) to the map's texture
// coordinates and stored depth (0..1), which the fragment shaders would otherwise take per pixel.
glm::mat4 shadow_lookup(const glm::mat4& fit);

// The sun's depth map: a square depth texture and the framebuffer that draws into it, sampled
// with depth comparison and linear filtering (each lookup a 2 x 2 percentage-closer filter).
// One per renderer, used on the context's thread; init() before use, release() while the context
// is current.
class ShadowMap {
public:
    explicit ShadowMap(const GlApi& gl) : gl_(gl) {}
    ~ShadowMap() { release(); }
    ShadowMap(const ShadowMap&) = delete;
    ShadowMap& operator=(const ShadowMap&) = delete;

    // False with the reason in `error` when the context cannot make a complete depth framebuffer.
    bool init(int resolution, std::string& error);
    void release();
    bool ready() const { return framebuffer_ != 0; }

    // Makes the map the target of drawing (viewport included) and clears it unless told not to;
    // drawing then stays off the outermost texels (a scissor), which keep the far depth, so that
    // a lookup outside the map is lit. end() returns to the window's framebuffer.
    void begin(bool clear = true);
    void end();
    // Copies `other`'s depth (a map of the same resolution) into this one.
    void copy_from(const ShadowMap& other);

    GLuint texture() const { return texture_; }
    int resolution() const { return resolution_; }
    // What the depth texture holds in the GL; 0 before init().
    std::size_t bytes() const {
        return ready() ? static_cast<std::size_t>(resolution_) * resolution_ * bytes_per_texel : 0;
    }

private:
    const GlApi& gl_;
    GLuint framebuffer_ = 0, texture_ = 0;
    int resolution_ = 0;
    static constexpr std::size_t bytes_per_texel = 2;  // GL_DEPTH_COMPONENT16
};

}  // namespace viza::gles
