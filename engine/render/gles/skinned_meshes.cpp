#include "engine/render/gles/skinned_meshes.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <meshoptimizer.h>
#include <glm/gtc/type_ptr.hpp>

#include "engine/model/gltf_loader.h"
#include "engine/model/model.h"
#include "engine/render/gles/box_occluders.h"
#include "engine/render/gles/shadow_map.h"
#include "engine/render/gles/textures.h"

namespace viza::gles {

namespace {

// Joint matrices are affine: three rows of four floats each (192 vectors for 64 joints, inside
// the 256 that every GLES 3.0 vertex shader may use). Two variants by JOINTS, not a branch (a
// software rasteriser pays for both sides of one): 4 weighs four joints, 1 takes a vertex's
// first joint whole (one bound to a single joint, whose other weights are 0: the same sum, with
// a quarter of the lookups; a rigid mesh's vertices all name joint 0, where its node matrix is
// passed). What does not
// change across a triangle is worked out here rather than per pixel: the model's tint on the
// vertex colour, how squarely the vertex faces the sun (interpolated, as the shapes' is: what an
// interpolated normal would give but for its length), and the shadow lookup's slack. The
// pixels take two interpolated vectors, and a software rasteriser keeps three of each per
// triangle of a frame.
const char* skinned_vertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in uvec4 a_joints;
layout(location = 4) in vec4 a_weights;
layout(location = 5) in vec4 a_color;
uniform mat4 u_view_projection;
uniform vec4 u_joints[192];
uniform vec4 u_color;
uniform vec3 u_light_dir;
#if TEXTURED
out vec2 v_uv;
#endif
// The lit colour, and in w how squarely the surface faces the sun.
out vec4 v_color;
#if SHADOWS
uniform mat4 u_shadow_matrix;
uniform float u_texel;
out vec4 v_shadow;
#endif
void main() {
    // The weighted sum of the joints' three rows: one affine matrix, applied by dot products.
    vec4 r0, r1, r2;
#if JOINTS == 4
    ivec4 j = ivec4(a_joints) * 3;
    r0 = u_joints[j.x] * a_weights.x + u_joints[j.y] * a_weights.y +
         u_joints[j.z] * a_weights.z + u_joints[j.w] * a_weights.w;
    r1 = u_joints[j.x + 1] * a_weights.x + u_joints[j.y + 1] * a_weights.y +
         u_joints[j.z + 1] * a_weights.z + u_joints[j.w + 1] * a_weights.w;
    r2 = u_joints[j.x + 2] * a_weights.x + u_joints[j.y + 2] * a_weights.y +
         u_joints[j.z + 2] * a_weights.z + u_joints[j.w + 2] * a_weights.w;
#else
    int j = int(a_joints.x) * 3;
    r0 = u_joints[j];
    r1 = u_joints[j + 1];
    r2 = u_joints[j + 2];
#endif
    vec4 p = vec4(a_position, 1.0);
    vec3 n = normalize(vec3(dot(r0.xyz, a_normal), dot(r1.xyz, a_normal), dot(r2.xyz, a_normal)));
    float facing = dot(n, -u_light_dir);
    v_color = vec4((u_color * a_color).rgb, facing);
#if TEXTURED
    v_uv = a_uv;
#endif
    vec4 world = vec4(dot(r0, p), dot(r1, p), dot(r2, p), 1.0);
#if SHADOWS
    // The slack that keeps a surface from shading itself, larger where the sun grazes it.
    v_shadow = u_shadow_matrix * world;
    v_shadow.z -= u_texel * SHADOW_SLACK * (1.0 + 2.0 * (1.0 - abs(facing)));
#endif
    gl_Position = u_view_projection * world;
}
)";
// The shapes' light with a soft step between lit and shaded sides, the toon look of the cast.
// With SHADOWS the sun's share is taken away where the shadow map says something stands between
// (the shapes' lookup: one 2 x 2 filtered comparison), so a character in a wall's or another's
// shadow darkens like the ground there. `u_flash` draws the lit colour towards white (a hit).
// Models are drawn opaque: the colour's alpha is not kept.
// TEXTURED 0 for parts without a texture (the whole cast as it stands): no lookup of a white
// texel at every pixel.
const char* skinned_fragment = R"(
in vec4 v_color;
#if TEXTURED
in vec2 v_uv;
uniform sampler2D u_tex;
#endif
uniform vec3 u_light_color;
uniform float u_ambient;
uniform float u_flash;
out vec4 frag_color;
void main() {
#if TEXTURED
    vec4 base = vec4(v_color.rgb, 1.0) * texture(u_tex, v_uv);
#else
    vec4 base = vec4(v_color.rgb, 1.0);
#endif
    // Light wraps a little past the terminator, so a chin or a cheek turned from the sun is
    // shaded softly rather than cut off; the ramp then steps between two tones.
    float wrapped = clamp((v_color.w + 0.4) / 1.4, 0.0, 1.0);
    float ramp = (0.6 * smoothstep(0.15, 0.45, wrapped) + 0.4 * wrapped) * sunlight();
    vec3 light = vec3(u_ambient) + (1.0 - u_ambient) * ramp * u_light_color;
    frag_color = vec4(mix(base.rgb * light, vec3(1.0), u_flash), base.a);
}
)";

