#include "engine/render/gles/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/gles/meshes.h"
#include "engine/render/gles/skinned_meshes.h"

namespace viza::gles {

namespace {

// Lambert light with an ambient share, in world space; every shape an instance of its mesh.
const char* lit_vertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 i_model0;
layout(location = 3) in vec4 i_model1;
layout(location = 4) in vec4 i_model2;
layout(location = 5) in vec4 i_model3;
layout(location = 6) in vec3 i_normal0;
layout(location = 7) in vec3 i_normal1;
layout(location = 8) in vec3 i_normal2;
layout(location = 9) in vec4 i_color;
uniform mat4 u_view_projection;
out vec3 v_normal;
out vec4 v_color;
void main() {
    v_normal = mat3(i_normal0, i_normal1, i_normal2) * a_normal;
    v_color = i_color;
    mat4 model = mat4(i_model0, i_model1, i_model2, i_model3);
    gl_Position = u_view_projection * model * vec4(a_position, 1.0);
}
)";
const char* lit_fragment = R"(
in vec3 v_normal;
in vec4 v_color;
uniform vec3 u_light_dir;
uniform vec3 u_light_color;
uniform float u_ambient;
out vec4 frag_color;
void main() {
    float lit = max(dot(normalize(v_normal), -u_light_dir), 0.0);
    vec3 light = vec3(u_ambient) + (1.0 - u_ambient) * lit * u_light_color;
    frag_color = vec4(v_color.rgb * light, v_color.a);
}
)";
// Coloured quads with the atlas' coverage as alpha: HUD panels, text and particles.
const char* sprite_vertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_mvp;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = u_mvp * vec4(a_position, 1.0);
}
)";
const char* sprite_fragment = R"(
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_tex;
out vec4 frag_color;
void main() {
    frag_color = vec4(v_color.rgb, v_color.a * texture(u_tex, v_uv).r);
}
)";

// Where in the atlas a named sprite's round shape lies, or -1 for a plain rectangle.
int sprite_shape(std::string_view name) {
    auto has = [&](std::string_view part) { return name.find(part) != std::string_view::npos; };
    if (has("ring")) {
        return GlyphAtlas::shape_ring_x;
    }
    if (has("knob") || has("circle") || has("dot")) {
        return GlyphAtlas::shape_disc_x;
    }
    return -1;
}

}  // namespace

GlesRenderer::GlesRenderer(const GlApi& gl, Dialect dialect)
    : gl_(gl), dialect_(dialect), skinned_(gl) {}

GlesRenderer::~GlesRenderer() {
    release();
}

const char* GlesRenderer::version_line(Dialect dialect) {
    return dialect == Dialect::gles300 ? "#version 300 es\n" : "#version 330 core\n";
}

bool GlesRenderer::init(std::string& error) {
    release();
    if (!build_programs(error) || !skinned_.init(version_line(dialect_), error)) {
        return false;
    }
    gl_.GenBuffers(1, &instance_vbo_);
    box_ = upload(unit_box());
    sphere_ = upload(unit_sphere());
    cylinder_ = upload(unit_cylinder());
    plane_ = upload(unit_plane());

    gl_.GenVertexArrays(1, &sprite_vao_);
    gl_.GenBuffers(1, &sprite_vbo_);
    gl_.BindVertexArray(sprite_vao_);
    gl_.BindBuffer(GL_ARRAY_BUFFER, sprite_vbo_);
    const auto stride = static_cast<GLsizei>(sizeof(SpriteVertex));
    gl_.EnableVertexAttribArray(0);
    gl_.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    gl_.EnableVertexAttribArray(1);
    gl_.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(3 * sizeof(float)));
    gl_.EnableVertexAttribArray(2);
    gl_.VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(5 * sizeof(float)));
    gl_.BindVertexArray(0);

    gl_.GenTextures(1, &atlas_texture_);
    gl_.BindTexture(GL_TEXTURE_2D, atlas_texture_);
    // Glyphs land 1:1 on whole pixels, where linear filtering reads each texel as it is; the
    // round sprite shapes are scaled, and linear filtering keeps their edges smooth.
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    atlas_texture_size_ = 0;
    upload_atlas();
    ready_ = gl_.GetError() == GL_NO_ERROR;
    if (!ready_) {
        error = "the GL context refused the renderer's buffers or textures";
    }
    return ready_;
}

