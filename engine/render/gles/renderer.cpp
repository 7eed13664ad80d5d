#include "engine/render/gles/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/gles/meshes.h"
#include "engine/render/gles/skinned_meshes.h"
#include "engine/render/gles/textures.h"

namespace viza::gles {

namespace {

// The world's shapes, every one an instance of its mesh. A two-tone ramp (lit or in shade, with a
// narrow soft edge between) rather than a smooth falloff, for the game's drawn look; the shade is
// the ambient share tinted by a sky-to-ground hemisphere, and the sun's light is taken away where
// the shadow map says something stands between (one lookup, filtered over 2 x 2 texels by the
// depth comparison: soft edges at the cost of one). Textures are
// laid over the surface in world space along the axis the surface faces most, `tile` metres a
// repeat, so boxes of any size keep the same texel size (the axis is chosen per vertex: textures
// go on boxes and planes, whose faces are flat). What does not change across a face is worked
// out per vertex: a software rasteriser pays for every instruction of the fragment shader at
// every pixel. Four variants (with or without shadows,
// with or without a texture), chosen by defines rather than by branches: a software rasteriser
// pays for both sides of a branch.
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
layout(location = 10) in float i_tile;
uniform mat4 u_view_projection;
uniform mat4 u_shadow_matrix;
uniform float u_ambient;
uniform vec3 u_sky;
uniform vec3 u_ground;
uniform vec3 u_light_dir;
uniform float u_texel;
uniform vec3 u_light_color;
// The instance's colour in the shade and in full sun, and its opacity: the pixels only add the
// sun's share where the shadow map lets it through.
out vec3 v_shade;
out vec3 v_sun;
flat out float v_alpha;
#if SHADOWS
out vec4 v_shadow;
#endif
#if TEXTURED
out vec2 v_uv;
#endif
void main() {
    vec3 n = normalize(mat3(i_normal0, i_normal1, i_normal2) * a_normal);
    // How squarely the surface faces the sun: exact on flat faces, and interpolated across round
    // ones as the lit side's colour is.
    float facing = dot(n, -u_light_dir);
    float lit = smoothstep(0.0, 0.12, facing) * (0.85 + 0.15 * facing);
    // The hemisphere is linear in the normal's height: as exact per vertex as per pixel.
    v_shade = i_color.rgb * u_ambient * mix(u_ground, u_sky, n.y * 0.5 + 0.5);
    v_sun = i_color.rgb * (1.0 - u_ambient) * lit * u_light_color;
    v_alpha = i_color.a;
    mat4 model = mat4(i_model0, i_model1, i_model2, i_model3);
    vec4 world = model * vec4(a_position, 1.0);
#if TEXTURED
    // A flat face has one normal, so the axis it faces most is chosen once per vertex.
    vec3 a = abs(n);
    vec2 uv = a.y >= a.x && a.y >= a.z ? world.xz : (a.x >= a.z ? world.zy : world.xy);
    v_uv = uv / i_tile;
#endif
#if SHADOWS
    // The slack that keeps a surface from shading itself, larger where the sun grazes it.
    v_shadow = u_shadow_matrix * world;
    v_shadow.z -= u_texel * (1.0 + 2.0 * (1.0 - abs(facing)));
#endif
    gl_Position = u_view_projection * world;
}
)";
const char* lit_fragment = R"(
in vec3 v_shade;
in vec3 v_sun;
flat in float v_alpha;
#if TEXTURED
in vec2 v_uv;
uniform sampler2D u_texture;
#endif
out vec4 frag_color;
void main() {
    vec3 light = v_shade + v_sun * sunlight();
#if TEXTURED
    vec4 base = texture(u_texture, v_uv);
    frag_color = vec4(base.rgb * light, base.a * v_alpha);
#else
    frag_color = vec4(light, v_alpha);
#endif
}
)";
// The sun's depth pass: the same instances, depth only.
const char* depth_vertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 2) in vec4 i_model0;
layout(location = 3) in vec4 i_model1;
layout(location = 4) in vec4 i_model2;
layout(location = 5) in vec4 i_model3;
uniform mat4 u_view_projection;
void main() {
    gl_Position = u_view_projection * mat4(i_model0, i_model1, i_model2, i_model3) *
                  vec4(a_position, 1.0);
}
)";
const char* depth_fragment = R"(
void main() {}
)";
// The background as a sky: a grid over the screen, each vertex's colour from the height of the
// direction it looks in. The gradient is smooth, so its colours are taken per vertex (a power
// per pixel cost as much as shading the school's walls) and the pixels only blend between them;
// the rows are narrow, for the quick change just above the horizon.
const char* sky_vertex = R"(
uniform mat4 u_inverse_view_projection;
uniform vec3 u_eye;
uniform vec3 u_horizon;
uniform vec3 u_zenith;
out vec3 v_color;
const int columns = SKY_COLUMNS;
const int rows = SKY_ROWS;
void main() {
    int cell = gl_VertexID / 6;
    int corner = gl_VertexID - cell * 6;
    // Two triangles a cell: corners (0,0) (1,0) (1,1) and (0,0) (1,1) (0,1).
    int dx = corner == 1 || corner == 2 || corner == 4 ? 1 : 0;
    int dy = corner == 2 || corner == 4 || corner == 5 ? 1 : 0;
    vec2 p = vec2(float(cell - (cell / columns) * columns + dx) / float(columns),
                  float(cell / columns + dy) / float(rows)) * 2.0 - 1.0;
    vec4 far = u_inverse_view_projection * vec4(p, 1.0, 1.0);
    float up = normalize(far.xyz / far.w - u_eye).y;
    v_color = up >= 0.0 ? mix(u_horizon, u_zenith, pow(clamp(up, 0.0, 1.0), 0.7))
                        : u_horizon * (1.0 + 0.3 * up);
    gl_Position = vec4(p, 1.0, 1.0);
}
)";
const char* sky_fragment = R"(
in vec3 v_color;
out vec4 frag_color;
void main() {
    frag_color = vec4(v_color, 1.0);
}
)";
constexpr int sky_columns = 8, sky_rows = 48;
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
    // Matches a part anywhere in the name, with case counting. The ring is tested first, so a name
    // with both "ring" and "dot" gets the ring.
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
    : gl_(gl, stats_), dialect_(dialect), shadow_map_(gl), still_shadow_(gl), skinned_(gl_) {}

