#pragma once

#include <cstdint>
#include <tuple>

#include "engine/render/gles/draw_stats.h"
#include "engine/render/gles/gl_api.h"

namespace viza::gles {

// The GL entry points of a GlApi, called the same way (`gl.DrawArrays(...)`), each call counted
// into a DrawStats on its way: draws with their vertices, binds and switches of state, uniforms,
// uploads with their bytes. Costs an increment a call.
class CountingGl {
public:
    CountingGl(const GlApi& gl, DrawStats& stats) : gl_(gl), stats_(stats) {}

    // The plain table, for code that takes one (its calls are not counted).
    const GlApi& api() const { return gl_; }
    // While set, draws count as the shadow map's too.
    void set_shadow_pass(bool on) const { shadow_pass_ = on; }
    const DrawStats& stats() const { return stats_; }
    // An upload made through api() (a helper that takes the plain table).
    void count_upload(std::int64_t bytes) const { stats_.upload(bytes); }

#define VIZA_GL_COUNTED(name, type) \
    template <class... A>           \
    auto name(A... a) const {       \
        count<Call::name>(a...);    \
        return gl_.name(a...);      \
    }
    VIZA_GL_FUNCTIONS(VIZA_GL_COUNTED)
#undef VIZA_GL_COUNTED

private:
    enum class Call {
#define VIZA_GL_CALL(name, type) name,
        VIZA_GL_FUNCTIONS(VIZA_GL_CALL)
#undef VIZA_GL_CALL
    };

    template <Call C, class... A>
    void count(A... a) const {
        [[maybe_unused]] const auto args = std::make_tuple(a...);
        if constexpr (C == Call::DrawArrays) {
            stats_.draw(std::get<2>(args), shadow_pass_);
        } else if constexpr (C == Call::DrawElements) {
            stats_.draw(std::get<1>(args), shadow_pass_);
        } else if constexpr (C == Call::DrawElementsInstanced) {
            stats_.draw(static_cast<std::int64_t>(std::get<1>(args)) * std::get<4>(args),
                        shadow_pass_);
        } else if constexpr (C == Call::BufferData) {
            stats_.upload(static_cast<std::int64_t>(std::get<1>(args)));
        } else if constexpr (C == Call::TexImage2D) {
            stats_.upload(texels(std::get<3>(args), std::get<4>(args), std::get<6>(args)));
        } else if constexpr (C == Call::TexSubImage2D) {
            stats_.upload(texels(std::get<4>(args), std::get<5>(args), std::get<6>(args)));
        } else if constexpr (C == Call::UseProgram || C == Call::BindTexture ||
                             C == Call::BindVertexArray || C == Call::BindFramebuffer ||
                             C == Call::Enable || C == Call::Disable || C == Call::DepthMask ||
                             C == Call::BlendFuncSeparate || C == Call::FrontFace ||
                             C == Call::CullFace || C == Call::PolygonOffset ||
                             C == Call::VertexAttribPointer || C == Call::VertexAttribIPointer) {
            ++stats_.state_changes;
        } else if constexpr (C == Call::Uniform1f || C == Call::Uniform1i || C == Call::Uniform2f ||
                             C == Call::Uniform3f || C == Call::Uniform4f ||
                             C == Call::Uniform4fv || C == Call::UniformMatrix3fv ||
                             C == Call::UniformMatrix4fv) {
            ++stats_.uniform_calls;
        }
    }

    // Bytes of a width x height upload: one a texel for the one-channel formats (the glyph atlas),
    // four for the others.
    static std::int64_t texels(GLsizei width, GLsizei height, GLenum format) {
        return static_cast<std::int64_t>(width) * height * (format == GL_RED ? 1 : 4);
    }

    const GlApi& gl_;
    DrawStats& stats_;
    mutable bool shadow_pass_ = false;
};

}  // namespace viza::gles