const char* depth_fragment = R"(
out vec4 frag_color;
void main() {
    frag_color = vec4(1.0);
}
)";

constexpr const char* precision_line = "precision highp float;\nprecision highp int;\n";

}  // namespace

GLuint compile_program(const GlApi& gl, const char* version_line, const char* vertex,
                       const char* fragment, std::string& error, const char* defines,
                       const char* fragment_prelude) {
    auto shader = [&](GLenum kind, const char* body) -> GLuint {
        const GLuint s = gl.CreateShader(kind);
        const char* parts[] = {version_line, precision_line, defines,
                               kind == GL_FRAGMENT_SHADER ? fragment_prelude : "", body};
        gl.ShaderSource(s, 5, parts, nullptr);
        gl.CompileShader(s);
        GLint ok = 0;
        gl.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[1024] = {};
            gl.GetShaderInfoLog(s, sizeof log, nullptr, log);
            error = std::string("shader does not compile: ") + log;
            gl.DeleteShader(s);
            return 0;
        }
        return s;
    };
    const GLuint vs = shader(GL_VERTEX_SHADER, vertex);
    if (!vs) {
        return 0;
    }
    const GLuint fs = shader(GL_FRAGMENT_SHADER, fragment);
    if (!fs) {
        gl.DeleteShader(vs);
        return 0;
    }
    const GLuint program = gl.CreateProgram();
    gl.AttachShader(program, vs);
    gl.AttachShader(program, fs);
    gl.LinkProgram(program);
    gl.DeleteShader(vs);
    gl.DeleteShader(fs);
    GLint ok = 0;
    gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        gl.GetProgramInfoLog(program, sizeof log, nullptr, log);
        error = std::string("shaders do not link: ") + log;
        gl.DeleteProgram(program);
        return 0;
    }
    return program;
}

SkinnedMeshes::~SkinnedMeshes() {
    release();
}

bool SkinnedMeshes::build(Program& p, const char* version_line, const char* fragment,
                          const char* defines, std::string& error, const char* prelude) {
    p.id =
        compile_program(gl_.api(), version_line, skinned_vertex, fragment, error, defines, prelude);
    if (!p.id) {
        return false;
    }
    auto at = [&](const char* name) { return gl_.GetUniformLocation(p.id, name); };
    p.view_projection = at("u_view_projection");
    p.joints = at("u_joints");
    p.color = at("u_color");
    p.tex = at("u_tex");
    p.light_dir = at("u_light_dir");
    p.light_color = at("u_light_color");
    p.ambient = at("u_ambient");
    p.flash = at("u_flash");
    p.shadow_matrix = at("u_shadow_matrix");
    p.texel = at("u_texel");
    p.shadow_map = at("u_shadow_map");
    return true;
}

bool SkinnedMeshes::init(const char* version_line, std::string& error) {
    release();
    version_line_ = version_line;
    // The variants are compiled when a frame first draws with one: each holds its compiled code
    // in the driver, and a scene takes a few of the ten (the school never the textured or the
    // unshadowed ones). The school's fullest one is compiled now, so that a shader the GL
    // refuses shows here.
    if (!program(Pass::shadowed, false, 1)) {
        error = error_;
        return false;
    }
    return true;
}