// Deletes GL objects if init() made any, so the context must still be current.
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
    gl_.GenBuffers(1, &shadow_vbo_);
    gl_.GenVertexArrays(1, &sky_vao_);
    gl_.GenTextures(1, &white_texture_);
    gl_.BindTexture(GL_TEXTURE_2D, white_texture_);
    const std::uint8_t white[4] = {255, 255, 255, 255};
    gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Without a depth framebuffer the picture goes on without shadows.
    std::string shadow_error;
    shadow_map_.init(shadow_resolution, shadow_error);
    // Without the second one every frame draws all casters.
    if (shadow_map_.ready()) {
        still_shadow_.init(shadow_resolution, shadow_error);
    }
    still_valid_ = false;
    box_ = upload(unit_box());
    sphere_ = upload(unit_sphere());
    cylinder_ = upload(unit_cylinder());
    coarse_sphere_ = upload(unit_sphere(6, 10));
    coarse_cylinder_ = upload(unit_cylinder(10));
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
    if (!lit_[3].program && !sprite_) {
        return;
    }
    for (Mesh* m : {&box_, &sphere_, &cylinder_, &plane_, &coarse_sphere_, &coarse_cylinder_}) {
        gl_.DeleteVertexArrays(1, &m->vao);
        gl_.DeleteBuffers(1, &m->vbo);
        gl_.DeleteBuffers(1, &m->ibo);
        *m = {};
    }
    gl_.DeleteVertexArrays(1, &sprite_vao_);
    gl_.DeleteBuffers(1, &sprite_vbo_);
    gl_.DeleteBuffers(1, &instance_vbo_);
    gl_.DeleteBuffers(1, &shadow_vbo_);
    instance_vbo_ = shadow_vbo_ = 0;
    gl_.DeleteTextures(1, &atlas_texture_);
    gl_.DeleteTextures(1, &white_texture_);
    for (auto& [name, texture] : textures_) {
        if (texture) {
            gl_.DeleteTextures(1, &texture);
        }
    }
    textures_.clear();
    surface_texture_bytes_ = mesh_bytes_ = 0;
    instance_bytes_ = shadow_instance_bytes_ = sprite_bytes_ = 0;
    atlas_texture_size_ = 0;
    gl_.DeleteVertexArrays(1, &sky_vao_);
    shadow_map_.release();
    still_shadow_.release();
    still_valid_ = false;
    for (LitProgram& p : lit_) {
        gl_.DeleteProgram(p.program);
        p = {};
    }
    gl_.DeleteProgram(sprite_);
    gl_.DeleteProgram(depth_);
    gl_.DeleteProgram(sky_);
    sprite_ = depth_ = sky_ = sprite_vao_ = sprite_vbo_ = atlas_texture_ = 0;
    white_texture_ = sky_vao_ = 0;
    ready_ = false;
}

GLuint GlesRenderer::compile(const char* vertex, const char* fragment, std::string& error,
                             const char* defines, const char* fragment_prelude) {
    return compile_program(gl_.api(), version_line(dialect_), vertex, fragment, error, defines,
                           fragment_prelude);
}

const GlesRenderer::LitProgram* GlesRenderer::lit_program(int variant, std::string& error) {
    LitProgram& p = lit_[variant];
    if (p.program) {
        return &p;
    }
    if (p.failed) {
        return nullptr;
    }
    const char* variants[4] = {
        "#define SHADOWS 0\n#define TEXTURED 0\n", "#define SHADOWS 0\n#define TEXTURED 1\n",
        "#define SHADOWS 1\n#define TEXTURED 0\n", "#define SHADOWS 1\n#define TEXTURED 1\n"};
    p.program = compile(lit_vertex, lit_fragment, error, variants[variant], sunlight_glsl);
    if (!p.program) {
        p.failed = true;
        return nullptr;
    }
    p.view_projection = gl_.GetUniformLocation(p.program, "u_view_projection");
    p.shadow_matrix = gl_.GetUniformLocation(p.program, "u_shadow_matrix");
    p.light_dir = gl_.GetUniformLocation(p.program, "u_light_dir");
    p.light_color = gl_.GetUniformLocation(p.program, "u_light_color");
    p.ambient = gl_.GetUniformLocation(p.program, "u_ambient");
    p.sky = gl_.GetUniformLocation(p.program, "u_sky");
    p.ground = gl_.GetUniformLocation(p.program, "u_ground");
    p.texel = gl_.GetUniformLocation(p.program, "u_texel");
    p.shadow_map = gl_.GetUniformLocation(p.program, "u_shadow_map");
    p.texture = gl_.GetUniformLocation(p.program, "u_texture");
    return &p;
}

