#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace viza::test {

// Writes small binary glTF files for tests: the JSON is built by hand so that a test can break
// any part of it (an index out of range, an accessor too long) and see what the loader says.
struct GlbWriter {
    nlohmann::json gltf = {{"asset", {{"version", "2.0"}}}};
    std::vector<std::uint8_t> bin;  // the one buffer, unless the JSON sets "buffers" itself

    // Appends `bytes` to the binary chunk (4-byte aligned) and a buffer view over them.
    int view(const void* data, std::size_t bytes) {
        while (bin.size() % 4) {
            bin.push_back(0);
        }
        const std::size_t at = bin.size();
        bin.resize(at + bytes);
        std::memcpy(bin.data() + at, data, bytes);
        gltf["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", at}, {"byteLength", bytes}});
        return static_cast<int>(gltf["bufferViews"].size()) - 1;
    }
    // A float accessor of `type` ("SCALAR", "VEC3", "MAT4", ...) over `values`.
    int floats(const std::vector<float>& values, const char* type, int per_element) {
        const int v = view(values.data(), values.size() * sizeof(float));
        return accessor(v, 5126, values.size() / static_cast<std::size_t>(per_element), type);
    }
    int accessor(int buffer_view, int component_type, std::size_t count, const char* type) {
        gltf["accessors"].push_back({{"bufferView", buffer_view},
                                     {"componentType", component_type},
                                     {"count", count},
                                     {"type", type}});
        return static_cast<int>(gltf["accessors"].size()) - 1;
    }

    std::vector<std::uint8_t> bytes() const {
        nlohmann::json j = gltf;
        if (!bin.empty() && !j.contains("buffers")) {
            j["buffers"] = {{{"byteLength", bin.size()}}};
        }
        std::string text = j.dump();
        while (text.size() % 4) {
            text.push_back(' ');
        }
        std::vector<std::uint8_t> body = bin;
        while (body.size() % 4) {
            body.push_back(0);
        }
        std::vector<std::uint8_t> out;
        auto u32 = [&](std::uint32_t v) {
            for (int i = 0; i < 4; ++i) {
                out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
            }
        };
        const std::size_t total = 12 + 8 + text.size() + (body.empty() ? 0 : 8 + body.size());
        out.insert(out.end(), {'g', 'l', 'T', 'F'});
        u32(2);
        u32(static_cast<std::uint32_t>(total));
        u32(static_cast<std::uint32_t>(text.size()));
        out.insert(out.end(), {'J', 'S', 'O', 'N'});
        out.insert(out.end(), text.begin(), text.end());
        if (!body.empty()) {
            u32(static_cast<std::uint32_t>(body.size()));
            out.insert(out.end(), {'B', 'I', 'N', 0});
            out.insert(out.end(), body.begin(), body.end());
        }
        return out;
    }
};