void SkinnedMeshes::release() {
    for (auto& [serial, g] : gpu_) {
        gl_.DeleteVertexArrays(1, &g.vao);
        gl_.DeleteBuffers(1, &g.vbo);
        gl_.DeleteBuffers(1, &g.ibo);
        for (GLuint t : g.textures) {
            if (t) {
                gl_.DeleteTextures(1, &t);
            }
        }
    }
    gpu_.clear();
    uploaded_bytes_ = 0;
    for (Program& p : programs_) {
        if (p.id) {
            gl_.DeleteProgram(p.id);
        }
        p = {};
    }
    error_.clear();
}

SkinnedMeshes::Program* SkinnedMeshes::program(Pass pass, bool textured, int kind) {
    const int index = pass == Pass::depth
                          ? kind
                          : 2 + ((pass == Pass::shadowed ? 2 : 0) + (textured ? 1 : 0)) * 2 + kind;
    Program& p = programs_[static_cast<std::size_t>(index)];
    if (p.id) {
        return &p;
    }
    if (p.failed || !version_line_) {
        return nullptr;
    }
    // A character stands in the map herself: her surfaces turned from the sun take half as much
    // slack again as the shapes' (the terminator is the ramp's business, not the map's).
    const std::string defines =
        std::string(pass == Pass::shadowed ? "#define SHADOWS 1\n" : "#define SHADOWS 0\n") +
        "#define SHADOW_SLACK 1.5\n#define TEXTURED " + (textured ? "1" : "0") +
        "\n#define JOINTS " + (kind == 1 ? "4" : "1") + "\n";
    if (pass == Pass::depth
            ? !build(p, version_line_, depth_fragment, defines.c_str(), error_)
            : !build(p, version_line_, skinned_fragment, defines.c_str(), error_, sunlight_glsl)) {
        p.failed = true;
        return nullptr;
    }
    return &p;
}

namespace {

// A vertex as the shader takes it: the model's, with its material's colour.
struct GpuVertex {
    ModelVertex v;
    std::uint8_t color[4];
};

// The joint that alone bends `v` (weight 1, the others 0), moved to its first slot, or -1 for a
// vertex that blends joints.
int sole_joint(ModelVertex& v) {
    for (int w = 0; w < 4; ++w) {
        bool alone = v.weights[w] == 1.0f;
        for (int o = 0; o < 4 && alone; ++o) {
            alone = o == w || v.weights[o] == 0.0f;
        }
        if (alone && v.joints[w] < max_skin_joints) {
            std::swap(v.joints[0], v.joints[w]);
            std::swap(v.weights[0], v.weights[w]);
            return v.joints[0];
        }
    }
    return -1;
}

}  // namespace

