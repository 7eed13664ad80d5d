#include "engine/render/gles/shadow_map.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace viza::gles {

const char* const sunlight_glsl = R"(
uniform vec3 u_light_dir;
#if SHADOWS
in vec4 v_shadow;
uniform float u_texel;
uniform highp sampler2DShadow u_shadow_map;
#endif
float sunlight() {
#if !SHADOWS
    return 1.0;
#else
    // The light's projection is orthographic (w is 1) and u_shadow_matrix already maps into the
    // map's [0, 1] texture and depth range: no division or scaling per pixel. Outside the map's
    // square the lookup clamps onto its outermost texels, where no caster is ever drawn: lit,
    // with no test per pixel. Beyond its far end the far end is compared.
    return texture(u_shadow_map, vec3(v_shadow.xy, min(v_shadow.z, 1.0)));
#endif
}
)";

glm::mat4 fit_shadow(const FrameCamera& camera, Vec3 light_direction, float distance,
                     int resolution, float caster_margin) {
    const glm::mat4 inverse_projection = glm::inverse(camera.projection);
    const glm::mat4 eye_to_world = glm::inverse(camera.view);
    // The view's corners in eye space: the near plane's as they are, the far plane's pulled in
    // along their rays to `distance` (every ray passes through the eye, so scaling moves along it).
    Vec3 corners[8];
    float far_depth = 0;
    for (int i = 0; i < 8; ++i) {
        const Vec4 ndc((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f,
                       1.0f);
        const Vec4 eye = inverse_projection * ndc;
        corners[i] = Vec3(eye) / eye.w;
        if (i & 4) {
            far_depth = std::max(far_depth, -corners[i].z);
        }
    }
    const float reach = std::min(distance, far_depth);
    Vec3 centre(0);
    for (int i = 0; i < 8; ++i) {
        if ((i & 4) && far_depth > 0) {
            corners[i] *= reach / far_depth;
        }
        corners[i] = Vec3(eye_to_world * Vec4(corners[i], 1.0f));
        centre += corners[i] / 8.0f;
    }
    float radius = 0;
    for (const Vec3& c : corners) {
        radius = std::max(radius, glm::distance(c, centre));
    }
    Vec3 dir =
        glm::length(light_direction) > 1e-6f ? glm::normalize(light_direction) : Vec3(0, -1, 0);
    const Vec3 up = std::abs(dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    // The centre on a grid of the light's own axes, `shadow_fit_step` metres apart: the map stays
    // exactly where it is while the camera moves within a cell, so what the still part of the
    // world casts can be kept from frame to frame. The square grows by half a step to cover
    // the view wherever in its cell the true centre lies. Whole metres for the rest: the
    // square keeps its size (and its texel size) from frame to frame.
    const glm::mat4 light_axes = glm::lookAt(Vec3(0), dir, up);
    const Vec3 on_grid =
        glm::round(Vec3(light_axes * Vec4(centre, 1.0f)) / shadow_fit_step) * shadow_fit_step;
    centre = Vec3(glm::inverse(light_axes) * Vec4(on_grid, 1.0f));
    radius = std::max(std::ceil(radius), 1.0f) + 0.5f * shadow_fit_step;
    const float back = radius + caster_margin;
    const glm::mat4 view = glm::lookAt(centre - dir * back, centre, up);
    glm::mat4 projection = glm::ortho(-radius, radius, -radius, radius, 0.0f, back + radius);

    // Snap the world's origin to a texel: the whole map then moves in whole texels.
    const float half = static_cast<float>(std::max(resolution, 1)) * 0.5f;
    const Vec4 origin = projection * view * Vec4(0, 0, 0, 1);
    const Vec2 texel(origin.x * half, origin.y * half);
    const Vec2 offset = (glm::round(texel) - texel) / half;
    projection[3][0] += offset.x;
    projection[3][1] += offset.y;
    return projection * view;
}

glm::mat4 shadow_lookup(const glm::mat4& fit) {
    const glm::mat4 half = glm::scale(glm::translate(glm::mat4(1.0f), Vec3(0.5f)), Vec3(0.5f));
    return half * fit;
}

bool ShadowMap::init(int resolution, std::string& error) {
    release();
    resolution_ = resolution;
    gl_.GenTextures(1, &texture_);
    gl_.BindTexture(GL_TEXTURE_2D, texture_);
    // Sixteen bits of depth: the map's depth range is some hundred metres, so a step is under 2 mm
    // against a slack of a texel (several centimetres), and the two maps take half the memory.
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, resolution, resolution, 0,
                   GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    gl_.GenFramebuffers(1, &framebuffer_);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture_, 0);
    const GLenum none = GL_NONE;
    gl_.DrawBuffers(1, &none);
    gl_.ReadBuffer(GL_NONE);
    const GLenum status = gl_.CheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status == GL_FRAMEBUFFER_COMPLETE) {
        // The outermost texels stay at the far depth from here on (see begin()).
        gl_.DepthMask(GL_TRUE);
        gl_.Clear(GL_DEPTH_BUFFER_BIT);
    }
    gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        error = "the shadow map's depth framebuffer is incomplete (status " +
                std::to_string(status) + ")";
        release();
        return false;
    }
    return true;
}

void ShadowMap::release() {
    if (framebuffer_) {
        gl_.DeleteFramebuffers(1, &framebuffer_);
    }
    if (texture_) {
        gl_.DeleteTextures(1, &texture_);
    }
    framebuffer_ = texture_ = 0;
}

void ShadowMap::begin(bool clear) {
    gl_.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    gl_.Viewport(0, 0, resolution_, resolution_);
    gl_.DepthMask(GL_TRUE);
    gl_.Disable(GL_SCISSOR_TEST);
    if (clear) {
        gl_.Clear(GL_DEPTH_BUFFER_BIT);
    }
    // Casters are drawn inside a one-texel frame: a lookup outside the map reads the frame, which
    // says nothing stands there.
    gl_.Enable(GL_SCISSOR_TEST);
    gl_.Scissor(1, 1, resolution_ - 2, resolution_ - 2);
}

void ShadowMap::copy_from(const ShadowMap& other) {
    if (!ready() || !other.ready() || other.resolution_ != resolution_) {
        return;
    }
    gl_.Disable(GL_SCISSOR_TEST);
    gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, other.framebuffer_);
    gl_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
    gl_.BlitFramebuffer(0, 0, resolution_, resolution_, 0, 0, resolution_, resolution_,
                        GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

void ShadowMap::end() {
    gl_.Disable(GL_SCISSOR_TEST);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace viza::gles
