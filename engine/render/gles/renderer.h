#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/frame.h"
#include "engine/render/gles/gl_api.h"
#include "engine/render/gles/glyph_atlas.h"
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

// Draws a Frame with OpenGL ES 3.0. Sprites have no images yet: a sprite whose name contains
// "ring" is drawn as a ring, one with "knob", "circle" or "dot" as a disc, any other as its
// rectangle, all in the sprite's colour. Shapes are lit by the frame's light (Lambert with an
// ambient share), see-through shapes and particles are blended after the solid ones, and the HUD is
// drawn last over everything, back to front, in straight alpha. Text comes from a GlyphAtlas (one
// texture, uploaded when it changed); a glyph the font lacks is drawn as an outlined box.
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
    // The frame's models (Frame::models), drawn before the shapes.
    const SkinnedMeshes& skinned_meshes() const { return skinned_; }

    // Draws `frame` into the current framebuffer, which is frame.width x frame.height pixels.
    // A frame without size draws nothing.
    void draw(const Frame& frame);
    // What the last draw measured, one entry per frame.hud item: a label's content height in
    // pixels (its lines times the line height, see layout_text), -1 for the other kinds. Empty
    // when nothing was drawn. For report_text_heights (frame_builder.h).
    const std::vector<float>& text_heights() const { return text_heights_; }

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
    // One drawn copy of a mesh: its model matrix, the matrix for its normals, its colour.
    struct Instance {
        float model[16];
        float normal[9];
        float color[4];
    };
    // A run of instances of one mesh, drawn with one call.
    struct Batch {
        const Mesh* mesh;
        GLsizei first;
        GLsizei count;
    };
    bool build_programs(std::string& error);
    GLuint compile(const char* vertex, const char* fragment, std::string& error);
    Mesh upload(const struct MeshData& data);
    void draw_shapes(const Frame& frame);
    // The meshes a shape is drawn with (a capsule: a cylinder and two balls).
    template <class F>
    void expand(const FrameShape& s, F&& add);
    void draw_batches(std::size_t begin, std::size_t end);
    void draw_particles(const Frame& frame);
    void draw_hud(const Frame& frame);
    void quad(Vec2 min, Vec2 max, Color c);
    void quad_uv(Vec2 min, Vec2 max, Vec2 uv_min, Vec2 uv_max, Color c);
    void outline(Vec2 min, Vec2 max, float thickness, Color c);
    // Returns the label's content height in pixels.
    float text(const HudItem& item);
    void flush_sprites(const glm::mat4& mvp);
    void upload_atlas();

    const GlApi& gl_;
    Dialect dialect_;
    bool ready_ = false;
    GLuint lit_ = 0, sprite_ = 0;
    GLint lit_view_projection_ = -1, lit_light_dir_ = -1, lit_light_color_ = -1, lit_ambient_ = -1;
    GLint sprite_mvp_ = -1, sprite_tex_ = -1;
    Mesh box_, sphere_, cylinder_, plane_;
    GLuint sprite_vao_ = 0, sprite_vbo_ = 0;
    GLuint atlas_texture_ = 0;
    int atlas_texture_size_ = 0;
    GlyphAtlas atlas_;
    std::vector<SpriteVertex> sprites_;
    std::vector<PlacedGlyph> glyphs_;
    std::vector<float> text_heights_;
    std::vector<const FrameShape*> opaque_, see_through_;
    std::vector<Instance> instances_;
    std::vector<Instance> by_mesh_[4];
    std::vector<Batch> batches_;
    GLuint instance_vbo_ = 0;
    SkinnedMeshes skinned_;
};

}  // namespace viza::gles