SkinnedMeshes::Gpu& SkinnedMeshes::upload(const Model& model) {
    Gpu& g = gpu_[model.serial];
    std::vector<GpuVertex> vertices;
    std::vector<int> joint_of;  // per vertex: sole_joint's answer
    std::vector<std::vector<std::uint32_t>> part_indices;
    for (std::size_t slot = 0; slot < model.mesh_nodes.size(); ++slot) {
        const ModelNode& node = model.nodes[static_cast<std::size_t>(model.mesh_nodes[slot])];
        for (const ModelPrimitive& p :
             model.meshes[static_cast<std::size_t>(node.mesh)].primitives) {
            const ModelMaterial* material =
                p.material >= 0 ? &model.materials[static_cast<std::size_t>(p.material)] : nullptr;
            const Color c = material ? material->base_color : Color{};
            const int image = material ? material->image : -1;
            // Skinned parts of one skin share a draw whatever their node; rigid ones do not.
            const int at_slot = node.skin >= 0 ? -1 : static_cast<int>(slot);
            std::size_t k = 0;
            while (k < g.parts.size() &&
                   !(g.parts[k].skin == node.skin && g.parts[k].image == image &&
                     (node.skin >= 0 || g.parts[k].mesh_node_slot == at_slot))) {
                ++k;
            }
            if (k == g.parts.size()) {
                Part part;
                part.image = image;
                part.mesh_node_slot = at_slot;
                part.skin = node.skin;
                g.parts.push_back(part);
                part_indices.emplace_back();
            }
            const auto base = static_cast<std::uint32_t>(vertices.size());
            auto channel = [](float f) {
                return static_cast<std::uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255));
            };
            for (const ModelVertex& v : p.vertices) {
                vertices.push_back({v, {channel(c.r), channel(c.g), channel(c.b), channel(c.a)}});
                if (node.skin < 0) {
                    // A rigid part follows its node's matrix, given as joint 0.
                    ModelVertex& rigid = vertices.back().v;
                    std::fill(std::begin(rigid.joints), std::end(rigid.joints), 0);
                    std::fill(std::begin(rigid.weights), std::end(rigid.weights), 0.0f);
                    rigid.weights[0] = 1.0f;
                }
                joint_of.push_back(node.skin >= 0 ? sole_joint(vertices.back().v) : -1);
            }
            for (std::uint32_t i : p.indices) {
                part_indices[k].push_back(base + i);
            }
        }
    }
    // Each level's triangles are laid out with those whose three corners each follow one joint
    // alone first (drawn by the one-joint variant), then the others.
    std::vector<std::uint32_t> indices, coarse;
    auto add = [&](Triangles& t, auto begin, auto end) {
        t.offset = indices.size() * sizeof(std::uint32_t);
        t.count = static_cast<GLsizei>(end - begin);
        const std::size_t first = indices.size();
        for (int pass = 0; pass < 2; ++pass) {
            for (auto i = begin; i + 2 < end; i += 3) {
                const bool one = joint_of[i[0]] >= 0 && joint_of[i[1]] >= 0 && joint_of[i[2]] >= 0;
                if (one == (pass == 0)) {
                    indices.insert(indices.end(), i, i + 3);
                }
            }
            if (pass == 0) {
                t.one_joint = static_cast<GLsizei>(indices.size() - first);
            }
        }
    };
    for (std::size_t k = 0; k < g.parts.size(); ++k) {
        add(g.parts[k].full, part_indices[k].begin(), part_indices[k].end());
    }
    auto positions = [&]() -> const float* {
        return vertices.empty() ? nullptr : &vertices.front().v.position.x;
    };
    // The shadow map's triangles, after the others: each part simplified in its rest pose until
    // its surface would move by more than simplify_error of the model's size (twice that for
    // one far off, far_shadow_error), down to an eighth of its triangles at most. A software
    // rasteriser's calling thread pays for every triangle it is given, and a shadow a few texels
    // wide shows none of the difference.
    for (std::size_t k = 0; k < g.parts.size(); ++k) {
        const std::vector<std::uint32_t>& full = part_indices[k];
        coarse.resize(full.size());
        for (Triangles* level : {&g.parts[k].shadow, &g.parts[k].far_shadow}) {
            const std::size_t count =
                meshopt_simplify(coarse.data(), full.data(), full.size(), positions(),
                                 vertices.size(), sizeof(GpuVertex), full.size() / 8 / 3 * 3,
                                 level == &g.parts[k].shadow ? simplify_error : far_shadow_error);
            add(*level, coarse.begin(), coarse.begin() + static_cast<long>(count));
        }
    }
    // The view's simplified triangles, for a model a few dozen pixels tall (draws_small): only
    // where all three corners follow one joint alone, each joint's triangles simplified by
    // themselves, so that they bend as the rest pose's did in every pose (simplified across
    // joints, a thigh merged into the hip pulls the legs together once she walks); triangles
    // that blend joints stay as they are.
    std::vector<std::vector<std::uint32_t>> rigid;
    std::vector<std::uint32_t> small, simplified;
    for (std::size_t k = 0; k < g.parts.size(); ++k) {
        const std::vector<std::uint32_t>& full = part_indices[k];
        rigid.assign(max_skin_joints + 1, {});
        small.clear();
        auto sole = [&](std::uint32_t i) {
            return g.parts[k].skin < 0 ? max_skin_joints : joint_of[i];
        };
        for (std::size_t t = 0; t + 2 < full.size(); t += 3) {
            const int j = sole(full[t]);
            auto* out = j >= 0 && sole(full[t + 1]) == j && sole(full[t + 2]) == j
                            ? &rigid[static_cast<std::size_t>(j)]
                            : &small;
            out->insert(out->end(), full.begin() + static_cast<long>(t),
                        full.begin() + static_cast<long>(t) + 3);
        }
        for (const std::vector<std::uint32_t>& group : rigid) {
            if (group.empty()) {
                continue;
            }
            simplified.resize(group.size());
            const std::size_t count = meshopt_simplify(
                simplified.data(), group.data(), group.size(), positions(), vertices.size(),
                sizeof(GpuVertex), group.size() / 8 / 3 * 3, simplify_error);
            small.insert(small.end(), simplified.begin(),
                         simplified.begin() + static_cast<long>(count));
        }
        add(g.parts[k].small, small.begin(), small.end());
    }
    std::uint32_t next = static_cast<std::uint32_t>(model.mesh_nodes.size());
    for (const ModelSkin& s : model.skins) {
        g.skin_first.push_back(next);
        next += static_cast<std::uint32_t>(s.joints.size());
    }
    gl_.GenVertexArrays(1, &g.vao);
    gl_.GenBuffers(1, &g.vbo);
    gl_.GenBuffers(1, &g.ibo);
    gl_.BindVertexArray(g.vao);
    gl_.BindBuffer(GL_ARRAY_BUFFER, g.vbo);
    gl_.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(GpuVertex)),
                   vertices.data(), GL_STATIC_DRAW);
    gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    gl_.BufferData(GL_ELEMENT_ARRAY_BUFFER,
                   static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)), indices.data(),
                   GL_STATIC_DRAW);
    uploaded_bytes_ += vertices.size() * sizeof(GpuVertex) + indices.size() * sizeof(std::uint32_t);
    const auto stride = static_cast<GLsizei>(sizeof(GpuVertex));
    auto offset = [](std::size_t bytes) { return reinterpret_cast<const void*>(bytes); };
    for (GLuint location = 0; location <= 5; ++location) {
        gl_.EnableVertexAttribArray(location);
        gl_.VertexAttribDivisor(location, 0);
    }
    gl_.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                            offset(offsetof(ModelVertex, position)));
    gl_.VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                            offset(offsetof(ModelVertex, normal)));
    gl_.VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, offset(offsetof(ModelVertex, uv)));
    gl_.VertexAttribIPointer(3, 4, GL_UNSIGNED_BYTE, stride, offset(offsetof(ModelVertex, joints)));
    gl_.VertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride,
                            offset(offsetof(ModelVertex, weights)));
    gl_.VertexAttribPointer(5, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                            offset(offsetof(GpuVertex, color)));
    gl_.BindVertexArray(0);

    g.textures.assign(model.images.size(), 0);
    std::vector<std::uint8_t> rgba;
    for (std::size_t i = 0; i < model.images.size(); ++i) {
        int w = 0, h = 0;
        std::string why;
        if (decode_model_image(model.images[i], w, h, rgba, why)) {
            g.textures[i] = upload_rgba8_texture(gl_.api(), w, h, rgba);
            gl_.count_upload(static_cast<std::int64_t>(rgba.size()));
            uploaded_bytes_ += rgba.size() * 4 / 3;
            if (!g.textures[i]) {
                why = "the GL context refused it";
            }
        }
        if (!g.textures[i]) {
            problems_.push_back(model.file + " image " + std::to_string(i) + ": " + why);
        }
    }
    return g;
}