void GlesRenderer::release() {
    skinned_.release();
    if (!lit_ && !sprite_) {
        return;
    }
    for (Mesh* m : {&box_, &sphere_, &cylinder_, &plane_}) {
        gl_.DeleteVertexArrays(1, &m->vao);
        gl_.DeleteBuffers(1, &m->vbo);
        gl_.DeleteBuffers(1, &m->ibo);
        *m = {};
    }
    gl_.DeleteVertexArrays(1, &sprite_vao_);
    gl_.DeleteBuffers(1, &sprite_vbo_);
    gl_.DeleteBuffers(1, &instance_vbo_);
    instance_vbo_ = 0;
    gl_.DeleteTextures(1, &atlas_texture_);
    gl_.DeleteProgram(lit_);
    gl_.DeleteProgram(sprite_);
    lit_ = sprite_ = sprite_vao_ = sprite_vbo_ = atlas_texture_ = 0;
    ready_ = false;
}

GLuint GlesRenderer::compile(const char* vertex, const char* fragment, std::string& error) {
    return compile_program(gl_, version_line(dialect_), vertex, fragment, error);
}

bool GlesRenderer::build_programs(std::string& error) {
    lit_ = compile(lit_vertex, lit_fragment, error);
    sprite_ = lit_ ? compile(sprite_vertex, sprite_fragment, error) : 0;
    if (!lit_ || !sprite_) {
        return false;
    }
    lit_view_projection_ = gl_.GetUniformLocation(lit_, "u_view_projection");
    lit_light_dir_ = gl_.GetUniformLocation(lit_, "u_light_dir");
    lit_light_color_ = gl_.GetUniformLocation(lit_, "u_light_color");
    lit_ambient_ = gl_.GetUniformLocation(lit_, "u_ambient");
    sprite_mvp_ = gl_.GetUniformLocation(sprite_, "u_mvp");
    sprite_tex_ = gl_.GetUniformLocation(sprite_, "u_tex");
    return true;
}

GlesRenderer::Mesh GlesRenderer::upload(const MeshData& data) {
    Mesh m;
    gl_.GenVertexArrays(1, &m.vao);
    gl_.GenBuffers(1, &m.vbo);
    gl_.GenBuffers(1, &m.ibo);
    gl_.BindVertexArray(m.vao);
    gl_.BindBuffer(GL_ARRAY_BUFFER, m.vbo);
    gl_.BufferData(GL_ARRAY_BUFFER,
                   static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                   data.vertices.data(), GL_STATIC_DRAW);
    gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    gl_.BufferData(GL_ELEMENT_ARRAY_BUFFER,
                   static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint16_t)),
                   data.indices.data(), GL_STATIC_DRAW);
    const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
    gl_.EnableVertexAttribArray(0);
    gl_.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    gl_.EnableVertexAttribArray(1);
    gl_.VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(sizeof(Vec3)));
    // Locations 2 to 9 come from the instance buffer, pointed at per batch.
    gl_.BindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
    for (GLuint location = 2; location <= 9; ++location) {
        gl_.EnableVertexAttribArray(location);
        gl_.VertexAttribDivisor(location, 1);
    }
    gl_.BindVertexArray(0);
    m.count = static_cast<GLsizei>(data.indices.size());
    return m;
}

void GlesRenderer::draw(const Frame& frame) {
    text_heights_.clear();
    if (!ready_ || frame.width <= 0 || frame.height <= 0) {
        return;
    }
    gl_.Viewport(0, 0, frame.width, frame.height);
    gl_.ClearColor(frame.clear_color.r, frame.clear_color.g, frame.clear_color.b, 1.0f);
    gl_.DepthMask(GL_TRUE);
    gl_.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl_.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (frame.has_camera) {
        gl_.Enable(GL_DEPTH_TEST);
        gl_.DepthFunc(GL_LEQUAL);
        // The view mirrors the engine's z axis into OpenGL's, so outward faces wind clockwise.
        gl_.Enable(GL_CULL_FACE);
        gl_.CullFace(GL_BACK);
        gl_.FrontFace(GL_CW);
        // Models first: the see-through shapes blend over them.
        gl_.Disable(GL_BLEND);
        skinned_.draw(frame);
        draw_shapes(frame);
        gl_.Disable(GL_CULL_FACE);
        gl_.Enable(GL_BLEND);
        gl_.DepthMask(GL_FALSE);
        draw_particles(frame);
        gl_.DepthMask(GL_TRUE);
    }
    gl_.Disable(GL_DEPTH_TEST);
    gl_.Disable(GL_CULL_FACE);
    gl_.Enable(GL_BLEND);
    draw_hud(frame);
}

