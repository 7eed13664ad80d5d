#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/frame.h"
#include "engine/render/gles/counting_gl.h"
#include "engine/render/gles/gl_api.h"

namespace viza::gles {

class BoxOccluders;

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
    explicit SkinnedMeshes(const CountingGl& gl) : gl_(gl) {}
    ~SkinnedMeshes();
    SkinnedMeshes(const SkinnedMeshes&) = delete;
    SkinnedMeshes& operator=(const SkinnedMeshes&) = delete;

    // `version_line`: the first line of every shader (GlesRenderer::version_line).
    bool init(const char* version_line, std::string& error);
    void release();

    // The sun's shadow map as the models read it: the matrix that takes world points to the map's
    // texture coordinates and depth (shadow_lookup of the map's fit), its depth texture (compared,
    // linear) and one texel's size in the map's 0..1.
    struct Shadow {
        glm::mat4 matrix{1.0f};
        GLuint texture = 0;
        float texel = 0;
    };

    // Draws every model of `frame` with depth test and writes, into the current framebuffer; the
    // caller has set the viewport, depth state and face culling (outward faces clockwise). With
    // `shadow`, the models are shaded where the map hides the sun (texture unit 1 is used for it
    // and left unbound); a model's FrameModel::flash draws it towards white. Models out of view
    // (FrameModel::in_view false) are for the shadow map only.
    // With `occluders`, a model they hide is left out (counted in hidden_models()).
    void draw(const Frame& frame, const Shadow* shadow = nullptr,
              const BoxOccluders* occluders = nullptr);
    // How many models in view the last draw left out as hidden.
    int hidden_models() const { return hidden_models_; }

    // Draws the depth of every model whose bounds reach into the box `light_view_projection`
    // takes to clip space (the sun's shadow map), into the current framebuffer; the caller has
    // set the target, culling and depth offset. Models not uploaded yet are uploaded.
    // With `occluders`, a model is left out whose shadow can fall only where they hide: every
    // point within its ball (and `margin` metres more) swept along the light to the map's far
    // side (counted in hidden_casters()).
    void draw_depth(const Frame& frame, const glm::mat4& light_view_projection,
                    const BoxOccluders* occluders = nullptr, float margin = 0);
    int hidden_casters() const { return hidden_casters_; }

    // Below this many pixels of the frame's height across its bounding ball, a model with a far
    // level of detail (FrameModel::far) is drawn with it: a character some 12 m away and
    // further, where a face is a few pixels. The shadow map always takes the far level: a
    // shadow's outline needs fewer triangles, and the coarser mesh lies inside the full one, so
    // a character does not shade herself through the difference.
    static constexpr float far_pixels = 120.0f;
    // The shadow map draws each part simplified (the far level's, when there is one): its
    // triangles stray from the rest pose's surface by at most this share of the model's size,
    // under 2 cm on a person, a third of a texel of the map over the school's 40 m of shadows.
    static constexpr float simplify_error = 0.01f;
    // For a model drawn far (draws_far), whose shadow is a few texels across and falls far from
    // the eye: half a texel.
    static constexpr float far_shadow_error = 0.02f;
    // Whether `fm` is drawn with its far level of detail in `frame`.
    static bool draws_far(const Frame& frame, const FrameModel& fm);
    // Below this many pixels, the far level is drawn with its triangles simplified where they
    // follow one joint alone (by simplify_error: half a pixel at most there), the same picture
    // with a third fewer triangles.
    static constexpr float small_pixels = 50.0f;
    static bool draws_small(const Frame& frame, const FrameModel& fm);
    // Off: small models are drawn with the far level's own triangles (for comparing pictures).
    void set_simplify_small(bool on) { simplify_small_ = on; }
    // How many pixels of the frame's height `fm`'s bounding ball spans (infinite when the eye is
    // inside it).
    static float pixels_across(const Frame& frame, const FrameModel& fm);