void SkinnedMeshes::set_joints(GLint location, const glm::mat4* matrices, std::size_t count) {
    count = std::min<std::size_t>(count, max_skin_joints);
    rows_.resize(count * 12);
    for (std::size_t j = 0; j < count; ++j) {
        const glm::mat4& m = matrices[j];
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 4; ++c) {
                rows_[j * 12 + static_cast<std::size_t>(r) * 4 + static_cast<std::size_t>(c)] =
                    m[c][r];
            }
        }
    }
    gl_.Uniform4fv(location, static_cast<GLsizei>(count * 3), rows_.data());
}

void SkinnedMeshes::draw(const Frame& frame, const Shadow* shadow, const BoxOccluders* occluders) {
    hidden_models_ = 0;
    if (frame.models.empty()) {
        return;
    }
    begin_pass(shadow ? Pass::shadowed : Pass::lit, frame.camera.projection * frame.camera.view,
               &frame, shadow);
    if (shadow) {
        gl_.ActiveTexture(GL_TEXTURE1);
        gl_.BindTexture(GL_TEXTURE_2D, shadow->texture);
    }
    gl_.ActiveTexture(GL_TEXTURE0);
    for (const FrameModel& fm : frame.models) {
        if (!fm.model || !fm.in_view) {
            continue;
        }
        if (occluders && occluders->hides(fm.bounds_center, fm.bounds_radius)) {
            ++hidden_models_;
            continue;
        }
        const Model& model = draws_far(frame, fm) ? *fm.far : *fm.model;
        auto it = gpu_.find(model.serial);
        Gpu& g = it != gpu_.end() ? it->second : upload(model);
        const glm::mat4* matrices = matrices_of(frame, fm);
        if (!matrices) {
            continue;
        }
        draw_parts(model, g, matrices, &fm,
                   simplify_small_ && draws_small(frame, fm) ? Level::small : Level::full);
    }
    gl_.BindVertexArray(0);
    frame_ = nullptr;
    shadow_ = nullptr;
    if (shadow) {
        gl_.ActiveTexture(GL_TEXTURE1);
        gl_.BindTexture(GL_TEXTURE_2D, 0);
        gl_.ActiveTexture(GL_TEXTURE0);
    }
}