template <class F>
void GlesRenderer::expand(const FrameShape& s, F&& add) {
    const Vec3 size = s.size;
    switch (s.shape) {
        case MeshShape::box:
            add(box_, 0, glm::scale(s.model, size));
            break;
        case MeshShape::sphere:
            add(sphere_, 1, glm::scale(s.model, size));
            break;
        case MeshShape::plane:
            add(plane_, 3, glm::scale(s.model, Vec3(size.x, 1, size.z)));
            break;
        case MeshShape::capsule: {
            const float diameter = size.x;
            const float side = std::max(size.y - diameter, 0.0f);
            const glm::mat4 ball = glm::scale(glm::mat4(1.0f), Vec3(diameter));
            if (side > 0) {
                add(cylinder_, 2, glm::scale(s.model, Vec3(diameter, side, diameter)));
                add(sphere_, 1, glm::translate(s.model, Vec3(0, -0.5f * side, 0)) * ball);
                add(sphere_, 1, glm::translate(s.model, Vec3(0, 0.5f * side, 0)) * ball);
            } else {
                add(sphere_, 1, s.model * ball);
            }
            break;
        }
    }
}

namespace {
void fill_instance(float* model, float* normal, float* color, const glm::mat4& m, Color c) {
    std::memcpy(model, glm::value_ptr(m), 16 * sizeof(float));
    const glm::mat3 n = glm::inverseTranspose(glm::mat3(m));
    std::memcpy(normal, glm::value_ptr(n), 9 * sizeof(float));
    color[0] = c.r;
    color[1] = c.g;
    color[2] = c.b;
    color[3] = c.a;
}
}  // namespace

void GlesRenderer::draw_shapes(const Frame& frame) {
    const Vec3 eye = frame.camera.position;
    opaque_.clear();
    see_through_.clear();
    for (const FrameShape& s : frame.shapes) {
        if (s.color.a >= 1.0f) {
            opaque_.push_back(&s);
        } else if (s.color.a > 0.0f) {
            see_through_.push_back(&s);
        }
    }
    auto distance = [&](const FrameShape* s) { return glm::distance(Vec3(s->model[3]), eye); };
    // Solid shapes near to far, so hidden surfaces fail the depth test before they are shaded;
    // see-through ones far to near, so nearer glass is blended over what lies behind it.
    std::sort(opaque_.begin(), opaque_.end(),
              [&](const FrameShape* a, const FrameShape* b) { return distance(a) < distance(b); });
    std::sort(see_through_.begin(), see_through_.end(),
              [&](const FrameShape* a, const FrameShape* b) { return distance(a) > distance(b); });

    instances_.clear();
    batches_.clear();
    for (auto& list : by_mesh_) {
        list.clear();
    }
    for (const FrameShape* s : opaque_) {
        expand(*s, [&](const Mesh&, int slot, const glm::mat4& m) {
            Instance& in = by_mesh_[slot].emplace_back();
            fill_instance(in.model, in.normal, in.color, m, s->color);
        });
    }
    const Mesh* meshes[4] = {&box_, &sphere_, &cylinder_, &plane_};
    for (int slot = 0; slot < 4; ++slot) {
        if (!by_mesh_[slot].empty()) {
            batches_.push_back({meshes[slot], static_cast<GLsizei>(instances_.size()),
                                static_cast<GLsizei>(by_mesh_[slot].size())});
            instances_.insert(instances_.end(), by_mesh_[slot].begin(), by_mesh_[slot].end());
        }
    }
    const std::size_t solid_batches = batches_.size();
    for (const FrameShape* s : see_through_) {
        expand(*s, [&](const Mesh& mesh, int, const glm::mat4& m) {
            Instance& in = instances_.emplace_back();
            fill_instance(in.model, in.normal, in.color, m, s->color);
            batches_.push_back({&mesh, static_cast<GLsizei>(instances_.size() - 1), 1});
        });
    }
    if (instances_.empty()) {
        return;
    }

    gl_.UseProgram(lit_);
    const glm::mat4 view_projection = frame.camera.projection * frame.camera.view;
    gl_.UniformMatrix4fv(lit_view_projection_, 1, GL_FALSE, glm::value_ptr(view_projection));
    gl_.Uniform3f(lit_light_dir_, frame.light.direction.x, frame.light.direction.y,
                  frame.light.direction.z);
    gl_.Uniform3f(lit_light_color_, frame.light.color.r, frame.light.color.g, frame.light.color.b);
    gl_.Uniform1f(lit_ambient_, frame.light.ambient);
    gl_.BindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
    gl_.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances_.size() * sizeof(Instance)),
                   instances_.data(), GL_STREAM_DRAW);
    gl_.Disable(GL_BLEND);
    draw_batches(0, solid_batches);
    gl_.Enable(GL_BLEND);
    gl_.DepthMask(GL_FALSE);
    draw_batches(solid_batches, batches_.size());
    gl_.DepthMask(GL_TRUE);
    gl_.BindVertexArray(0);
}

