#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/model/gltf_loader.h"
#include "engine/model/pose.h"
#include "tests/support/glb_fixture.h"

namespace viza::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

std::shared_ptr<const Model> load(const GlbWriter& w, std::string& error,
                                  const ModelLimits& limits = {}) {
    const auto bytes = w.bytes();
    return load_glb(bytes, "models/test.glb", error, limits);
}

void expect_near(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

Vec3 apply(const glm::mat4& m, Vec3 p) {
    return Vec3(m * Vec4(p, 1));
}

TEST(GltfLoader, ReadsTheTwoJointSkinInTheEnginesAxes) {
    std::string error;
    const auto m = load(two_joint_skin(), error);
    ASSERT_TRUE(m) << error;
    ASSERT_EQ(m->nodes.size(), 3u);
    EXPECT_EQ(m->find_node("tip"), 1);
    EXPECT_EQ(m->nodes[1].parent, 0);
    EXPECT_EQ(m->order, (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(m->mesh_nodes, std::vector<int>{2});
    ASSERT_EQ(m->skins.size(), 1u);
    EXPECT_EQ(m->skins[0].joints, (std::vector<int>{0, 1}));
    ASSERT_EQ(m->clips.size(), 3u);
    EXPECT_EQ(m->find_clip("Slide"), 2);
    EXPECT_FLOAT_EQ(m->clips[2].duration, 2.0f);
    EXPECT_EQ(m->clips[1].channels[0].interpolation, ClipInterpolation::step);
    EXPECT_EQ(m->triangle_count, 2u);
    const Color c = m->materials[0].base_color;
    EXPECT_EQ(c, (Color{1, 0.5f, 0.25f, 1}));

    const ModelPrimitive& p = m->meshes[0].primitives[0];
    ASSERT_EQ(p.vertices.size(), 4u);
    // glTF's x = -0.1 is the engine's +0.1: mirrored so a right hand stays on the right ...
    expect_near(p.vertices[0].position, {0.1f, 0, 0});
    // ... and each triangle's winding is reversed with it, so its normal still points the way
    // the file's does (+z).
    const Vec3 a = p.vertices[p.indices[0]].position, b = p.vertices[p.indices[1]].position,
               d = p.vertices[p.indices[2]].position;
    EXPECT_GT(glm::cross(b - a, d - a).z, 0.0f);
    EXPECT_EQ(p.vertices[2].joints[0], 1);
    EXPECT_FLOAT_EQ(p.vertices[2].weights[0], 1.0f);
}

TEST(GltfLoader, KeepsTexturesEncodedUntilTheRendererDecodesThem) {
    GlbWriter w = two_joint_skin();
    add_texture(w);
    std::string error;
    const auto m = load(w, error);
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(m->materials[0].image, 0);
    ASSERT_EQ(m->images.size(), 1u);
    EXPECT_EQ(m->images[0].mime_type, "image/png");
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    ASSERT_TRUE(decode_model_image(m->images[0], width, height, rgba, error)) << error;
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 1);
    EXPECT_EQ(rgba, (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 255, 255}));
    EXPECT_EQ(m->meshes[0].primitives[0].vertices[3].uv, Vec2(1, 1));

    ModelImage junk{"image/png", {1, 2, 3}};
    EXPECT_FALSE(decode_model_image(junk, width, height, rgba, error));
    EXPECT_THAT(error, HasSubstr("neither PNG nor JPEG"));
}

// Every refusal is one line that starts with the file and names the fault; nothing crashes.
TEST(GltfLoader, RefusesBrokenFilesWithOneLineNamingTheFault) {
    using Change = std::function<void(GlbWriter&)>;
    struct Case {
        const char* name;
        Change change;
        const char* says;
        ModelLimits limits = {};
        std::function<void(std::vector<std::uint8_t>&)> bytes = nullptr;
    };
    ModelLimits small;
    small.max_file_bytes = 200;
    auto cut = [](std::size_t keep) {
        return [keep](std::vector<std::uint8_t>& b) { b.resize(std::min(b.size(), keep)); };
    };
    const Case cases[] = {
        {"empty", nullptr, "is empty", {}, cut(0)},
        {"cut in the header", nullptr, "is truncated", {}, cut(10)},
        {"cut in the binary chunk",
         nullptr,
         "is truncated",
         {},
         [](auto& b) { b.resize(b.size() - 40); }},
        {"not glTF", nullptr, "magic", {}, [](auto& b) { b[0] = 'X'; }},
        {"too large", nullptr, "over the limit", small},
        {"vertex index out of range",
         [](GlbWriter& w) {
             const std::vector<std::uint16_t> ix = {0, 1, 99};
             w.gltf["meshes"][0]["primitives"][0]["indices"] =
                 w.accessor(w.view(ix.data(), 6), 5123, 3, "SCALAR");
         },
         "is vertex 99 of 4"},
        {"accessor index out of range",
         [](GlbWriter& w) { w.gltf["meshes"][0]["primitives"][0]["attributes"]["POSITION"] = 42; },
         "names accessor 42"},
        {"accessor past its buffer view",
         [](GlbWriter& w) { w.gltf["accessors"][0]["count"] = 40; },
         "reaches past its buffer view"},
        {"buffer view past its buffer",
         [](GlbWriter& w) { w.gltf["bufferViews"][0]["byteLength"] = 100000; }, "past"},
        {"accessor of the wrong type",
         [](GlbWriter& w) { w.gltf["accessors"][0]["type"] = "VEC2"; }, "wrong type"},
        {"child node out of range", [](GlbWriter& w) { w.gltf["nodes"][1]["children"] = {7}; },
         "names node 7"},
        {"cycle in the node tree", [](GlbWriter& w) { w.gltf["nodes"][1]["children"] = {0}; },
         "cycle"},
        {"more joints than the renderer takes",
         [](GlbWriter& w) {
             for (int i = 3; i < 3 + 63; ++i) {
                 w.gltf["nodes"].push_back({{"name", "extra"}});
                 w.gltf["skins"][0]["joints"].push_back(i);
             }
         },
         "65 joints, more than the renderer takes (64)"},
        {"joint past its skin", [](GlbWriter& w) { w.gltf["skins"][0]["joints"] = {0}; },
         "bound to joint 1 of skin 0"},
        {"skin joint out of range",
         [](GlbWriter& w) {
             w.gltf["skins"][0]["joints"] = {0, 9};
         },
         "names node 9"},
        {"animation node out of range",
         [](GlbWriter& w) { w.gltf["animations"][0]["channels"][0]["target"]["node"] = 5; },
         "names node 5"},
        {"texture out of range",
         [](GlbWriter& w) {
             add_texture(w);
             w.gltf["textures"][0]["source"] = 4;
         },
         "names image 4"},
        {"material out of range",
         [](GlbWriter& w) { w.gltf["meshes"][0]["primitives"][0]["material"] = 3; },
         "names material 3"},
        {"lines, not triangles",
         [](GlbWriter& w) { w.gltf["meshes"][0]["primitives"][0]["mode"] = 1; },
         "not a triangle list"},
        {"an external buffer",
         [](GlbWriter& w) {
             w.gltf["buffers"] = {{{"byteLength", 8}, {"uri", "../../secret.bin"}}};
         },
         "not a valid glTF file"},
        {"deeply nested JSON",
         [](GlbWriter& w) {
             nlohmann::json deep = 0;
             for (int i = 0; i < 100; ++i) {
                 deep = nlohmann::json::array({deep});
             }
             w.gltf["extras"] = deep;
         },
         "nested deeper than 64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GlbWriter w = two_joint_skin();
        if (c.change) {
            c.change(w);
        }
        auto bytes = w.bytes();
        if (c.bytes) {
            c.bytes(bytes);
        }
        std::string error;
        EXPECT_FALSE(load_glb(bytes, "models/test.glb", error, c.limits));
        EXPECT_THAT(error, StartsWith("models/test.glb "));
        EXPECT_THAT(error, HasSubstr(c.says));
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

class ClipSampling : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        model = load(two_joint_skin(), error);
        ASSERT_TRUE(model) << error;
        rest_pose(*model, pose);
    }
    const ModelClip& clip(const char* name) {
        return model->clips[static_cast<std::size_t>(model->find_clip(name))];
    }
    std::shared_ptr<const Model> model;
    Pose pose;
};

TEST_F(ClipSampling, LinearStepAndSlerpBetweenKeysAndHeldOutsideThem) {
    struct Case {
        const char* clip;
        float seconds;
        int node;
        Vec3 translation;
        float turn_degrees;  // about the engine's -z (glTF's +z, mirrored)
    };
    const Case cases[] = {
        {"Slide", 0.5f, 0, {-1, 0, 0}, 0},  // a quarter of the way, in the mirrored x
        {"Slide", 2.0f, 0, {-4, 0, 0}, 0},
        {"Slide", 9.0f, 0, {-4, 0, 0}, 0},  // after the last key: the last value
        {"Slide", -1.0f, 0, {0, 0, 0}, 0},  // before the first: the first
        {"Hop", 0.49f, 0, {0, 0, 0}, 0},    // step: the earlier key until the next one's time
        {"Hop", 0.5f, 0, {0, 2, 0}, 0},
        {"Hop", 0.99f, 0, {0, 2, 0}, 0},
        {"Bend", 0.5f, 1, {0, 1, 0}, 45},  // slerp: halfway through the arc, not a lerp
        {"Bend", 0.25f, 1, {0, 1, 0}, 22.5f},
        {"Bend", 1.0f, 1, {0, 1, 0}, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.clip) + " at " + std::to_string(c.seconds));
        rest_pose(*model, pose);
        sample_clip(clip(c.clip), c.seconds, pose);
        const NodePose& p = pose[static_cast<std::size_t>(c.node)];
        expect_near(p.translation, c.translation);
        const Quat expected = glm::angleAxis(glm::radians(c.turn_degrees), Vec3(0, 0, -1));
        EXPECT_NEAR(std::abs(glm::dot(p.rotation, expected)), 1.0f, 1e-5f);
    }
}

// The shader's matrices, against ones worked out by hand.
TEST_F(ClipSampling, SkinningMatricesMatchHandComputedOnes) {
    std::vector<glm::mat4> world, skin;
    world_matrices(*model, pose, world);
    skinning_matrices(model->skins[0], world, skin);
    ASSERT_EQ(skin.size(), 2u);
    for (const glm::mat4& m : skin) {  // at rest every vertex stays where the file put it
        expect_near(apply(m, {0.3f, 1.7f, -0.2f}), {0.3f, 1.7f, -0.2f});
    }

    sample_clip(clip("Bend"), 1.0f, pose);
    sample_clip(clip("Slide"), 1.0f, pose);  // root at engine x = -2
    world_matrices(*model, pose, world);
    skinning_matrices(model->skins[0], world, skin);
    // root: a plain move. tip: T(-2, 1, 0) * Rz(-90 degrees) * inverse bind T(0, -1, 0).
    const glm::mat4 root = glm::translate(glm::mat4(1), Vec3(-2, 0, 0));
    const glm::mat4 tip = glm::translate(glm::mat4(1), Vec3(-2, 1, 0)) *
                          glm::rotate(glm::mat4(1), glm::radians(-90.0f), Vec3(0, 0, 1)) *
                          glm::translate(glm::mat4(1), Vec3(0, -1, 0));
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            EXPECT_NEAR(skin[0][col][row], root[col][row], 1e-5f);
            EXPECT_NEAR(skin[1][col][row], tip[col][row], 1e-5f);
        }
    }
    // The strip's top vertex (engine x = -0.1, y = 2) swings over to the engine's +x side.
    expect_near(apply(skin[1], {-0.1f, 2, 0}), {-2 + 1, 1.1f, 0});
}