// A two-joint skin, as small as it gets: "root" at the origin with the child "tip" 1 m up, and a
// strip of two triangles from y = 0 to y = 2 whose lower vertices follow "root" and upper ones
// "tip". Clips (in glTF axes, before the loader mirrors x):
//   "Bend" (linear, 1 s): "tip" turns from rest to 90 degrees about +z;
//   "Hop"  (step, 1 s): "root" at y = 0 until 0.5 s, then at y = 2;
//   "Slide" (linear, 2 s): "root" moves from x = 0 to x = 4 (glTF x).
inline GlbWriter two_joint_skin() {
    GlbWriter w;
    const std::vector<float> positions = {-0.1f, 0, 0, 0.1f, 0, 0, -0.1f, 2, 0, 0.1f, 2, 0};
    const std::vector<std::uint16_t> indices = {0, 1, 2, 1, 3, 2};
    const std::vector<std::uint8_t> joints = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    const std::vector<float> weights = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    const int pos = w.floats(positions, "VEC3", 3);
    const int idx = w.accessor(w.view(indices.data(), indices.size() * 2), 5123, 6, "SCALAR");
    const int jnt = w.accessor(w.view(joints.data(), joints.size()), 5121, 4, "VEC4");
    const int wgt = w.floats(weights, "VEC4", 4);
    // Inverse bind matrices, column major: identity, and a move 1 m down for "tip".
    const std::vector<float> ibm = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0,  0, 1,
                                    1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1};
    const int inv = w.floats(ibm, "MAT4", 16);
    nlohmann::json primitive;
    primitive["attributes"] = {{"POSITION", pos}, {"JOINTS_0", jnt}, {"WEIGHTS_0", wgt}};
    primitive["indices"] = idx;
    primitive["material"] = 0;
    nlohmann::json mesh;
    mesh["name"] = "strip";
    mesh["primitives"] = nlohmann::json::array({primitive});
    w.gltf["meshes"] = nlohmann::json::array({mesh});
    nlohmann::json material;
    material["pbrMetallicRoughness"]["baseColorFactor"] = {1, 0.5, 0.25, 1};
    w.gltf["materials"] = nlohmann::json::array({material});
    nlohmann::json root, tip, body, skin, scene;
    root["name"] = "root";
    root["children"] = {1};
    tip["name"] = "tip";
    tip["translation"] = {0, 1, 0};
    body["name"] = "body";
    body["mesh"] = 0;
    body["skin"] = 0;
    w.gltf["nodes"] = nlohmann::json::array({root, tip, body});
    skin["joints"] = {0, 1};
    skin["inverseBindMatrices"] = inv;
    w.gltf["skins"] = nlohmann::json::array({skin});
    scene["nodes"] = {0, 2};
    w.gltf["scenes"] = nlohmann::json::array({scene});
    w.gltf["scene"] = 0;
    const float s = 0.70710678f;
    const int bend_t = w.floats({0, 1}, "SCALAR", 1);
    const int bend_v = w.floats({0, 0, 0, 1, 0, 0, s, s}, "VEC4", 4);
    const int hop_t = w.floats({0, 0.5f, 1}, "SCALAR", 1);
    const int hop_v = w.floats({0, 0, 0, 0, 2, 0, 0, 2, 0}, "VEC3", 3);
    const int slide_t = w.floats({0, 2}, "SCALAR", 1);
    const int slide_v = w.floats({0, 0, 0, 4, 0, 0}, "VEC3", 3);
    auto clip = [](const char* name, int node, const char* path, const char* interpolation,
                   int input, int output) {
        nlohmann::json channel, sampler, clip;
        channel["sampler"] = 0;
        channel["target"]["node"] = node;
        channel["target"]["path"] = path;
        sampler["input"] = input;
        sampler["output"] = output;
        sampler["interpolation"] = interpolation;
        clip["name"] = name;
        clip["channels"] = nlohmann::json::array({channel});
        clip["samplers"] = nlohmann::json::array({sampler});
        return clip;
    };
    w.gltf["animations"] = {clip("Bend", 1, "rotation", "LINEAR", bend_t, bend_v),
                            clip("Hop", 0, "translation", "STEP", hop_t, hop_v),
                            clip("Slide", 0, "translation", "LINEAR", slide_t, slide_v)};
    return w;
}

// Gives the strip's material a 2 x 1 PNG texture: a red pixel, then a blue one, and the strip
// texture coordinates across it.
inline void add_texture(GlbWriter& w) {
    static const std::uint8_t png[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
        0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xf4,
        0x22, 0x7f, 0x8a, 0x00, 0x00, 0x00, 0x0e, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
        0xcf, 0xc0, 0x00, 0x42, 0xff, 0x01, 0x0f, 0xf9, 0x03, 0xfd, 0x85, 0x11, 0x99, 0x76, 0x00,
        0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    const int image_view = w.view(png, sizeof png);
    w.gltf["images"] = {{{"bufferView", image_view}, {"mimeType", "image/png"}}};
    w.gltf["textures"] = {{{"source", 0}}};
    w.gltf["materials"][0]["pbrMetallicRoughness"]["baseColorTexture"]["index"] = 0;
    w.gltf["meshes"][0]["primitives"][0]["attributes"]["TEXCOORD_0"] =
        w.floats({0, 0, 1, 0, 0, 1, 1, 1}, "VEC2", 2);
}

}  // namespace viza::test