void GlesRenderer::draw_batches(std::size_t begin, std::size_t end) {
    const auto stride = static_cast<GLsizei>(sizeof(Instance));
    for (std::size_t i = begin; i < end; ++i) {
        const Batch& b = batches_[i];
        gl_.BindVertexArray(b.mesh->vao);
        gl_.BindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
        const std::size_t base = static_cast<std::size_t>(b.first) * sizeof(Instance);
        for (GLuint col = 0; col < 4; ++col) {
            gl_.VertexAttribPointer(2 + col, 4, GL_FLOAT, GL_FALSE, stride,
                                    reinterpret_cast<const void*>(base + col * 4 * sizeof(float)));
        }
        for (GLuint col = 0; col < 3; ++col) {
            gl_.VertexAttribPointer(
                6 + col, 3, GL_FLOAT, GL_FALSE, stride,
                reinterpret_cast<const void*>(base + (16 + col * 3) * sizeof(float)));
        }
        gl_.VertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride,
                                reinterpret_cast<const void*>(base + 25 * sizeof(float)));
        gl_.DrawElementsInstanced(GL_TRIANGLES, b.mesh->count, GL_UNSIGNED_SHORT, nullptr, b.count);
    }
}

void GlesRenderer::draw_particles(const Frame& frame) {
    if (frame.particles.empty()) {
        return;
    }
    const glm::mat4& v = frame.camera.view;
    const Vec3 right(v[0][0], v[1][0], v[2][0]);
    const Vec3 up(v[0][1], v[1][1], v[2][1]);
    sprites_.clear();
    const Vec2 white(GlyphAtlas::white_pixel / static_cast<float>(atlas_.size()));
    for (const FrameParticle& p : frame.particles) {
        const Vec3 r = right * (p.size * 0.5f), u = up * (p.size * 0.5f);
        const Vec3 corners[4] = {p.position - r - u, p.position + r - u, p.position + r + u,
                                 p.position - r + u};
        for (int i : {0, 1, 2, 0, 2, 3}) {
            const Vec3 c = corners[i];
            sprites_.push_back(
                {c.x, c.y, c.z, white.x, white.y, p.color.r, p.color.g, p.color.b, p.color.a});
        }
    }
    upload_atlas();
    flush_sprites(frame.camera.projection * frame.camera.view);
}

void GlesRenderer::quad_uv(Vec2 min, Vec2 max, Vec2 uv_min, Vec2 uv_max, Color c) {
    const SpriteVertex a{min.x, min.y, 0, uv_min.x, uv_max.y, c.r, c.g, c.b, c.a};
    const SpriteVertex b{max.x, min.y, 0, uv_max.x, uv_max.y, c.r, c.g, c.b, c.a};
    const SpriteVertex d{max.x, max.y, 0, uv_max.x, uv_min.y, c.r, c.g, c.b, c.a};
    const SpriteVertex e{min.x, max.y, 0, uv_min.x, uv_min.y, c.r, c.g, c.b, c.a};
    sprites_.insert(sprites_.end(), {a, b, d, a, d, e});
}

void GlesRenderer::quad(Vec2 min, Vec2 max, Color c) {
    const Vec2 white(GlyphAtlas::white_pixel / static_cast<float>(atlas_.size()));
    quad_uv(min, max, white, white, c);
}

void GlesRenderer::outline(Vec2 min, Vec2 max, float t, Color c) {
    quad(min, {max.x, min.y + t}, c);
    quad({min.x, max.y - t}, max, c);
    quad({min.x, min.y + t}, {min.x + t, max.y - t}, c);
    quad({max.x - t, min.y + t}, {max.x, max.y - t}, c);
}

float GlesRenderer::text(const HudItem& item) {
    const float height = layout_text(atlas_, item.text, item.rect, item.font_pixels, glyphs_,
                                     item.scroll, item.clip);
    const float inv = 1.0f / static_cast<float>(atlas_.size());
    const float stroke = std::max(1.0f, std::round(item.font_pixels / 16.0f));
    for (const PlacedGlyph& g : glyphs_) {
        if (g.missing) {
            outline(g.min, g.max, stroke, item.color);
            continue;
        }
        quad_uv(g.min, g.max, Vec2(g.atlas_x, g.atlas_y) * inv,
                Vec2(g.atlas_x + g.width, g.atlas_y + g.height) * inv, item.color);
    }
    return height;
}