TEST_F(ClipSampling, BlendingMixesTranslationsAndSlerpsRotations) {
    Pose bent = pose, slid = pose;
    sample_clip(clip("Bend"), 1.0f, bent);
    sample_clip(clip("Slide"), 2.0f, slid);
    Pose mixed = bent;
    blend_pose(mixed, slid, 0.25f);
    expect_near(mixed[0].translation, {-1, 0, 0});
    const Quat expected = glm::angleAxis(glm::radians(67.5f), Vec3(0, 0, -1));
    EXPECT_NEAR(std::abs(glm::dot(mixed[1].rotation, expected)), 1.0f, 1e-5f);
    Pose all = bent;
    blend_pose(all, slid, 1.0f);
    expect_near(all[0].translation, {-4, 0, 0});
}

// Every model the game ships loads, within the renderer's limits.
TEST(GltfLoader, EveryShippedModelLoads) {
    const std::filesystem::path dir = std::filesystem::path(VIZA_SOURCE_DIR) / "assets/models";
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".glb") {
            continue;
        }
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        std::string error;
        const auto m = load_glb(bytes, entry.path().filename().string(), error);
        ASSERT_TRUE(m) << error;
        EXPECT_GT(m->triangle_count, 0u);
        ++count;
    }
    EXPECT_GT(count, 0);
}

}  // namespace
}  // namespace viza::test