bool GlesRenderer::build_programs(std::string& error) {
    // The shapes' variants are compiled when a frame first needs one (a scene without shadows
    // never needs the shadowed pair, the school never the plain one): each holds its compiled
    // code in the driver. The fullest one is compiled now, so a shader the GL refuses shows here.
    if (!lit_program(3, error)) {
        return false;
    }
    sprite_ = compile(sprite_vertex, sprite_fragment, error);
    depth_ = sprite_ ? compile(depth_vertex, depth_fragment, error) : 0;
    const std::string sky_grid = "#define SKY_COLUMNS " + std::to_string(sky_columns) +
                                 "\n#define SKY_ROWS " + std::to_string(sky_rows) + "\n";
    sky_ = depth_ ? compile(sky_vertex, sky_fragment, error, sky_grid.c_str()) : 0;
    if (!sprite_ || !depth_ || !sky_) {
        return false;
    }
    depth_view_projection_ = gl_.GetUniformLocation(depth_, "u_view_projection");
    sky_inverse_ = gl_.GetUniformLocation(sky_, "u_inverse_view_projection");
    sky_eye_ = gl_.GetUniformLocation(sky_, "u_eye");
    sky_horizon_ = gl_.GetUniformLocation(sky_, "u_horizon");
    sky_zenith_ = gl_.GetUniformLocation(sky_, "u_zenith");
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
    // Locations 2 to 10 come from the instance buffer, pointed at per batch.
    gl_.BindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
    for (GLuint location = 2; location <= 10; ++location) {
        gl_.EnableVertexAttribArray(location);
        gl_.VertexAttribDivisor(location, 1);
    }
    gl_.BindVertexArray(0);
    m.count = static_cast<GLsizei>(data.indices.size());
    mesh_bytes_ +=
        data.vertices.size() * sizeof(MeshVertex) + data.indices.size() * sizeof(std::uint16_t);
    return m;
}