void GlesRenderer::draw_hud(const Frame& frame) {
    // Texture coordinates are taken from the atlas as it is while the HUD is built; a fresh start
    // of the atlas midway (it was full) makes the earlier ones wrong, so the HUD is built again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::uint32_t generation = atlas_.generation();
        const int atlas_size = atlas_.size();
        sprites_.clear();
        text_heights_.assign(frame.hud.size(), -1.0f);
        for (std::size_t i = 0; i < frame.hud.size(); ++i) {
            const HudItem& item = frame.hud[i];
            const UiRect& r = item.rect;
            switch (item.kind) {
                case HudItem::Kind::panel: {
                    const Color c =
                        item.button && !item.enabled ? HudStyle::disabled(item.color) : item.color;
                    const int shape = sprite_shape(item.sprite);
                    if (shape < 0) {
                        quad(r.min, r.max, c);
                    } else {
                        const float inv = 1.0f / static_cast<float>(atlas_.size());
                        const Vec2 at(static_cast<float>(shape), 0.0f);
                        quad_uv(r.min, r.max, at * inv, (at + Vec2(GlyphAtlas::shape_size)) * inv,
                                c);
                    }
                    break;
                }
                case HudItem::Kind::label:
                    text_heights_[i] = text(item);
                    break;
                case HudItem::Kind::bar: {
                    const float edge = r.min.x + r.size().x * item.value;
                    quad(r.min, r.max, HudStyle::track(item.color));
                    if (item.value > 0) {
                        quad(r.min, {edge, r.max.y}, item.color);
                    }
                    break;
                }
                case HudItem::Kind::scrollbar: {
                    quad(r.min, r.max, HudStyle::track(item.color));
                    const float handle = std::clamp(item.handle_size, 0.0f, 1.0f);
                    if (item.vertical) {
                        const float length = r.size().y * handle;
                        const float lo = r.min.y + (r.size().y - length) * item.value;
                        quad({r.min.x, lo}, {r.max.x, lo + length}, item.color);
                    } else {
                        const float length = r.size().x * handle;
                        const float lo = r.min.x + (r.size().x - length) * item.value;
                        quad({lo, r.min.y}, {lo + length, r.max.y}, item.color);
                    }
                    break;
                }
            }
        }
        if (atlas_.generation() == generation && atlas_.size() == atlas_size) {
            break;
        }
    }
    upload_atlas();
    flush_sprites(glm::ortho(0.0f, static_cast<float>(frame.width), 0.0f,
                             static_cast<float>(frame.height), -1.0f, 1.0f));
}

void GlesRenderer::upload_atlas() {
    if (!atlas_.dirty() && atlas_texture_size_ == atlas_.size()) {
        return;
    }
    gl_.ActiveTexture(GL_TEXTURE0);
    gl_.BindTexture(GL_TEXTURE_2D, atlas_texture_);
    gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (atlas_texture_size_ != atlas_.size()) {
        atlas_texture_size_ = atlas_.size();
        gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas_texture_size_, atlas_texture_size_, 0, GL_RED,
                       GL_UNSIGNED_BYTE, atlas_.pixels().data());
    } else {
        gl_.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, atlas_texture_size_, atlas_texture_size_, GL_RED,
                          GL_UNSIGNED_BYTE, atlas_.pixels().data());
    }
    atlas_.mark_uploaded();
}

void GlesRenderer::flush_sprites(const glm::mat4& mvp) {
    if (sprites_.empty()) {
        return;
    }
    gl_.UseProgram(sprite_);
    gl_.UniformMatrix4fv(sprite_mvp_, 1, GL_FALSE, glm::value_ptr(mvp));
    gl_.ActiveTexture(GL_TEXTURE0);
    gl_.BindTexture(GL_TEXTURE_2D, atlas_texture_);
    gl_.Uniform1i(sprite_tex_, 0);
    gl_.BindVertexArray(sprite_vao_);
    gl_.BindBuffer(GL_ARRAY_BUFFER, sprite_vbo_);
    gl_.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sprites_.size() * sizeof(SpriteVertex)),
                   sprites_.data(), GL_STREAM_DRAW);
    gl_.DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(sprites_.size()));
    gl_.BindVertexArray(0);
}

std::vector<std::uint8_t> GlesRenderer::read_pixels(int width, int height) {
    std::vector<std::uint8_t> out;
    if (width <= 0 || height <= 0) {
        return out;
    }
    out.resize(static_cast<std::size_t>(width) * height * 4);
    gl_.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl_.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

}  // namespace viza::gles
