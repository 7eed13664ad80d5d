#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/render/frame.h"
#include "engine/render/gles/box_occluders.h"
#include "engine/render/gles/counting_gl.h"
#include "engine/render/gles/draw_stats.h"
#include "engine/render/gles/gl_api.h"
#include "engine/render/gles/glyph_atlas.h"
#include "engine/render/gles/shadow_map.h"
#include "engine/render/gles/skinned_meshes.h"
#include "engine/render/gles/text_layout.h"

namespace viza::gles {

// Which shading language the context speaks. The shaders are the same; only their first line
// differs.
enum class Dialect {
    gles300,  // an OpenGL ES 3.0 context (Android, the desktop window)
    gl330,    // a desktop OpenGL 3.3 core context
};

// How HUD items are painted, for renderers and for tests that check pixels.
struct HudStyle {
    // A button that is switched off: its colour at half brightness.
    static Color disabled(Color c) { return {c.r * 0.5f, c.g * 0.5f, c.b * 0.5f, c.a}; }
    // The empty part of a progress bar, and a scrollbar's track: the colour at a quarter
    // brightness.
    static Color track(Color c) { return {c.r * 0.25f, c.g * 0.25f, c.b * 0.25f, c.a}; }
};

// How shapes are shaded, for tests that check pixels: the share of the sun's light a surface
// takes, from the cosine between its normal and the way to the sun (the shader's two-tone ramp:
// nothing facing away, a narrow soft edge, then nearly all of it), outside any shadow.
struct ShapeStyle {
    static float sunlit(float facing) {
        const float t = std::clamp(facing / 0.12f, 0.0f, 1.0f);
        return t * t * (3 - 2 * t) * (0.85f + 0.15f * facing);
    }
};

// Draws a Frame with OpenGL ES 3.0. Sprites have no images yet: a sprite whose name contains
// "ring" is drawn as a ring, one with "knob", "circle" or "dot" as a disc, any other as its
// rectangle, all in the sprite's colour. The background is the frame's sky (a gradient) or its
// clear colour. Shapes are lit by the frame's light in two tones (lit and shade, the shade an
// ambient share tinted by the hemisphere) and, when the light casts shadows, shaded where the
// shadow map (shadow_map.h, drawn from the solid shapes first) says the sun is hidden. Planes are
// drawn pulled towards the camera, so floor markings never fight the floor they lie on. Textured
// shapes load their image on first use through the texture loader (none set: drawn untextured).
// See-through shapes, world text, trails and particles are blended after the solid ones, and the
// HUD is drawn last over everything, back to front, in straight alpha. Text comes from a
// GlyphAtlas (one texture, uploaded when it changed); a glyph the font lacks is drawn as an
// outlined box.
//
// One renderer per context, used on the thread whose context is current; init() before the
// first draw, and destroy it (or release()) while the context is still current.
class GlesRenderer {
public:
    GlesRenderer(const GlApi& gl, Dialect dialect);
    ~GlesRenderer();
    GlesRenderer(const GlesRenderer&) = delete;
    GlesRenderer& operator=(const GlesRenderer&) = delete;

    // Compiles the shaders and uploads the shapes. False with the reason in `error`.
    bool init(std::string& error);
    void release();

    // The text font; without one every character draws as a box.
    bool load_font(const std::filesystem::path& file, std::string& error) {
        return atlas_.load_font(file, error);
    }
    GlyphAtlas& atlas() { return atlas_; }
    // The frame's models (Frame::models), drawn after the solid shapes and the sky, before the
    // see-through shapes.
    const SkinnedMeshes& skinned_meshes() const { return skinned_; }
    SkinnedMeshes& skinned_meshes() { return skinned_; }

    // Draws `frame` into the current framebuffer, which is frame.width x frame.height pixels.
    // A frame without size draws nothing.
    void draw(const Frame& frame);
    // What the last draw measured, one entry per frame.hud item: a label's content height in
    // pixels (its lines times the line height, see layout_text), -1 for the other kinds. Empty
    // when nothing was drawn. For report_text_heights (frame_builder.h).
    const std::vector<float>& text_heights() const { return text_heights_; }

    // Turns an image name of the frame (FrameShape::texture) into a GL texture, or 0 when it cannot
    // (drawn untextured then; asked once per name).
    using TextureLoader = std::function<GLuint(std::string_view name)>;
    void set_texture_loader(TextureLoader loader) { texture_loader_ = std::move(loader); }

    // What this renderer has the GL hold for it: its textures (the two shadow maps, the glyph
    // atlas, the surface textures with their mip chains) and buffers (the shapes' meshes, the
    // per-frame instance and sprite streams at their largest so far), and its programs. The
    // models' share is SkinnedMeshes::uploaded_bytes() and programs().
    struct GlMemory {
        std::size_t texture_bytes = 0, buffer_bytes = 0;
        int programs = 0;
    };
    GlMemory gl_memory() const;

    // Side of the shadow map in texels.
    static constexpr int shadow_resolution = 1024;

    // Off: shapes and models hidden behind a solid box's face are drawn too (for comparing
    // pictures; see BoxOccluders).
    void set_occlusion_culling(bool on) { occlusion_culling_ = on; }

    // What the last draw asked of the GL (reset at the start of each).
    const DrawStats& draw_stats() const { return stats_; }

    // Waits until the GPU has drawn everything asked for (for timing).
    void finish() { gl_.Finish(); }

    // The framebuffer's pixels, RGBA, bottom row first.
    std::vector<std::uint8_t> read_pixels(int width, int height);