namespace viza::test {
namespace {

// The cast's conventions survive the change of axes: at rest Viza's right hand is on her right
// (+x), her head above it, and a weapon held in it points forward (+z) out of the fist.
TEST(GltfLoader, TheCastKeepsItsSidesInTheEnginesAxes) {
    const auto file = std::filesystem::path(VIZA_SOURCE_DIR) / "assets/models/viza_default.glb";
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    std::string error;
    const auto m = load_glb(bytes, "viza_default.glb", error);
    ASSERT_TRUE(m) << error;
    Pose pose;
    std::vector<glm::mat4> world;
    rest_pose(*m, pose);
    world_matrices(*m, pose, world);
    const glm::mat4& hand = world[static_cast<std::size_t>(m->find_node("hand.R"))];
    const glm::mat4& left = world[static_cast<std::size_t>(m->find_node("hand.L"))];
    const glm::mat4& head = world[static_cast<std::size_t>(m->find_node("head"))];
    EXPECT_GT(hand[3].x, 0.1f);
    EXPECT_LT(left[3].x, -0.1f);
    EXPECT_GT(head[3].y, 1.2f);
    const Vec3 blade = glm::normalize(Vec3(hand * Vec4(0, 1, 0, 0)));
    EXPECT_GT(blade.z, 0.9f) << blade.x << " " << blade.y << " " << blade.z;
}

}  // namespace
}  // namespace viza::test