    // Models with buffers on the GPU now.
    std::size_t resident_models() const { return gpu_.size(); }
    // Bytes handed to the GL for them: vertex and index buffers, and textures (decoded RGBA, their
    // mip chains counted at a third more).
    std::size_t uploaded_bytes() const { return uploaded_bytes_; }
    // Programs linked (for the memory bench).
    int programs() const {
        int n = 0;
        for (const Program& p : programs_) {
            n += p.id ? 1 : 0;
        }
        return n;
    }
    // Textures that did not decode, one line each (file and reason), since init.
    const std::vector<std::string>& problems() const { return problems_; }

private:
    // The primitives that share a node (rigid) or a skin, and a texture, drawn with one call:
    // each vertex carries its material's colour, so a character without textures is one draw.
    // A run of the index buffer.
    struct Triangles {
        std::size_t offset = 0;  // bytes into the index buffer
        GLsizei count = 0;
        GLsizei one_joint = 0;  // the first indices, whose corners each follow one joint alone
    };
    enum class Level { full, small, shadow, far_shadow };
    struct Part {
        Triangles full;          // as the model has them
        Triangles small;         // simplified for the view where the model is small (draws_small)
        Triangles shadow;        // simplified further for the sun's shadow map
        Triangles far_shadow;    // and further still, for a model drawn far (draws_far)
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
    Gpu& upload(const Model& model);
    // The model's matrices in the frame, or nullptr when the frame holds too few for it.
    static const glm::mat4* matrices_of(const Frame& frame, const FrameModel& fm);
    struct Program;
    // What a pass draws: the depth for the sun's map, or the lit picture without or with the
    // map's shadow.
    enum class Pass { depth, lit, shadowed };
    // Draws every part of `g` at `level` with the current pass's variants (one joint, four
    // joints; textured or not as each part is), setting joints and rigid matrices as the parts
    // need them; with `look`, textured and tinted as it says.
    void draw_parts(const Model& model, Gpu& g, const glm::mat4* matrices, const FrameModel* look,
                    Level level);
    void set_joints(GLint location, const glm::mat4* matrices, std::size_t count);

    // A compiled variant of the models' shader and where its uniforms are (-1: not in it).
    struct Program {
        GLuint id = 0;
        GLint view_projection = -1, joints = -1, color = -1, tex = -1, light_dir = -1,
              light_color = -1, ambient = -1, flash = -1, shadow_matrix = -1, texel = -1,
              shadow_map = -1;
        bool failed = false;            // refused by the GL once: not compiled again
        std::uint64_t pass_serial = 0;  // the pass whose uniforms it holds
    };
    // The variant for `pass` (`kind` 0: one joint a vertex, or a rigid part; 1: four), compiled
    // the first time it is asked for; nullptr when the GL refuses it (the reason in error_).
    Program* program(Pass pass, bool textured, int kind);
    // Starts a pass: what its variants' uniforms are to be (`frame` and `shadow` for the lit
    // ones; both outlive the pass).
    void begin_pass(Pass pass, const glm::mat4& view_projection, const Frame* frame,
                    const Shadow* shadow);
    // Makes `p` current, with the pass's uniforms if it has not had them yet.
    void use_program(Program& p);
    bool build(Program& p, const char* version_line, const char* fragment, const char* defines,
               std::string& error, const char* prelude = "");

    const CountingGl& gl_;
    // The depth pass's two variants by the joints a vertex follows (one, or four), then the lit
    // ones by shadow lookup (without, with) and texture (without, with), two each.
    std::array<Program, 10> programs_{};
    const char* version_line_ = nullptr;
    std::string error_;
    Pass pass_ = Pass::lit;
    std::uint64_t pass_serial_ = 0;
    glm::mat4 view_projection_{1.0f};
    const Frame* frame_ = nullptr;
    const Shadow* shadow_ = nullptr;
    std::unordered_map<std::uint64_t, Gpu> gpu_;  // by Model::serial
    std::vector<float> rows_;                     // joint matrices as the shader takes them
    std::vector<std::string> problems_;
    std::size_t uploaded_bytes_ = 0;
    bool simplify_small_ = true;
    int hidden_models_ = 0, hidden_casters_ = 0;
};

// Compiles and links a program from a vertex and a fragment shader body, each preceded by
// `version_line`, a high float precision line and `defines` (lines of #define that choose a
// variant); the fragment shader also by `fragment_prelude` (shared functions such as
// sunlight_glsl). 0 with the compiler's message in `error`.
GLuint compile_program(const GlApi& gl, const char* version_line, const char* vertex,
                       const char* fragment, std::string& error, const char* defines = "",
                       const char* fragment_prelude = "");

}  // namespace viza::gles