    // The first line of every shader for `dialect`.
    static const char* version_line(Dialect dialect);

private:
    struct Mesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei count = 0;
    };
    struct SpriteVertex {
        float x, y, z, u, v, r, g, b, a;
    };
    // One drawn copy of a mesh: its model matrix, the matrix for its normals, its colour, the
    // metres one repeat of its texture covers.
    struct Instance {
        float model[16];
        float normal[9];
        float color[4];
        float tile;
    };
    // A run of instances of one mesh with one texture, drawn with one call.
    struct Batch {
        const Mesh* mesh;
        GLuint texture;
        GLsizei first;
        GLsizei count;
    };
    // The solid instances of one mesh and texture, gathered before they are laid out in batches.
    struct Group {
        int slot;
        GLuint texture;
        std::vector<Instance> instances;
    };
    bool build_programs(std::string& error);
    GLuint compile(const char* vertex, const char* fragment, std::string& error,
                   const char* defines = "", const char* fragment_prelude = "");
    Mesh upload(const struct MeshData& data);
    // Sorts the frame's shapes into instances and batches (prepare), then draws the solid ones
    // (`solid`, which also uploads the instances) or the see-through ones.
    void prepare_shapes(const Frame& frame);
    void draw_shapes(const Frame& frame, bool shadows, bool solid);
    void draw_shadow_map(const Frame& frame);
    void draw_sky(const Frame& frame);
    void draw_texts(const Frame& frame);
    void draw_trails(const Frame& frame);
    GLuint texture_for(std::string_view name);
    // The meshes a shape is drawn with (a capsule: a cylinder and two balls).
    template <class F>
    void expand(const FrameShape& s, F&& add);
    void draw_batches(std::size_t begin, std::size_t end, bool depth_only = false);
    void draw_particles(const Frame& frame);
    void draw_hud(const Frame& frame);
    void quad(Vec2 min, Vec2 max, Color c);
    void quad_uv(Vec2 min, Vec2 max, Vec2 uv_min, Vec2 uv_max, Color c);
    void outline(Vec2 min, Vec2 max, float thickness, Color c);
    // Returns the label's content height in pixels.
    float text(const HudItem& item);
    void flush_sprites(const glm::mat4& mvp);
    void upload_atlas();

    DrawStats stats_;
    CountingGl gl_;
    Dialect dialect_;
    bool ready_ = false;
    // The shapes' program in its four variants: index 2 with shadows, + 1 with a texture.
    struct LitProgram {
        GLuint program = 0;
        bool failed = false;  // the GL refused it: not tried again
        GLint view_projection = -1, shadow_matrix = -1, light_dir = -1, light_color = -1,
              ambient = -1, sky = -1, ground = -1, texel = -1, shadow_map = -1, texture = -1;
    };
    LitProgram lit_[4];
    // The shapes' program `variant` (see lit_), compiled on first use; null if the GL refuses it.
    const LitProgram* lit_program(int variant, std::string& error);
    int lit_variant_ = 0;
    GLuint current_program_ = 0;
    GLuint sprite_ = 0, depth_ = 0, sky_ = 0;
    GLint depth_view_projection_ = -1;
    GLint sky_inverse_ = -1, sky_eye_ = -1, sky_horizon_ = -1, sky_zenith_ = -1;
    GLuint sky_vao_ = 0;
    GLuint white_texture_ = 0;
    ShadowMap shadow_map_;
    glm::mat4 shadow_matrix_{1.0f};
    // What the shapes alone cast, kept while the map's square and the casters stay put (see
    // draw_shadow_map): the matrix and the casters' hash it was drawn with.
    ShadowMap still_shadow_;
    glm::mat4 still_matrix_{1.0f};
    std::size_t still_key_ = 0;
    bool still_valid_ = false;
    TextureLoader texture_loader_;
    // For gl_memory(): the surface textures' bytes, the shapes' meshes', the streams' largest.
    std::size_t surface_texture_bytes_ = 0, mesh_bytes_ = 0;
    std::size_t instance_bytes_ = 0, shadow_instance_bytes_ = 0, sprite_bytes_ = 0;
    std::vector<std::pair<std::string, GLuint>> textures_;
    GLint sprite_mvp_ = -1, sprite_tex_ = -1;
    Mesh box_, sphere_, cylinder_, plane_, coarse_sphere_, coarse_cylinder_;
    GLuint sprite_vao_ = 0, sprite_vbo_ = 0;
    GLuint atlas_texture_ = 0;
    int atlas_texture_size_ = 0;
    GlyphAtlas atlas_;
    std::vector<SpriteVertex> sprites_;
    std::vector<PlacedGlyph> glyphs_;
    std::vector<float> text_heights_;
    std::vector<const FrameShape*> opaque_, see_through_;
    BoxOccluders occluders_;  // this frame's, from the solid boxes in view
    bool occlusion_culling_ = true;
    std::vector<std::pair<float, const FrameShape*>> sorted_;
    std::vector<Instance> instances_;
    std::vector<Group> groups_;
    std::vector<Batch> batches_;
    std::size_t solid_batches_ = 0;
    GLuint instance_vbo_ = 0;
    // The shadow pass's own instances: the casters inside the map's box, one batch per mesh.
    std::vector<Instance> casters_[4];
    std::vector<Instance> shadow_instances_;
    std::vector<Batch> shadow_batches_;
    GLuint shadow_vbo_ = 0;
    SkinnedMeshes skinned_;
};

}  // namespace viza::gles