float SkinnedMeshes::pixels_across(const Frame& frame, const FrameModel& fm) {
    // How far in front of the eye the ball's centre is; a ball around the eye is near.
    const float depth = -(frame.camera.view * Vec4(fm.bounds_center, 1)).z;
    if (!(depth > fm.bounds_radius)) {
        return std::numeric_limits<float>::infinity();
    }
    return fm.bounds_radius / depth * std::abs(frame.camera.projection[1][1]) *
           static_cast<float>(frame.height);
}

bool SkinnedMeshes::draws_far(const Frame& frame, const FrameModel& fm) {
    return fm.far && pixels_across(frame, fm) < far_pixels;
}

bool SkinnedMeshes::draws_small(const Frame& frame, const FrameModel& fm) {
    return fm.far && pixels_across(frame, fm) < small_pixels;
}

const glm::mat4* SkinnedMeshes::matrices_of(const Frame& frame, const FrameModel& fm) {
    std::size_t needed = fm.model->mesh_nodes.size();
    for (const ModelSkin& s : fm.model->skins) {
        needed += s.joints.size();
    }
    // A frame built for another model: draw nothing rather than read past its matrices.
    if (fm.first_matrix + needed > frame.model_matrices.size()) {
        return nullptr;
    }
    return frame.model_matrices.data() + fm.first_matrix;
}

void SkinnedMeshes::begin_pass(Pass pass, const glm::mat4& view_projection, const Frame* frame,
                               const Shadow* shadow) {
    ++pass_serial_;
    pass_ = pass;
    view_projection_ = view_projection;
    frame_ = frame;
    shadow_ = shadow;
}

void SkinnedMeshes::use_program(Program& p) {
    gl_.UseProgram(p.id);
    if (p.pass_serial == pass_serial_) {
        return;
    }
    // The pass's uniforms, the first time this pass draws with the variant.
    p.pass_serial = pass_serial_;
    gl_.UniformMatrix4fv(p.view_projection, 1, GL_FALSE, glm::value_ptr(view_projection_));
    if (pass_ == Pass::depth || !frame_) {
        return;
    }
    const auto& light = frame_->light;
    gl_.Uniform3f(p.light_dir, light.direction.x, light.direction.y, light.direction.z);
    gl_.Uniform3f(p.light_color, light.color.r, light.color.g, light.color.b);
    gl_.Uniform1f(p.ambient, light.ambient);
    gl_.Uniform1i(p.tex, 0);
    if (shadow_) {
        gl_.UniformMatrix4fv(p.shadow_matrix, 1, GL_FALSE, glm::value_ptr(shadow_->matrix));
        gl_.Uniform1f(p.texel, shadow_->texel);
        gl_.Uniform1i(p.shadow_map, 1);
    }
}

