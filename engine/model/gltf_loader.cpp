#include "engine/model/gltf_loader.h"
#include "engine/model/pose.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/gtx/matrix_decompose.hpp>

// The loader is built here with our own choices: no file system (a model never makes the game
// open another file), no image decoding while loading (headless runs never decode a texture;
// decode_model_image does it for the renderer), and the JSON library the engine already uses.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_FS
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_INCLUDE_JSON
#include <fstream>
#include <nlohmann/json.hpp>
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wconversion"
#include <tiny_gltf.h>
#pragma GCC diagnostic pop

#include <stb/stb_image.h>

namespace viza {

int Model::find_node(std::string_view name) const {
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int Model::find_clip(std::string_view name) const {
    for (std::size_t i = 0; i < clips.size(); ++i) {
        if (clips[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

namespace {

namespace tg = tinygltf;

std::atomic<std::uint64_t> next_serial{1};

// Thrown inside the loader only, caught in load_glb: the first fault found ends the load.
struct Refusal {
    std::string why;
};

[[noreturn]] void refuse(std::string why) {
    throw Refusal{std::move(why)};
}

std::uint32_t read_u32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The file's layout before any JSON is parsed: header, JSON chunk, optional BIN chunk.
void check_container(std::span<const std::uint8_t> bytes, const ModelLimits& limits) {
    if (bytes.empty()) {
        refuse("is empty");
    }
    if (bytes.size() > limits.max_file_bytes) {
        refuse("is " + std::to_string(bytes.size()) + " bytes, over the limit of " +
               std::to_string(limits.max_file_bytes));
    }
    if (bytes.size() < 20) {
        refuse("is truncated: " + std::to_string(bytes.size()) + " bytes, shorter than a header");
    }
    if (std::memcmp(bytes.data(), "glTF", 4) != 0) {
        refuse("is not a binary glTF file (no \"glTF\" magic)");
    }
    if (read_u32(bytes.data() + 4) != 2) {
        refuse("is glTF version " + std::to_string(read_u32(bytes.data() + 4)) + ", not 2");
    }
    const std::uint32_t length = read_u32(bytes.data() + 8);
    if (length > bytes.size()) {
        refuse("is truncated: the header says " + std::to_string(length) + " bytes, the file has " +
               std::to_string(bytes.size()));
    }
    const std::uint32_t json_length = read_u32(bytes.data() + 12);
    if (std::memcmp(bytes.data() + 16, "JSON", 4) != 0) {
        refuse("has no JSON chunk first");
    }
    if (json_length > length - 20) {
        refuse("is truncated: its JSON chunk runs past the end of the file");
    }
    // Nesting is measured on the raw text so that a hostile file never reaches a recursive walk.
    const auto* json = reinterpret_cast<const char*>(bytes.data() + 20);
    int depth = 0;
    bool in_string = false;
    for (std::uint32_t i = 0; i < json_length; ++i) {
        const char c = json[i];
        if (in_string) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limits.max_json_depth) {
                refuse("has JSON nested deeper than " + std::to_string(limits.max_json_depth));
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    const std::size_t bin_at = 20 + ((static_cast<std::size_t>(json_length) + 3) & ~std::size_t{3});
    if (bin_at + 8 <= length) {
        const std::uint32_t bin_length = read_u32(bytes.data() + bin_at);
        if (bin_length > length - bin_at - 8) {
            refuse("is truncated: its binary chunk runs past the end of the file");
        }
    }
}

template <class T>
const T& at(const std::vector<T>& list, int index, const char* what, const std::string& where) {
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) {
        refuse(where + " names " + what + " " + std::to_string(index) + " of " +
               std::to_string(list.size()));
    }
    return list[static_cast<std::size_t>(index)];
}

// An accessor checked against its buffer view and buffer, ready to read element by element.
struct Elements {
    const std::uint8_t* data = nullptr;
    std::size_t stride = 0;
    std::size_t count = 0;
    int component_type = 0;
    int components = 0;
    bool normalized = false;

    float get(std::size_t i, int c) const {
        const std::uint8_t* p = data + i * stride;
        switch (component_type) {
            case TINYGLTF_COMPONENT_TYPE_FLOAT: {
                float f;
                std::memcpy(&f, p + 4 * c, 4);
                return f;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: {
                const float v = p[c];
                return normalized ? v / 255.0f : v;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                std::uint16_t v;
                std::memcpy(&v, p + 2 * c, 2);
                return normalized ? v / 65535.0f : static_cast<float>(v);
            }
            case TINYGLTF_COMPONENT_TYPE_BYTE: {
                const auto v = static_cast<std::int8_t>(p[c]);
                return normalized ? std::max(v / 127.0f, -1.0f) : v;
            }
            case TINYGLTF_COMPONENT_TYPE_SHORT: {
                std::int16_t v;
                std::memcpy(&v, p + 2 * c, 2);
                return normalized ? std::max(v / 32767.0f, -1.0f) : static_cast<float>(v);
            }
            default: {
                std::uint32_t v;
                std::memcpy(&v, p + 4 * c, 4);
                return static_cast<float>(v);
            }
        }
    }
    std::uint32_t index(std::size_t i) const {
        const std::uint8_t* p = data + i * stride;
        switch (component_type) {
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                return p[0];
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                std::uint16_t v;
                std::memcpy(&v, p, 2);
                return v;
            }
            default: {
                std::uint32_t v;
                std::memcpy(&v, p, 4);
                return v;
            }
        }
    }
};

std::size_t component_size(int type) {
    switch (type) {
        case TINYGLTF_COMPONENT_TYPE_BYTE:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            return 1;
        case TINYGLTF_COMPONENT_TYPE_SHORT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
            return 2;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
        case TINYGLTF_COMPONENT_TYPE_FLOAT:
            return 4;
        default:
            return 0;
    }
}

class Builder {
public:
    Builder(const tg::Model& in, const ModelLimits& limits) : in_(in), limits_(limits) {}

    void build(Model& out) {
        images(out);
        materials(out);
        meshes(out);
        nodes(out);
        skins(out);
        clips(out);
        check_mesh_joints(out);
    }

private:
    // `types`: the accessor types allowed (TINYGLTF_TYPE_*); `components`: the component types.
    Elements elements(int index, const std::string& use, std::initializer_list<int> types,
                      std::initializer_list<int> components) {
        const std::string where = use;
        const tg::Accessor& a = at(in_.accessors, index, "accessor", where);
        const std::string name = "accessor " + std::to_string(index) + " (" + use + ")";
        if (a.sparse.isSparse) {
            refuse(name + " is sparse, which models may not use");
        }
        if (std::find(types.begin(), types.end(), a.type) == types.end()) {
            refuse(name + " has the wrong type");
        }
        if (std::find(components.begin(), components.end(), a.componentType) == components.end()) {
            refuse(name + " has the wrong component type");
        }
        if (a.bufferView < 0) {
            refuse(name + " has no buffer view");
        }
        const tg::BufferView& v = at(in_.bufferViews, a.bufferView, "buffer view", name);
        const tg::Buffer& b =
            at(in_.buffers, v.buffer, "buffer", "buffer view " + std::to_string(a.bufferView));
        if (v.byteOffset > b.data.size() || v.byteLength > b.data.size() - v.byteOffset) {
            refuse("buffer view " + std::to_string(a.bufferView) + " reaches past its buffer");
        }
        const int comps = tg::GetNumComponentsInType(static_cast<std::uint32_t>(a.type));
        const std::size_t element =
            component_size(a.componentType) * static_cast<std::size_t>(comps);
        const std::size_t stride = v.byteStride ? v.byteStride : element;
        if (stride < element) {
            refuse(name + " has elements wider than its buffer view's stride");
        }
        if (a.count > (std::size_t{1} << 26)) {
            refuse(name + " has " + std::to_string(a.count) + " elements");
        }
        if (a.count > 0 && (a.byteOffset > v.byteLength ||
                            stride * (a.count - 1) + element > v.byteLength - a.byteOffset)) {
            refuse(name + " reaches past its buffer view");
        }
        Elements e;
        e.data = b.data.data() + v.byteOffset + a.byteOffset;
        e.stride = stride;
        e.count = a.count;
        e.component_type = a.componentType;
        e.components = comps;
        e.normalized = a.normalized || a.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT;
        return e;
    }

    void images(Model& out) {
        for (std::size_t i = 0; i < in_.images.size(); ++i) {
            const tg::Image& im = in_.images[i];
            if (im.bufferView < 0) {
                refuse("image " + std::to_string(i) + " is not inside the file");
            }
            ModelImage& m = out.images.emplace_back();
            m.mime_type = im.mimeType;
            m.encoded.assign(im.image.begin(), im.image.end());
        }
    }

    void materials(Model& out) {
        for (std::size_t i = 0; i < in_.materials.size(); ++i) {
            const auto& pbr = in_.materials[i].pbrMetallicRoughness;
            ModelMaterial& m = out.materials.emplace_back();
            if (pbr.baseColorFactor.size() == 4) {
                float c[4];
                for (int k = 0; k < 4; ++k) {
                    c[k] = static_cast<float>(pbr.baseColorFactor[static_cast<std::size_t>(k)]);
                    c[k] = std::isfinite(c[k]) ? std::clamp(c[k], 0.0f, 1.0f) : 1.0f;
                }
                m.base_color = {c[0], c[1], c[2], c[3]};
            }
            if (pbr.baseColorTexture.index >= 0) {
                const std::string where = "material " + std::to_string(i);
                const tg::Texture& t =
                    at(in_.textures, pbr.baseColorTexture.index, "texture", where);
                at(out.images, t.source, "image",
                   "texture " + std::to_string(pbr.baseColorTexture.index));
                m.image = t.source;
            }
        }
    }

    void meshes(Model& out) {
        for (std::size_t mi = 0; mi < in_.meshes.size(); ++mi) {
            const tg::Mesh& mesh = in_.meshes[mi];
            ModelMesh& m = out.meshes.emplace_back();
            m.name = mesh.name;
            std::vector<int> joints_used;
            for (std::size_t pi = 0; pi < mesh.primitives.size(); ++pi) {
                const std::string where =
                    "mesh " + std::to_string(mi) + " primitive " + std::to_string(pi);
                m.primitives.push_back(primitive(mesh.primitives[pi], where, out));
            }
        }
    }

    ModelPrimitive primitive(const tg::Primitive& p, const std::string& where, const Model& out) {
        if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != -1) {
            refuse(where + " is not a triangle list (mode " + std::to_string(p.mode) + ")");
        }
        ModelPrimitive prim;
        if (p.material >= 0) {
            at(out.materials, p.material, "material", where);
            prim.material = p.material;
        }
        auto attribute = [&](const char* name) {
            const auto it = p.attributes.find(name);
            return it == p.attributes.end() ? -1 : it->second;
        };
        const int position = attribute("POSITION");
        if (position < 0) {
            refuse(where + " has no POSITION");
        }
        const Elements pos = elements(position, where + " POSITION", {TINYGLTF_TYPE_VEC3},
                                      {TINYGLTF_COMPONENT_TYPE_FLOAT});
        vertex_total_ += pos.count;
        if (vertex_total_ > limits_.max_vertices) {
            refuse("has more than " + std::to_string(limits_.max_vertices) + " vertices");
        }
        prim.vertices.resize(pos.count);
        for (std::size_t i = 0; i < pos.count; ++i) {
            prim.vertices[i].position = {pos.get(i, 0), pos.get(i, 1), pos.get(i, 2)};
            if (!std::isfinite(prim.vertices[i].position.x + prim.vertices[i].position.y +
                               prim.vertices[i].position.z)) {
                refuse(where + " has a vertex position that is not a number");
            }
        }
        auto same_count = [&](const Elements& e, const char* name) {
            if (e.count != pos.count) {
                refuse(where + " " + name + " has " + std::to_string(e.count) + " elements for " +
                       std::to_string(pos.count) + " vertices");
            }
        };
        const int normal = attribute("NORMAL");
        const bool has_normals = normal >= 0;
        if (has_normals) {
            const Elements n = elements(normal, where + " NORMAL", {TINYGLTF_TYPE_VEC3},
                                        {TINYGLTF_COMPONENT_TYPE_FLOAT});
            same_count(n, "NORMAL");
            for (std::size_t i = 0; i < n.count; ++i) {
                const Vec3 v(n.get(i, 0), n.get(i, 1), n.get(i, 2));
                const float len = glm::length(v);
                prim.vertices[i].normal = std::isfinite(len) && len > 1e-6f ? v / len : vec3::up;
            }
        }
        if (const int uv = attribute("TEXCOORD_0"); uv >= 0) {
            const Elements t =
                elements(uv, where + " TEXCOORD_0", {TINYGLTF_TYPE_VEC2},
                         {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                          TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT});
            same_count(t, "TEXCOORD_0");
            for (std::size_t i = 0; i < t.count; ++i) {
                const Vec2 v(t.get(i, 0), t.get(i, 1));
                prim.vertices[i].uv = std::isfinite(v.x + v.y) ? v : Vec2(0);
            }
        }
        const int joints = attribute("JOINTS_0");
        const int weights = attribute("WEIGHTS_0");
        if ((joints >= 0) != (weights >= 0)) {
            refuse(where + " has JOINTS_0 without WEIGHTS_0 or the other way round");
        }
        if (joints >= 0) {
            const Elements j = elements(
                joints, where + " JOINTS_0", {TINYGLTF_TYPE_VEC4},
                {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT});
            const Elements w =
                elements(weights, where + " WEIGHTS_0", {TINYGLTF_TYPE_VEC4},
                         {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                          TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT});
            same_count(j, "JOINTS_0");
            same_count(w, "WEIGHTS_0");
            for (std::size_t i = 0; i < j.count; ++i) {
                ModelVertex& v = prim.vertices[i];
                float sum = 0;
                for (int c = 0; c < 4; ++c) {
                    const float weight = w.get(i, c);
                    v.weights[c] = std::isfinite(weight) && weight > 0 ? weight : 0.0f;
                    sum += v.weights[c];
                    const std::uint32_t joint = static_cast<std::uint32_t>(j.get(i, c));
                    // A joint with no weight is never read; keep it in range all the same.
                    if (v.weights[c] > 0 &&
                        joint >= static_cast<std::uint32_t>(limits_.max_joints)) {
                        refuse(where + " has a vertex bound to joint " + std::to_string(joint) +
                               ", past the most joints a skin may have (" +
                               std::to_string(limits_.max_joints) + ")");
                    }
                    v.joints[c] = v.weights[c] > 0 ? static_cast<std::uint8_t>(joint) : 0;
                    if (v.weights[c] > 0) {
                        prim_max_joint_ = std::max(prim_max_joint_, static_cast<int>(joint));
                    }
                }
                if (sum > 0) {
                    for (float& weight : v.weights) {
                        weight /= sum;
                    }
                }
            }
        }
        if (p.indices >= 0) {
            const Elements ix = elements(
                p.indices, where + " indices", {TINYGLTF_TYPE_SCALAR},
                {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                 TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT});
            index_total_ += ix.count;
            if (index_total_ > limits_.max_indices) {
                refuse("has more than " + std::to_string(limits_.max_indices) + " indices");
            }
            prim.indices.resize(ix.count);
            for (std::size_t i = 0; i < ix.count; ++i) {
                const std::uint32_t v = ix.index(i);
                if (v >= pos.count) {
                    refuse(where + " index " + std::to_string(i) + " is vertex " +
                           std::to_string(v) + " of " + std::to_string(pos.count));
                }
                prim.indices[i] = v;
            }
        } else {
            prim.indices.resize(pos.count);
            for (std::size_t i = 0; i < pos.count; ++i) {
                prim.indices[i] = static_cast<std::uint32_t>(i);
            }
        }
        if (prim.indices.size() % 3 != 0) {
            refuse(where + " has " + std::to_string(prim.indices.size()) +
                   " indices, not a whole number of triangles");
        }
        if (!has_normals) {
            smooth_normals(prim);
        }
        max_joint_.push_back(prim_max_joint_);
        prim_max_joint_ = -1;
        return prim;
    }

    static void smooth_normals(ModelPrimitive& prim) {
        std::vector<Vec3> sum(prim.vertices.size(), Vec3(0));
        for (std::size_t i = 0; i + 2 < prim.indices.size(); i += 3) {
            const std::uint32_t a = prim.indices[i], b = prim.indices[i + 1],
                                c = prim.indices[i + 2];
            const Vec3 n = glm::cross(prim.vertices[b].position - prim.vertices[a].position,
                                      prim.vertices[c].position - prim.vertices[a].position);
            sum[a] += n;
            sum[b] += n;
            sum[c] += n;
        }
        for (std::size_t i = 0; i < sum.size(); ++i) {
            const float len = glm::length(sum[i]);
            prim.vertices[i].normal = len > 1e-12f ? sum[i] / len : vec3::up;
        }
    }

    void nodes(Model& out) {
        const std::size_t n = in_.nodes.size();
        out.nodes.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const tg::Node& src = in_.nodes[i];
            ModelNode& node = out.nodes[i];
            const std::string where = "node " + std::to_string(i);
            node.name = src.name;
            if (src.mesh >= 0) {
                at(out.meshes, src.mesh, "mesh", where);
                node.mesh = src.mesh;
            }
            if (src.skin >= 0) {
                at(in_.skins, src.skin, "skin", where);
                node.skin = src.mesh >= 0 ? src.skin : -1;
            }
            for (int child : src.children) {
                at(in_.nodes, child, "node", where + "'s child");
                ModelNode& c = out.nodes[static_cast<std::size_t>(child)];
                if (c.parent >= 0 || static_cast<std::size_t>(child) == i) {
                    refuse(where + " makes node " + std::to_string(child) +
                           " a child a second time");
                }
                c.parent = static_cast<int>(i);
                node.children.push_back(child);
            }
            if (src.matrix.size() == 16) {
                glm::mat4 m;
                for (int k = 0; k < 16; ++k) {
                    glm::value_ptr(m)[k] =
                        static_cast<float>(src.matrix[static_cast<std::size_t>(k)]);
                }
                Vec3 skew;
                Vec4 perspective;
                if (!glm::decompose(m, node.scale, node.rotation, node.translation, skew,
                                    perspective)) {
                    refuse(where + " has a matrix that is no transform");
                }
            } else {
                if (src.translation.size() == 3) {
                    node.translation = {static_cast<float>(src.translation[0]),
                                        static_cast<float>(src.translation[1]),
                                        static_cast<float>(src.translation[2])};
                }
                if (src.rotation.size() == 4) {
                    node.rotation = Quat(
                        static_cast<float>(src.rotation[3]), static_cast<float>(src.rotation[0]),
                        static_cast<float>(src.rotation[1]), static_cast<float>(src.rotation[2]));
                }
                if (src.scale.size() == 3) {
                    node.scale = {static_cast<float>(src.scale[0]),
                                  static_cast<float>(src.scale[1]),
                                  static_cast<float>(src.scale[2])};
                }
            }
            const float q = glm::length(node.rotation);
            if (!std::isfinite(node.translation.x + node.translation.y + node.translation.z +
                               node.scale.x + node.scale.y + node.scale.z + q) ||
                q < 1e-6f) {
                refuse(where + " has a transform that is not a number");
            }
            node.rotation /= q;
        }
        // Parents first; a node never reached from a root lies on a cycle.
        for (std::size_t i = 0; i < n; ++i) {
            if (out.nodes[i].parent < 0) {
                out.order.push_back(static_cast<int>(i));
            }
        }
        for (std::size_t k = 0; k < out.order.size(); ++k) {
            for (int child : out.nodes[static_cast<std::size_t>(out.order[k])].children) {
                out.order.push_back(child);
            }
        }
        if (out.order.size() != n) {
            refuse("has a cycle in its node tree");
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (out.nodes[i].mesh >= 0) {
                out.mesh_nodes.push_back(static_cast<int>(i));
            }
        }
    }

    void skins(Model& out) {
        for (std::size_t si = 0; si < in_.skins.size(); ++si) {
            const tg::Skin& src = in_.skins[si];
            const std::string where = "skin " + std::to_string(si);
            if (src.joints.empty()) {
                refuse(where + " has no joints");
            }
            if (src.joints.size() > static_cast<std::size_t>(limits_.max_joints)) {
                refuse(where + " has " + std::to_string(src.joints.size()) +
                       " joints, more than the renderer takes (" +
                       std::to_string(limits_.max_joints) + ")");
            }
            ModelSkin& skin = out.skins.emplace_back();
            skin.name = src.name;
            for (int j : src.joints) {
                at(out.nodes, j, "node", where + "'s joint");
                skin.joints.push_back(j);
            }
            skin.inverse_bind.assign(skin.joints.size(), glm::mat4(1.0f));
            if (src.inverseBindMatrices >= 0) {
                const Elements e =
                    elements(src.inverseBindMatrices, where + " inverse bind matrices",
                             {TINYGLTF_TYPE_MAT4}, {TINYGLTF_COMPONENT_TYPE_FLOAT});
                if (e.count < skin.joints.size()) {
                    refuse(where + " has " + std::to_string(e.count) +
                           " inverse bind matrices for " + std::to_string(skin.joints.size()) +
                           " joints");
                }
                for (std::size_t j = 0; j < skin.joints.size(); ++j) {
                    float* m = glm::value_ptr(skin.inverse_bind[j]);
                    for (int k = 0; k < 16; ++k) {
                        m[k] = e.get(j, k);
                        if (!std::isfinite(m[k])) {
                            refuse(where + " has an inverse bind matrix that is not a number");
                        }
                    }
                }
            }
        }
    }

    void clips(Model& out) {
        std::size_t keys = 0;
        for (std::size_t ai = 0; ai < in_.animations.size(); ++ai) {
            const tg::Animation& a = in_.animations[ai];
            ModelClip& clip = out.clips.emplace_back();
            clip.name = a.name;
            for (std::size_t ci = 0; ci < a.channels.size(); ++ci) {
                const tg::AnimationChannel& ch = a.channels[ci];
                const std::string where =
                    "animation " + std::to_string(ai) + " channel " + std::to_string(ci);
                ClipPath path;
                if (ch.target_path == "translation") {
                    path = ClipPath::translation;
                } else if (ch.target_path == "rotation") {
                    path = ClipPath::rotation;
                } else if (ch.target_path == "scale") {
                    path = ClipPath::scale;
                } else {
                    continue;  // morph weights: nothing here has morph targets
                }
                at(out.nodes, ch.target_node, "node", where);
                const tg::AnimationSampler& s = at(a.samplers, ch.sampler, "sampler", where);
                ClipChannel& c = clip.channels.emplace_back();
                c.node = ch.target_node;
                c.path = path;
                const bool cubic = s.interpolation == "CUBICSPLINE";
                c.interpolation =
                    s.interpolation == "STEP" ? ClipInterpolation::step : ClipInterpolation::linear;
                const Elements in = elements(s.input, where + " times", {TINYGLTF_TYPE_SCALAR},
                                             {TINYGLTF_COMPONENT_TYPE_FLOAT});
                const bool rotation = path == ClipPath::rotation;
                const Elements values = elements(
                    s.output, where + " values",
                    {rotation ? TINYGLTF_TYPE_VEC4 : TINYGLTF_TYPE_VEC3},
                    rotation ? std::initializer_list<int>{TINYGLTF_COMPONENT_TYPE_FLOAT,
                                                          TINYGLTF_COMPONENT_TYPE_BYTE,
                                                          TINYGLTF_COMPONENT_TYPE_SHORT,
                                                          TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                                                          TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT}
                             : std::initializer_list<int>{TINYGLTF_COMPONENT_TYPE_FLOAT});
                const std::size_t per_key = cubic ? 3 : 1;
                if (in.count == 0 || values.count != in.count * per_key) {
                    refuse(where + " has " + std::to_string(values.count) + " values for " +
                           std::to_string(in.count) + " times");
                }
                keys += in.count;
                if (keys > limits_.max_keys) {
                    refuse("has more than " + std::to_string(limits_.max_keys) + " animation keys");
                }
                c.times.resize(in.count);
                c.values.resize(in.count);
                for (std::size_t k = 0; k < in.count; ++k) {
                    const float t = in.get(k, 0);
                    if (!std::isfinite(t) || t < 0 || (k > 0 && t < c.times[k - 1])) {
                        refuse(where + " has times that are not increasing");
                    }
                    c.times[k] = t;
                    const std::size_t at_key = k * per_key + (cubic ? 1 : 0);
                    Vec4 v(values.get(at_key, 0), values.get(at_key, 1), values.get(at_key, 2),
                           rotation ? values.get(at_key, 3) : 0.0f);
                    if (!std::isfinite(v.x + v.y + v.z + v.w)) {
                        refuse(where + " has a value that is not a number");
                    }
                    if (rotation) {
                        const float len = glm::length(v);
                        v = len > 1e-6f ? v / len : Vec4(0, 0, 0, 1);
                    }
                    c.values[k] = v;
                }
                clip.duration = std::max(clip.duration, c.times.back());
            }
        }
    }

    // A skinned mesh may only name joints its skin has.
    void check_mesh_joints(const Model& out) {
        std::vector<int> mesh_max(out.meshes.size(), -1);
        std::size_t p = 0;
        for (std::size_t m = 0; m < out.meshes.size(); ++m) {
            for (std::size_t k = 0; k < out.meshes[m].primitives.size(); ++k, ++p) {
                mesh_max[m] = std::max(mesh_max[m], max_joint_[p]);
            }
        }
        for (std::size_t i = 0; i < out.nodes.size(); ++i) {
            const ModelNode& n = out.nodes[i];
            if (n.skin < 0) {
                continue;
            }
            const auto joints = out.skins[static_cast<std::size_t>(n.skin)].joints.size();
            if (mesh_max[static_cast<std::size_t>(n.mesh)] >= static_cast<int>(joints)) {
                refuse("mesh " + std::to_string(n.mesh) + " is bound to joint " +
                       std::to_string(mesh_max[static_cast<std::size_t>(n.mesh)]) + " of skin " +
                       std::to_string(n.skin) + ", which has " + std::to_string(joints));
            }
        }
    }

    const tg::Model& in_;
    const ModelLimits& limits_;
    std::size_t vertex_total_ = 0;
    std::size_t index_total_ = 0;
    int prim_max_joint_ = -1;
    std::vector<int> max_joint_;  // per primitive in mesh order
};

// glTF is right-handed (a model facing +z has its right hand at -x); the engine's axes are
// left-handed (facing +z, right is +x). Mirroring x keeps a character's right hand on its right;
// it also turns every triangle inside out, so each one's winding is reversed to keep
// cross(b - a, c - a) pointing outwards.
void mirror_x(Model& m) {
    auto point = [](Vec3& v) { v.x = -v.x; };
    // A rotation seen in a mirror across x = 0 turns the other way about y and z.
    auto rotation = [](Quat& q) {
        q.y = -q.y;
        q.z = -q.z;
    };
    for (ModelMesh& mesh : m.meshes) {
        for (ModelPrimitive& p : mesh.primitives) {
            for (ModelVertex& v : p.vertices) {
                point(v.position);
                point(v.normal);
            }
            for (std::size_t i = 0; i + 2 < p.indices.size(); i += 3) {
                std::swap(p.indices[i + 1], p.indices[i + 2]);
            }
        }
    }
    for (ModelNode& n : m.nodes) {
        point(n.translation);
        rotation(n.rotation);
    }
    const glm::mat4 flip = glm::scale(glm::mat4(1.0f), Vec3(-1, 1, 1));
    for (ModelSkin& s : m.skins) {
        for (glm::mat4& ibm : s.inverse_bind) {
            ibm = flip * ibm * flip;
        }
    }
    for (ModelClip& c : m.clips) {
        for (ClipChannel& ch : c.channels) {
            for (Vec4& v : ch.values) {
                if (ch.path == ClipPath::translation) {
                    v.x = -v.x;
                } else if (ch.path == ClipPath::rotation) {
                    v.y = -v.y;
                    v.z = -v.z;
                }
            }
        }
    }
}

// How far a clip may carry a part beyond the rest pose's ball, as a share of its radius (an arm
// raised over the head, a blade swung out).
constexpr float bounds_margin = 0.6f;

void measure_bounds(Model& m) {
    Pose rest;
    rest_pose(m, rest);
    std::vector<glm::mat4> world;
    world_matrices(m, rest, world);
    Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (int n : m.mesh_nodes) {
        const ModelNode& node = m.nodes[static_cast<std::size_t>(n)];
        // A skinned mesh's vertices are already in the model's space at rest.
        const glm::mat4 at = node.skin >= 0 ? glm::mat4(1.0f) : world[static_cast<std::size_t>(n)];
        for (const ModelPrimitive& p : m.meshes[static_cast<std::size_t>(node.mesh)].primitives) {
            for (const ModelVertex& v : p.vertices) {
                const Vec3 w = Vec3(at * Vec4(v.position, 1));
                lo = glm::min(lo, w);
                hi = glm::max(hi, w);
            }
        }
    }
    if (lo.x > hi.x) {
        return;
    }
    m.bounds_center = (lo + hi) * 0.5f;
    m.bounds_radius = glm::length(hi - lo) * 0.5f * (1 + bounds_margin);
}

// Keeps the image's bytes as the file has them; decode_model_image decodes them on demand.
bool keep_encoded(tg::Image* image, const int, std::string*, std::string*, int, int,
                  const unsigned char* bytes, int size, void*) {
    if (size < 0 || (size > 0 && !bytes)) {
        return false;
    }
    image->image.assign(bytes, bytes + size);
    image->as_is = true;
    return true;
}

}  // namespace

std::shared_ptr<const Model> load_glb(std::span<const std::uint8_t> bytes, std::string file,
                                      std::string& error, const ModelLimits& limits) {
    try {
        check_container(bytes, limits);
        tg::TinyGLTF loader;
        loader.SetImageLoader(keep_encoded, nullptr);
        tg::Model in;
        std::string err, warn;
        if (!loader.LoadBinaryFromMemory(&in, &err, &warn, bytes.data(),
                                         static_cast<unsigned int>(bytes.size()))) {
            std::string why = err.empty() ? "is not a valid glTF file" : err;
            why.erase(std::remove(why.begin(), why.end(), '\n'), why.end());
            refuse(err.empty() ? why : "is not a valid glTF file: " + why);
        }
        auto model = std::make_shared<Model>();
        model->file = file;
        Builder(in, limits).build(*model);
        mirror_x(*model);
        measure_bounds(*model);
        for (const ModelMesh& m : model->meshes) {
            for (const ModelPrimitive& p : m.primitives) {
                model->triangle_count += p.indices.size() / 3;
            }
        }
        model->serial = next_serial++;
        return model;
    } catch (const Refusal& r) {
        error = file + " " + r.why;
    } catch (const std::exception& e) {
        error = file + " is not a valid glTF file: " + e.what();
    }
    return nullptr;
}

bool decode_model_image(const ModelImage& image, int& width, int& height,
                        std::vector<std::uint8_t>& rgba, std::string& error) {
    constexpr int max_side = 4096;
    if (image.encoded.empty() ||
        image.encoded.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        error = "the image is empty";
        return false;
    }
    const auto size = static_cast<int>(image.encoded.size());
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(image.encoded.data(), size, &w, &h, &channels) || w <= 0 || h <= 0) {
        error = "the image is neither PNG nor JPEG";
        return false;
    }
    if (w > max_side || h > max_side) {
        error = "the image is " + std::to_string(w) + " x " + std::to_string(h) + ", larger than " +
                std::to_string(max_side) + " x " + std::to_string(max_side);
        return false;
    }
    stbi_uc* pixels = stbi_load_from_memory(image.encoded.data(), size, &w, &h, &channels, 4);
    if (!pixels) {
        error = std::string("the image does not decode: ") + stbi_failure_reason();
        return false;
    }
    width = w;
    height = h;
    rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(pixels);
    return true;
}

}  // namespace viza