void GlesRenderer::draw(const Frame& frame) {
    text_heights_.clear();
    stats_ = {};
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
        gl_.Disable(GL_BLEND);
        prepare_shapes(frame);
        const bool shadows = frame.light.shadows && shadow_map_.ready();
        if (shadows) {
            draw_shadow_map(frame);
        }
        // The solid shapes and the sky, which hold most of the picture's pixels, are handed to
        // the rasteriser before the models: a software one shades them on its threads while the
        // calling thread runs the models' vertices. The sky after the solid shapes, so it is
        // shaded only where none of them is.
        draw_shapes(frame, shadows, true);
        draw_sky(frame);
        gl_.Flush();
        const SkinnedMeshes::Shadow shadow{shadow_lookup(shadow_matrix_), shadow_map_.texture(),
                                           1.0f / static_cast<float>(shadow_resolution)};
        skinned_.draw(frame, shadows ? &shadow : nullptr, &occluders_);
        // The see-through shapes blend over the models.
        draw_shapes(frame, shadows, false);
        gl_.Disable(GL_CULL_FACE);
        gl_.Enable(GL_BLEND);
        gl_.DepthMask(GL_FALSE);
        draw_texts(frame);
        draw_trails(frame);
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
            // The plane is flat, so its y size has no effect on it; the factor 1 keeps the matrix
            // invertible for the normals.
            add(plane_, 3, glm::scale(s.model, Vec3(size.x, 1, size.z)));
            break;
        case MeshShape::capsule: {
            const float diameter = size.x;
            // size.y is the whole height with both round ends. Diameter 1 and height 3 leave a
            // side of 2 with ball centres at -1 and 1, so the capsule reaches from -1.5 to 1.5. A
            // height no larger than the diameter gives a single ball.
            const float side = std::max(size.y - diameter, 0.0f);
            const glm::mat4 ball = glm::scale(glm::mat4(1.0f), Vec3(diameter));
            if (side > 0) {
                add(cylinder_, 2, glm::scale(s.model, Vec3(diameter, side, diameter)));
                // The ball scale is applied first and the shift second, so the shift is in the
                // shape's own units and is not multiplied by the diameter.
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
// A ball around the shape's centre that holds all of it, in world metres: half the diagonal of
// its box, a capsule's and a plane's taken at their widest.
float bounding_radius(const FrameShape& s) {
    Vec3 size = s.size;
    if (s.shape == MeshShape::capsule) {
        const float d = std::max(size.x, size.z);
        size = Vec3(d, std::max(size.y, d), d);
    }
    const Vec3 extent = Vec3(glm::length(Vec3(s.model[0])), glm::length(Vec3(s.model[1])),
                             glm::length(Vec3(s.model[2]))) *
                        size;
    return 0.5f * glm::length(extent);
}

template <class Instance>
void fill_instance(Instance& in, const glm::mat4& m, const FrameShape& s) {
    std::memcpy(in.model, glm::value_ptr(m), 16 * sizeof(float));
    const glm::mat3 n = glm::inverseTranspose(glm::mat3(m));
    std::memcpy(in.normal, glm::value_ptr(n), 9 * sizeof(float));
    in.color[0] = s.color.r;
    in.color[1] = s.color.g;
    in.color[2] = s.color.b;
    in.color[3] = s.color.a;
    in.tile = s.tile;
}
}  // namespace

void GlesRenderer::prepare_shapes(const Frame& frame) {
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
    // Solid shapes near to far, so hidden surfaces fail the depth test before they are shaded;
    // see-through ones far to near, so nearer glass is blended over what lies behind it. Each
    // distance is taken once, not at every comparison.
    auto by_distance = [&](std::vector<const FrameShape*>& list, bool near_first) {
        sorted_.clear();
        for (const FrameShape* s : list) {
            const float d = glm::distance(Vec3(s->model[3]), eye);
            sorted_.push_back({near_first ? d : -d, s});
        }
        std::sort(sorted_.begin(), sorted_.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t i = 0; i < list.size(); ++i) {
            list[i] = sorted_[i].second;
        }
    };
    by_distance(opaque_, true);
    by_distance(see_through_, false);

    // The view's six planes (inward, normalised), for leaving out what lies wholly outside it:
    // a software rasteriser's calling thread shades every vertex it is given. The shadow pass
    // takes its casters from opaque_, in view or not.
    const std::array<Vec4, 6> planes = frame.camera.view_planes();
    auto seen = [&](const FrameShape& s) {
        const float radius = bounding_radius(s);
        const Vec3 c(s.model[3]);
        for (const Vec4& p : planes) {
            if (glm::dot(Vec3(p), c) + p.w < -radius) {
                return false;
            }
        }
        return true;
    };

    // The solid boxes in view hide what lies wholly behind one of their faces (the rooms off a
    // corridor), shapes and models alike.
    if (occlusion_culling_) {
        occluders_.build(frame.camera, opaque_, seen);
    } else {
        occluders_.clear();
    }
    auto drawn = [&](const FrameShape& s) {
        return seen(s) && !occluders_.hides(Vec3(s.model[3]), bounding_radius(s));
    };

    instances_.clear();
    batches_.clear();
    for (Group& g : groups_) {
        g.instances.clear();
    }
    for (const FrameShape* s : opaque_) {
        if (!drawn(*s)) {
            continue;
        }
        const GLuint texture = texture_for(s->texture);
        expand(*s, [&](const Mesh&, int slot, const glm::mat4& m) {
            auto group = std::find_if(groups_.begin(), groups_.end(), [&](const Group& g) {
                return g.slot == slot && g.texture == texture;
            });
            if (group == groups_.end()) {
                group = groups_.insert(groups_.end(), Group{slot, texture, {}});
            }
            fill_instance(group->instances.emplace_back(), m, *s);
        });
    }
    const Mesh* meshes[4] = {&box_, &sphere_, &cylinder_, &plane_};
    for (const Group& g : groups_) {
        if (!g.instances.empty()) {
            batches_.push_back({meshes[g.slot], g.texture, static_cast<GLsizei>(instances_.size()),
                                static_cast<GLsizei>(g.instances.size())});
            instances_.insert(instances_.end(), g.instances.begin(), g.instances.end());
        }
    }
    const std::size_t solid_batches = batches_.size();
    for (const FrameShape* s : see_through_) {
        if (!drawn(*s)) {
            continue;
        }
        const GLuint texture = texture_for(s->texture);
        expand(*s, [&](const Mesh& mesh, int, const glm::mat4& m) {
            fill_instance(instances_.emplace_back(), m, *s);
            batches_.push_back({&mesh, texture, static_cast<GLsizei>(instances_.size() - 1), 1});
        });
    }
    solid_batches_ = solid_batches;
}

void GlesRenderer::draw_shapes(const Frame& frame, bool shadows, bool solid) {
    const std::size_t solid_batches = solid_batches_;
    if (instances_.empty() || (!solid && solid_batches == batches_.size())) {
        return;
    }
    if (solid) {
        gl_.BindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
        instance_bytes_ = std::max(instance_bytes_, instances_.size() * sizeof(Instance));
        gl_.BufferData(GL_ARRAY_BUFFER,
                       static_cast<GLsizeiptr>(instances_.size() * sizeof(Instance)),
                       instances_.data(), GL_STREAM_DRAW);
    }

    const glm::mat4 view_projection = frame.camera.projection * frame.camera.view;
    const glm::mat4 lookup = shadow_lookup(shadow_matrix_);
    lit_variant_ = shadows ? 2 : 0;
    bool needed[2] = {false, false};
    for (const Batch& b : batches_) {
        needed[b.texture != white_texture_ ? 1 : 0] = true;
    }
    for (int textured = 0; textured < 2; ++textured) {
        std::string error;
        const LitProgram* lit =
            needed[textured] ? lit_program(lit_variant_ + textured, error) : nullptr;
        if (!lit) {
            continue;  // not drawn this frame, or refused by the GL (its batches are skipped)
        }
        const LitProgram& p = *lit;
        gl_.UseProgram(p.program);
        gl_.UniformMatrix4fv(p.view_projection, 1, GL_FALSE, glm::value_ptr(view_projection));
        gl_.UniformMatrix4fv(p.shadow_matrix, 1, GL_FALSE, glm::value_ptr(lookup));
        gl_.Uniform3f(p.light_dir, frame.light.direction.x, frame.light.direction.y,
                      frame.light.direction.z);
        gl_.Uniform3f(p.light_color, frame.light.color.r, frame.light.color.g, frame.light.color.b);
        gl_.Uniform1f(p.ambient, frame.light.ambient);
        gl_.Uniform3f(p.sky, frame.light.sky.r, frame.light.sky.g, frame.light.sky.b);
        gl_.Uniform3f(p.ground, frame.light.ground.r, frame.light.ground.g, frame.light.ground.b);
        gl_.Uniform1f(p.texel, 1.0f / static_cast<float>(shadow_resolution));
        gl_.Uniform1i(p.shadow_map, 1);
        gl_.Uniform1i(p.texture, 0);
    }
    current_program_ = 0;
    gl_.ActiveTexture(GL_TEXTURE1);
    gl_.BindTexture(GL_TEXTURE_2D, shadow_map_.texture());
    gl_.ActiveTexture(GL_TEXTURE0);
    if (solid) {
        gl_.Disable(GL_BLEND);
        draw_batches(0, solid_batches);
    } else {
        gl_.Enable(GL_BLEND);
        gl_.DepthMask(GL_FALSE);
        draw_batches(solid_batches, batches_.size());
        gl_.DepthMask(GL_TRUE);
        gl_.Disable(GL_BLEND);
    }
    gl_.BindVertexArray(0);
    gl_.ActiveTexture(GL_TEXTURE1);
    gl_.BindTexture(GL_TEXTURE_2D, 0);
    gl_.ActiveTexture(GL_TEXTURE0);
}

void GlesRenderer::draw_shadow_map(const Frame& frame) {
    shadow_matrix_ = fit_shadow(frame.camera, frame.light.direction, frame.light.shadow_distance,
                                shadow_resolution);
    // Only the casters inside the map's box are drawn: a software rasteriser pays for every
    // triangle it is given, most of the school lies outside, and the box is a small part of it.
    gl_.set_shadow_pass(true);
    const glm::mat4& m = shadow_matrix_;
    const Vec3 per_metre(glm::length(Vec3(m[0][0], m[1][0], m[2][0])),
                         glm::length(Vec3(m[0][1], m[1][1], m[2][1])),
                         glm::length(Vec3(m[0][2], m[1][2], m[2][2])));
    for (auto& list : casters_) {
        list.clear();
    }
    for (const FrameShape* s : opaque_) {
        if (!s->casts_shadow) {
            continue;
        }
        const float radius = bounding_radius(*s);
        const Vec4 c = m * s->model[3];
        if (std::abs(c.x) > 1 + radius * per_metre.x || std::abs(c.y) > 1 + radius * per_metre.y ||
            c.z > 1 + radius * per_metre.z) {
            continue;
        }
        expand(*s, [&](const Mesh&, int slot, const glm::mat4& model) {
            fill_instance(casters_[slot].emplace_back(), model, *s);
        });
    }
    shadow_instances_.clear();
    shadow_batches_.clear();
    // Round shapes cast through coarser meshes: a shadow's outline needs fewer triangles.
    const Mesh* meshes[4] = {&box_, &coarse_sphere_, &coarse_cylinder_, &plane_};
    for (int slot = 0; slot < 4; ++slot) {
        if (!casters_[slot].empty()) {
            shadow_batches_.push_back({meshes[slot], 0,
                                       static_cast<GLsizei>(shadow_instances_.size()),
                                       static_cast<GLsizei>(casters_[slot].size())});
            shadow_instances_.insert(shadow_instances_.end(), casters_[slot].begin(),
                                     casters_[slot].end());
        }
    }

    // The shapes' part of the map is kept while neither the map's square nor any caster in it
    // moved (the casters' instances hashed without regard to their order, which follows the eye):
    // then it is only copied back under the characters, which move every frame.
    std::size_t key = 0;
    for (const Instance& in : shadow_instances_) {
        const std::size_t h = std::hash<std::string_view>{}(
            std::string_view(reinterpret_cast<const char*>(&in), sizeof(Instance)));
        key += h * 0x9E3779B97F4A7C15ull + (h >> 29);
    }
    const bool keep = still_shadow_.ready();
    const bool redraw =
        !keep || !still_valid_ || key != still_key_ || shadow_matrix_ != still_matrix_;
    auto begin_pass = [&](ShadowMap& target, bool clear) {
        target.begin(clear);
        // The light's view does not mirror the world as the camera's does: outward faces wind
        // counter-clockwise there. The slope-scaled offset keeps lit faces from shading
        // themselves.
        gl_.Enable(GL_CULL_FACE);
        gl_.FrontFace(GL_CCW);
        gl_.Disable(GL_BLEND);
        gl_.Enable(GL_POLYGON_OFFSET_FILL);
        gl_.PolygonOffset(2.0f, 4.0f);
    };
    if (redraw) {
        begin_pass(keep ? still_shadow_ : shadow_map_, true);
        if (!shadow_instances_.empty()) {
            gl_.BindBuffer(GL_ARRAY_BUFFER, shadow_vbo_);
            shadow_instance_bytes_ =
                std::max(shadow_instance_bytes_, shadow_instances_.size() * sizeof(Instance));
            gl_.BufferData(GL_ARRAY_BUFFER,
                           static_cast<GLsizeiptr>(shadow_instances_.size() * sizeof(Instance)),
                           shadow_instances_.data(), GL_STREAM_DRAW);
            gl_.UseProgram(depth_);
            gl_.UniformMatrix4fv(depth_view_projection_, 1, GL_FALSE,
                                 glm::value_ptr(shadow_matrix_));
            draw_batches(0, shadow_batches_.size(), true);
        }
        still_valid_ = keep;
        still_key_ = key;
        still_matrix_ = shadow_matrix_;
    }
    if (keep) {
        shadow_map_.copy_from(still_shadow_);
        begin_pass(shadow_map_, false);
    }
    // A character whose shadow could only fall where the walls hide is left out. The margin: the
    // lookup's filter and the slack its normal moves it by, a few texels of the map.
    const float texel = 2.0f / (per_metre.x * static_cast<float>(shadow_resolution));
    skinned_.draw_depth(frame, shadow_matrix_, occlusion_culling_ ? &occluders_ : nullptr,
                        1.5f * texel);
    gl_.Disable(GL_POLYGON_OFFSET_FILL);
    gl_.FrontFace(GL_CW);
    shadow_map_.end();
    gl_.set_shadow_pass(false);
    gl_.Viewport(0, 0, frame.width, frame.height);
}

void GlesRenderer::draw_sky(const Frame& frame) {
    if (!frame.sky_gradient) {
        return;
    }
    const glm::mat4 inverse = glm::inverse(frame.camera.projection * frame.camera.view);
    gl_.UseProgram(sky_);
    gl_.UniformMatrix4fv(sky_inverse_, 1, GL_FALSE, glm::value_ptr(inverse));
    const Vec3 eye = frame.camera.position;
    gl_.Uniform3f(sky_eye_, eye.x, eye.y, eye.z);
    gl_.Uniform3f(sky_horizon_, frame.clear_color.r, frame.clear_color.g, frame.clear_color.b);
    gl_.Uniform3f(sky_zenith_, frame.sky.r, frame.sky.g, frame.sky.b);
    gl_.Disable(GL_CULL_FACE);
    gl_.Disable(GL_BLEND);
    gl_.DepthMask(GL_FALSE);
    gl_.BindVertexArray(sky_vao_);
    gl_.DrawArrays(GL_TRIANGLES, 0, 6 * sky_columns * sky_rows);
    gl_.BindVertexArray(0);
    gl_.DepthMask(GL_TRUE);
    gl_.Enable(GL_CULL_FACE);
}

GLuint GlesRenderer::texture_for(std::string_view name) {
    if (name.empty()) {
        return white_texture_;
    }
    for (const auto& [known, texture] : textures_) {
        if (known == name) {
            return texture ? texture : white_texture_;
        }
    }
    const std::size_t before = rgba8_texture_bytes_uploaded();
    const GLuint texture = texture_loader_ ? texture_loader_(name) : 0;
    surface_texture_bytes_ += rgba8_texture_bytes_uploaded() - before;
    textures_.emplace_back(std::string(name), texture);
    return texture ? texture : white_texture_;
}

void GlesRenderer::draw_batches(std::size_t begin, std::size_t end, bool depth_only) {
    const auto stride = static_cast<GLsizei>(sizeof(Instance));
    const std::vector<Batch>& batches = depth_only ? shadow_batches_ : batches_;
    for (std::size_t i = begin; i < end; ++i) {
        const Batch& b = batches[i];
        // Planes are markings on other surfaces: pulled towards the eye they always win there.
        const bool decal = !depth_only && b.mesh == &plane_;
        if (decal) {
            gl_.Enable(GL_POLYGON_OFFSET_FILL);
            gl_.PolygonOffset(-1.0f, -4.0f);
        }
        if (!depth_only) {
            const GLuint program =
                lit_[lit_variant_ + (b.texture != white_texture_ ? 1 : 0)].program;
            if (!program) {
                if (decal) {
                    gl_.Disable(GL_POLYGON_OFFSET_FILL);
                }
                continue;
            }
            if (program != current_program_) {
                gl_.UseProgram(program);
                current_program_ = program;
            }
            gl_.BindTexture(GL_TEXTURE_2D, b.texture);
        }
        gl_.BindVertexArray(b.mesh->vao);
        gl_.BindBuffer(GL_ARRAY_BUFFER, depth_only ? shadow_vbo_ : instance_vbo_);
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
        gl_.VertexAttribPointer(10, 1, GL_FLOAT, GL_FALSE, stride,
                                reinterpret_cast<const void*>(base + 29 * sizeof(float)));
        gl_.DrawElementsInstanced(GL_TRIANGLES, b.mesh->count, GL_UNSIGNED_SHORT, nullptr, b.count);
        if (decal) {
            gl_.Disable(GL_POLYGON_OFFSET_FILL);
        }
    }
}

void GlesRenderer::draw_particles(const Frame& frame) {
    if (frame.particles.empty()) {
        return;
    }
    const glm::mat4& v = frame.camera.view;
    // The rows of the view's rotation are the camera's right and up axes in world space; glm
    // indexes column first, so a row is read across the columns. Quads built on them always face
    // the camera.
    const Vec3 right(v[0][0], v[1][0], v[2][0]);
    const Vec3 up(v[0][1], v[1][1], v[2][1]);
    sprites_.clear();
    // This point is the corner shared by the four full pixels, so linear filtering reads exactly
    // full coverage.
    const Vec2 white(GlyphAtlas::white_pixel / static_cast<float>(atlas_.size()));
    for (const FrameParticle& p : frame.particles) {
        // size is the full edge length: a particle of size 2 reaches 1 to each side of its
        // position.
        const Vec3 r = right * (p.size * 0.5f), u = up * (p.size * 0.5f);
        const Vec3 corners[4] = {p.position - r - u, p.position + r - u, p.position + r + u,
                                 p.position - r + u};
        for (int i : {0, 1, 2, 0, 2, 3}) {
            const Vec3 c = corners[i];
            sprites_.push_back(
                {c.x, c.y, c.z, white.x, white.y, p.color.r, p.color.g, p.color.b, p.color.a});
        }
    }
    // Flushed with the atlas as it is now, so the HUD may still grow or empty it later in the same
    // frame.
    upload_atlas();
    flush_sprites(frame.camera.projection * frame.camera.view);
}

void GlesRenderer::draw_texts(const Frame& frame) {
    if (frame.texts.empty()) {
        return;
    }
    // Letters are laid out as on the screen, at a size the atlas keeps sharp a few metres away,
    // then carried into each sign's plane.
    constexpr float letter_pixels = 64.0f;
    // A fresh start of the atlas midway makes the texture coordinates taken before it wrong: lay
    // everything out again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::uint32_t generation = atlas_.generation();
        const int atlas_size = atlas_.size();
        sprites_.clear();
        for (const FrameText& t : frame.texts) {
            const float per_metre = letter_pixels / t.letter_height;
            const UiRect rect{{0, 0}, {t.size.x * per_metre, t.size.y * per_metre}};
            layout_text(atlas_, t.text, rect, letter_pixels, glyphs_);
            const float inv = 1.0f / static_cast<float>(atlas_.size());
            const Color c = t.color;
            // Pixels to the sign's plane; x runs along -x, so the text reads from the +z side.
            auto at = [&](float x, float y) {
                const Vec4 p = t.model * Vec4(t.size.x * 0.5f - x / per_metre,
                                              y / per_metre - t.size.y * 0.5f, 0.0f, 1.0f);
                return Vec3(p);
            };
            for (const PlacedGlyph& g : glyphs_) {
                if (g.missing) {
                    continue;
                }
                const Vec2 uv0 = Vec2(g.atlas_x, g.atlas_y) * inv;
                const Vec2 uv1 = Vec2(g.atlas_x + g.width, g.atlas_y + g.height) * inv;
                const Vec3 a = at(g.min.x, g.min.y), b = at(g.max.x, g.min.y),
                           d = at(g.max.x, g.max.y), e = at(g.min.x, g.max.y);
                const SpriteVertex va{a.x, a.y, a.z, uv0.x, uv1.y, c.r, c.g, c.b, c.a};
                const SpriteVertex vb{b.x, b.y, b.z, uv1.x, uv1.y, c.r, c.g, c.b, c.a};
                const SpriteVertex vd{d.x, d.y, d.z, uv1.x, uv0.y, c.r, c.g, c.b, c.a};
                const SpriteVertex ve{e.x, e.y, e.z, uv0.x, uv0.y, c.r, c.g, c.b, c.a};
                sprites_.insert(sprites_.end(), {va, vb, vd, va, vd, ve});
            }
        }
        if (atlas_.generation() == generation && atlas_.size() == atlas_size) {
            break;
        }
    }
    upload_atlas();
    flush_sprites(frame.camera.projection * frame.camera.view);
}

void GlesRenderer::draw_trails(const Frame& frame) {
    if (frame.trails.empty()) {
        return;
    }
    sprites_.clear();
    const Vec2 white(GlyphAtlas::white_pixel / static_cast<float>(atlas_.size()));
    for (const FrameTrail& t : frame.trails) {
        if (t.count < 2 || t.first + 2 * t.count > frame.trail_points.size()) {
            continue;
        }
        const Vec3* p = &frame.trail_points[t.first];
        auto vertex = [&](Vec3 at, float alpha) {
            return SpriteVertex{at.x,      at.y,      at.z,      white.x,          white.y,
                                t.color.r, t.color.g, t.color.b, t.color.a * alpha};
        };
        const float last = static_cast<float>(t.count - 1);
        for (std::size_t i = 0; i + 1 < t.count; ++i) {
            // The newest edge in full colour, fading to nothing at the oldest.
            const float a0 = 1.0f - static_cast<float>(i) / last;
            const float a1 = 1.0f - static_cast<float>(i + 1) / last;
            const SpriteVertex b0 = vertex(p[2 * i], a0), t0 = vertex(p[2 * i + 1], a0);
            const SpriteVertex b1 = vertex(p[2 * i + 2], a1), t1 = vertex(p[2 * i + 3], a1);
            sprites_.insert(sprites_.end(), {b0, t0, t1, b0, t1, b1});
        }
    }
    upload_atlas();
    flush_sprites(frame.camera.projection * frame.camera.view);
}

void GlesRenderer::quad_uv(Vec2 min, Vec2 max, Vec2 uv_min, Vec2 uv_max, Color c) {
    // Screen y goes up while the atlas' rows go down, so the lower edge takes the larger v;
    // otherwise glyphs would stand on their heads.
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

// The side strips run between the top and bottom ones, so no corner is blended twice when the
// colour is see-through. A box 20 high with t = 2 has sides 16 high.
void GlesRenderer::outline(Vec2 min, Vec2 max, float t, Color c) {
    quad(min, {max.x, min.y + t}, c);
    quad({min.x, max.y - t}, max, c);
    quad({min.x, min.y + t}, {min.x + t, max.y - t}, c);
    quad({max.x - t, min.y + t}, {max.x, max.y - t}, c);
}

float GlesRenderer::text(const HudItem& item) {
    const float height = layout_text(atlas_, item.text, item.rect, item.font_pixels, glyphs_,
                                     item.scroll, item.clip);
    // Read after layout_text(), which may have grown the atlas by adding glyphs; the size from
    // before would scale the coordinates wrongly.
    const float inv = 1.0f / static_cast<float>(atlas_.size());
    // The box of a missing glyph gets thicker with the font: 2 pixels at size 32, and at least 1
    // for small text.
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
        // Growing matters too: a glyph at pixel 128 has coordinate 0.25 in an image of 512 but
        // 0.125 in one of 1024.
        const int atlas_size = atlas_.size();
        sprites_.clear();
        // Heights match frame.hud by index, and -1 stays for every item that is not a label. Both
        // lists are reset on each attempt, so a rebuild leaves nothing twice.
        text_heights_.assign(frame.hud.size(), -1.0f);
        for (std::size_t i = 0; i < frame.hud.size(); ++i) {
            const HudItem& item = frame.hud[i];
            const UiRect& r = item.rect;
            switch (item.kind) {
                case HudItem::Kind::panel: {
                    // Only buttons have a greyed look; a plain panel keeps its colour whatever its
                    // enabled flag says.
                    const Color c =
                        item.button && !item.enabled ? HudStyle::disabled(item.color) : item.color;
                    const int shape = sprite_shape(item.sprite);
                    if (shape < 0) {
                        quad(r.min, r.max, c);
                    } else {
                        const float inv = 1.0f / static_cast<float>(atlas_.size());
                        // The round shapes start at the atlas' top row, so the x from
                        // sprite_shape() is enough to find them. They are stretched to the item's
                        // rectangle.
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
                    // value is a share of the width from 0 to 1 and is not clamped here: 0.25 of a
                    // bar from 10 to 210 ends at 60.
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
                        // The handle moves only through the length it leaves free. On a track of
                        // 200 with handle size 0.25 it is 50 long and starts at 0 for value 0 and
                        // at 150 for value 1, ending flush. As y goes up, value 0 is the bottom.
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
    // Maps pixels straight to the screen with the origin at the bottom left; sprites at z 0 lie
    // inside the depth range.
    flush_sprites(glm::ortho(0.0f, static_cast<float>(frame.width), 0.0f,
                             static_cast<float>(frame.height), -1.0f, 1.0f));
}

void GlesRenderer::upload_atlas() {
    // Both tests are needed: a freshly created texture has no storage although the atlas may be
    // unchanged.
    if (!atlas_.dirty() && atlas_texture_size_ == atlas_.size()) {
        return;
    }
    gl_.ActiveTexture(GL_TEXTURE0);
    gl_.BindTexture(GL_TEXTURE_2D, atlas_texture_);
    // Rows are one byte per pixel with no padding; GL's default alignment of 4 would shift them
    // for a size that is no multiple of 4.
    gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // A different size needs new storage; otherwise the pixels are replaced in place, the whole
    // image each time.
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
    sprite_bytes_ = std::max(sprite_bytes_, sprites_.size() * sizeof(SpriteVertex));
    gl_.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sprites_.size() * sizeof(SpriteVertex)),
                   sprites_.data(), GL_STREAM_DRAW);
    gl_.DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(sprites_.size()));
    gl_.BindVertexArray(0);
}

GlesRenderer::GlMemory GlesRenderer::gl_memory() const {
    GlMemory m;
    const auto atlas = static_cast<std::size_t>(atlas_texture_size_);
    m.texture_bytes = shadow_map_.bytes() + still_shadow_.bytes() + atlas * atlas +
                      (white_texture_ ? 4 : 0) + surface_texture_bytes_;
    m.buffer_bytes = mesh_bytes_ + instance_bytes_ + shadow_instance_bytes_ + sprite_bytes_;
    for (const LitProgram& p : lit_) {
        m.programs += p.program ? 1 : 0;
    }
    for (GLuint p : {sprite_, depth_, sky_}) {
        m.programs += p ? 1 : 0;
    }
    return m;
}

// Returns four bytes per pixel, starting with the bottom row as GL does: 640 x 480 gives 1228800
// bytes. A width or height of 0 or less gives an empty vector without touching GL.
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