void SkinnedMeshes::draw_parts(const Model& model, Gpu& g, const glm::mat4* matrices,
                               const FrameModel* look, Level level) {
    gl_.BindVertexArray(g.vao);
    // What each variant (by kind, untextured then textured) holds: whose joints (a skin, or
    // -1 - a mesh node's slot) and whether the model's tint; set again only when a part needs
    // other ones.
    constexpr int none = -1000;
    int holds[4] = {none, none, none, none};
    bool tinted[4] = {false, false, false, false};
    Program* in_use = nullptr;
    bool textured = false;
    // False where the variant does not compile (the part is not drawn).
    auto use = [&](int kind, int key, const glm::mat4* joints, std::size_t count) {
        Program* found = program(pass_, textured, kind);
        if (!found) {
            return false;
        }
        Program& p = *found;
        const int slot = (textured ? 2 : 0) + kind;
        if (in_use != found) {
            use_program(p);
            in_use = found;
        }
        if (look && !tinted[slot]) {
            const Color& c = look->tint;
            gl_.Uniform4f(p.color, c.r, c.g, c.b, c.a);
            gl_.Uniform1f(p.flash,
                          std::isfinite(look->flash) ? std::clamp(look->flash, 0.0f, 1.0f) : 0.0f);
            tinted[slot] = true;
        }
        if (holds[slot] != key) {
            set_joints(p.joints, joints, count);
            holds[slot] = key;
        }
        return true;
    };
    auto draw_run = [&](std::size_t offset, GLsizei count) {
        gl_.DrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT,
                         reinterpret_cast<const void*>(offset));
    };
    for (const Part& p : g.parts) {
        // A part whose texture did not decode draws as white: untextured.
        const GLuint texture =
            look && p.image >= 0 ? g.textures[static_cast<std::size_t>(p.image)] : 0;
        textured = texture != 0;
        if (textured) {
            gl_.BindTexture(GL_TEXTURE_2D, texture);
        }
        const Triangles& t = level == Level::far_shadow ? p.far_shadow
                             : level == Level::shadow   ? p.shadow
                             : level == Level::small    ? p.small
                                                        : p.full;
        if (p.skin < 0) {
            if (use(0, -1 - p.mesh_node_slot, matrices + p.mesh_node_slot, 1)) {
                draw_run(t.offset, t.count);
            }
            continue;
        }
        const auto s = static_cast<std::size_t>(p.skin);
        const glm::mat4* joints = matrices + g.skin_first[s];
        const std::size_t count = model.skins[s].joints.size();
        if (t.one_joint > 0 && use(0, p.skin, joints, count)) {
            draw_run(t.offset, t.one_joint);
        }
        if (t.count > t.one_joint && use(1, p.skin, joints, count)) {
            draw_run(t.offset + static_cast<std::size_t>(t.one_joint) * sizeof(std::uint32_t),
                     t.count - t.one_joint);
        }
    }
}

void SkinnedMeshes::draw_depth(const Frame& frame, const glm::mat4& light_view_projection,
                               const BoxOccluders* occluders, float margin) {
    hidden_casters_ = 0;
    if (frame.models.empty()) {
        return;
    }
    const glm::mat4& m = light_view_projection;
    const Vec3 per_metre(glm::length(Vec3(m[0][0], m[1][0], m[2][0])),
                         glm::length(Vec3(m[0][1], m[1][1], m[2][1])),
                         glm::length(Vec3(m[0][2], m[1][2], m[2][2])));
    bool started = false;
    for (const FrameModel& fm : frame.models) {
        if (!fm.model) {
            continue;
        }
        const Vec4 c = m * Vec4(fm.bounds_center, 1);
        const float r = fm.bounds_radius;
        if (std::abs(c.x) > 1 + r * per_metre.x || std::abs(c.y) > 1 + r * per_metre.y ||
            std::abs(c.z) > 1 + r * per_metre.z) {
            continue;
        }
        if (occluders) {
            // Her shadow falls along the light from her ball to the map's far side, and no
            // further: past it the map holds nothing.
            const float along = (m * Vec4(frame.light.direction, 0)).z;
            if (along > 1e-6f && c.z < 1) {
                const Vec3 end = fm.bounds_center + frame.light.direction * ((1 - c.z) / along);
                if (occluders->hides_sweep(fm.bounds_center, end, r + margin)) {
                    ++hidden_casters_;
                    continue;
                }
            }
        }
        const glm::mat4* matrices = matrices_of(frame, fm);
        if (!matrices) {
            continue;
        }
        if (!started) {
            started = true;
            begin_pass(Pass::depth, m, nullptr, nullptr);
        }
        const Model& model = fm.far ? *fm.far : *fm.model;
        auto it = gpu_.find(model.serial);
        Gpu& g = it != gpu_.end() ? it->second : upload(model);
        draw_parts(model, g, matrices, nullptr,
                   draws_far(frame, fm) ? Level::far_shadow : Level::shadow);
    }
    gl_.BindVertexArray(0);
}

}  // namespace viza::gles
