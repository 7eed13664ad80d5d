#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/frame.h"
#include "engine/render/gles/gl_api.h"

namespace viza::gles {

// Draws the frame's models (Frame::models): rigid meshes at their nodes and skinned meshes bent
// on the GPU by up to max_skin_joints joint matrices, lit like the shapes (the frame's light,
// with a soft two-tone ramp), each material's base colour (times the model's tint; drawn opaque)
// times its texture (PNG or JPEG from
// the model, decoded and uploaded the first time the model is drawn; a texture that does not
// decode draws as white, reported once in `problems()`).
//
// A model's buffers and textures are uploaded on the first frame that shows it and kept while
// the renderer lives (a school's cast is a few megabytes); release() frees them all.
//
// One per renderer and context, on the context's thread. init() before the first draw.
class SkinnedMeshes {
public:
    explicit SkinnedMeshes(const GlApi& gl) : gl_(gl) {}
    ~SkinnedMeshes();
    SkinnedMeshes(const SkinnedMeshes&) = delete;
    SkinnedMeshes& operator=(const SkinnedMeshes&) = delete;

    // `version_line`: the first line of every shader (GlesRenderer::version_line).
    bool init(const char* version_line, std::string& error);
    void release();

    // The sun's shadow map as the models sample it (see ShadowMap, fit_shadow).
    struct SunShadow {
        glm::mat4 matrix{1.0f};  // world to the map's clip space
        GLuint texture = 0;      // depth texture with comparison
        float texel = 0;         // one texel, in the map's 0..1 coordinates
    };
    // Draws every model of `frame` with depth test and writes, into the current framebuffer; the
    // caller has set the viewport, depth state and face culling (outward faces clockwise). With
    // `shadow`, the sun is taken away where the map hides it (texture unit 1 is used).
    void draw(const Frame& frame, const SunShadow* shadow = nullptr);
    // Draws every model's depth as the sun sees it into the current (shadow) framebuffer.
    void draw_depth(const Frame& frame, const glm::mat4& light_view_projection);

    // Models with buffers on the GPU now.
    std::size_t resident_models() const { return gpu_.size(); }
    // Textures that did not decode, one line each (file and reason), since init.
    const std::vector<std::string>& problems() const { return problems_; }

private:
    // The primitives that share a node (rigid) or a skin, and a texture, drawn with one call:
    // each vertex carries its material's colour, so a character without textures is one draw.
    struct Part {
        std::size_t index_offset = 0;  // bytes into the index buffer
        GLsizei index_count = 0;
        int image = -1;          // the texture's image, or -1 (white)
        int mesh_node_slot = 0;  // which of the model's mesh nodes draws it (rigid parts)
        int skin = -1;
    };
    struct Gpu {
        GLuint vao = 0, vbo = 0, ibo = 0;
        std::vector<Part> parts;
        std::vector<GLuint> textures;           // per image of the model; 0 where it did not decode
        std::vector<std::uint32_t> skin_first;  // per skin: its first matrix after the mesh nodes
    };
    struct Program {
        GLuint program = 0;
        GLint view_projection = -1, joints = -1, skinned = -1, color = -1, tex = -1, light_dir = -1,
              light_color = -1, ambient = -1, sky = -1, ground = -1, texel = -1, shadow_matrix = -1,
              shadow_map = -1, flash = -1;
    };
    Gpu& upload(const Model& model);
    void draw_models(const Frame& frame, bool depth_only);
    void set_joints(const glm::mat4* matrices, std::size_t count);

    const GlApi& gl_;
    // Lit, lit with shadows, depth only; program_ is the first (0 before init).
    Program programs_[3];
    const Program* current_ = &programs_[0];
    GLuint program_ = 0;
    GLuint white_ = 0;
    std::unordered_map<std::uint64_t, Gpu> gpu_;  // by Model::serial
    std::vector<float> rows_;                     // joint matrices as the shader takes them
    std::vector<std::string> problems_;
};

// Compiles and links a program from a vertex and a fragment shader body, each preceded by
// `version_line` and a high float precision line. 0 with the compiler's message in `error`.
GLuint compile_program(const GlApi& gl, const char* version_line, const char* vertex,
                       const char* fragment, std::string& error);

}  // namespace viza::gles
