#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/model/model.h"
#include "engine/platform/application.h"
#include "engine/render/bone_attachment.h"
#include "engine/render/camera.h"
#include "engine/render/frame.h"
#include "engine/render/frame_builder.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/model_renderer.h"
#include "engine/standard/standard_engine.h"
#include "engine/time/clock.h"
#include "tests/support/glb_fixture.h"
#include "tests/support/temp_folder.h"

namespace viza::test {
namespace {

using ::testing::HasSubstr;

// The two-joint strip (tests/support/glb_fixture.h) on an object with a capsule, "Bend" played by
// the controller's only state, seen by a camera.
class ModelFrame : public ::testing::Test {
protected:
    ModelFrame() : dir_("models"), engine_(config(dir_.path())), log_(engine_.log()) {
        dir_.write("models/strip.glb", two_joint_skin().bytes());
        dir_.write("models/broken.glb", std::string("glTF but not really"));
        dir_.write("animators/bend.json", R"({"layers": [{"states": [
            {"name": "Bending", "clip": "Bend", "length": 1}]}]})");
        Application::of(engine_).set_screen_size(640, 480);
        engine_.create_object("Camera").add_component<Camera>();
        static_cast<SimulatedClock&>(engine_.clock()).set_step(0.25);
        person = &engine_.create_object("Person");
        person->transform().set_position({3, 0, 10});
        shape = &person->add_component<MeshRenderer>();
        shape->shape = MeshShape::capsule;
        head = &engine_.create_object("Head", &person->transform()).add_component<MeshRenderer>();
        model = &person->add_component<ModelRenderer>();
        model->model = "models/strip.glb";
    }
    static EngineConfig config(const std::filesystem::path& dir) {
        EngineConfig c;
        c.assets_dir = dir;
        return c;
    }
    const Frame& build() {
        build_frame(engine_, frame_);
        return frame_;
    }
    BoneAttachment& attach(const char* name, const char* bone) {
        GameObject& go = engine_.create_object(name);
        go.transform().set_position({100, 100, 100});  // the attachment ignores it
        go.add_component<MeshRenderer>();
        auto& a = go.add_component<BoneAttachment>();
        a.model = person;
        a.bone = bone;
        return a;
    }

    TempFolder dir_;
    StandardEngine engine_;
    LogCapture log_;
    Frame frame_;
    GameObject* person = nullptr;
    MeshRenderer* shape = nullptr;
    MeshRenderer* head = nullptr;
    ModelRenderer* model = nullptr;
};

TEST_F(ModelFrame, AModelDrawsInPlaceOfTheShapesOfItsObject) {
    const Frame& f = build();
    ASSERT_EQ(f.models.size(), 1u);
    EXPECT_EQ(f.models[0].model->file, "models/strip.glb");
    EXPECT_TRUE(f.shapes.empty());  // neither the capsule nor the head below it
    // One matrix for the mesh node, then the skin's two joints, all in world space.
    ASSERT_EQ(f.model_matrices.size(), 3u);
    const Vec3 at = Vec3(f.model_matrices[1] * Vec4(0, 0, 0, 1));
    EXPECT_NEAR(glm::distance(at, Vec3(3, 0, 10)), 0.0f, 1e-5f);

    model->hide_shapes = false;
    EXPECT_EQ(build().shapes.size(), 2u);
}

TEST_F(ModelFrame, AModelOutOfViewIsLeftOutAndKeepsItsShapesHidden) {
    person->transform().set_position({0, 0, -10});  // behind the camera
    EXPECT_TRUE(build().models.empty());
    EXPECT_TRUE(frame_.shapes.empty());
    person->transform().set_position({-9, 0, 10});  // off to the left, yet partly in view
    ASSERT_EQ(build().models.size(), 1u);
    EXPECT_TRUE(frame_.models[0].in_view);
    // Just outside the view: its shadow may fall into it, so it comes for the shadow map only.
    const float radius = model->loaded()->bounds_radius;
    ASSERT_GT(radius, 0.5f);
    person->transform().set_position({-9 - 2 * radius, 0, 10});
    ASSERT_EQ(build().models.size(), 1u);
    EXPECT_FALSE(frame_.models[0].in_view);
    person->transform().set_position({-30, 0, 10});
    EXPECT_TRUE(build().models.empty());
}

TEST_F(ModelFrame, ARefusedModelIsOneLineAndTheObjectKeepsItsShapes) {
    model->model = "models/broken.glb";
    for (int i = 0; i < 3; ++i) {
        const Frame& f = build();
        EXPECT_TRUE(f.models.empty());
        EXPECT_EQ(f.shapes.size(), 2u);
    }
    ASSERT_EQ(log_.errors(), 1);
    EXPECT_THAT(log_.lines()[0].text, HasSubstr("model refused: models/broken.glb is truncated"));
    model->model = "models/missing.glb";
    build();
    EXPECT_EQ(log_.errors(), 2);
    EXPECT_THAT(log_.lines()[1].text, HasSubstr("models/missing.glb"));
}

// A model's far level of detail (models/far/NAME) rides along in the frame when its skeleton is
// the model's; a missing one is no error, a broken or mismatched one is one line, once, and the
// model is drawn at every distance.
TEST_F(ModelFrame, AFarLevelOfDetailRidesAlongWhenItsSkeletonIsTheModels) {
    GlbWriter renamed = two_joint_skin();
    renamed.gltf["nodes"][1]["name"] = "end";
    GlbWriter extra = two_joint_skin();
    extra.gltf["nodes"].push_back({{"name", "spare"}});
    GlbWriter other_skin = two_joint_skin();
    other_skin.gltf["skins"][0]["joints"] = {1, 0};
    struct Case {
        const char* far_bytes_name;
        std::vector<std::uint8_t> far;  // empty: no far file
        const char* line;               // nullptr: no error
    };
    const Case cases[] = {
        {"none", {}, nullptr},
        {"same", two_joint_skin().bytes(), nullptr},
        {"renamed", renamed.bytes(), "models/far/renamed.glb: its node 1 is \"end\""},
        {"extra", extra.bytes(), "models/far/extra.glb: it has 4 nodes, the model 3"},
        {"other_skin", other_skin.bytes(), "its skin 0 has other joints than the model's"},
        {"broken", {'g', 'l', 'T', 'F'}, "models/far/broken.glb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.far_bytes_name);
        const std::string name = c.far_bytes_name;
        dir_.write("models/" + name + ".glb", two_joint_skin().bytes());
        if (!c.far.empty()) {
            dir_.write("models/far/" + name + ".glb", c.far);
        }
        model->model = "models/" + name + ".glb";
        const int errors = log_.errors();
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(build().models.size(), 1u);
            const Model* far = frame_.models[0].far;
            if (c.line || c.far.empty()) {
                EXPECT_EQ(far, nullptr);
            } else {
                ASSERT_NE(far, nullptr);
                EXPECT_EQ(far->file, "models/far/" + name + ".glb");
            }
        }
        ASSERT_EQ(log_.errors(), errors + (c.line ? 1 : 0)) << "one line, once";
        if (c.line) {
            EXPECT_THAT(log_.lines().back().text, HasSubstr("far model refused"));
            EXPECT_THAT(log_.lines().back().text, HasSubstr(c.line));
        }
    }
}

TEST_F(ModelFrame, TheControllersClipPosesTheModel) {
    person->add_component<Animator>().set_controller("animators/bend.json");
    engine_.run_frames(2);  // half a second into the one-second bend: 45 degrees
    const auto tip = model->bone_world_matrix("tip");
    ASSERT_TRUE(tip);
    const glm::mat4 expected = glm::translate(glm::mat4(1), Vec3(3, 1, 10)) *
                               glm::rotate(glm::mat4(1), glm::radians(-45.0f), Vec3(0, 0, 1));
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            EXPECT_NEAR((*tip)[c][r], expected[c][r], 1e-5f);
        }
    }
    EXPECT_FALSE(model->bone_world_matrix("no such bone"));
}

TEST_F(ModelFrame, AnAttachedObjectIsDrawnAtItsBoneWithItsOffset) {
    person->add_component<Animator>().set_controller("animators/bend.json");
    BoneAttachment& sword = attach("Sword", "tip");
    sword.position = {0, 0.5f, 0};
    engine_.run_frames(4);  // the bend is over: the tip points along the engine's +x
    const Frame& f = build();
    ASSERT_EQ(f.shapes.size(), 1u);
    const Vec3 at = Vec3(f.shapes[0].model * Vec4(0, 0, 0, 1));
    EXPECT_NEAR(glm::distance(at, Vec3(3.5f, 1, 10)), 0.0f, 1e-4f);
    // Only the drawing moved: the object's transform (and any collider on it) did not.
    EXPECT_EQ(sword.transform().position(), Vec3(100, 100, 100));
}

TEST_F(ModelFrame, AMissingBoneDrawsTheObjectWhereItIsWithOneLine) {
    attach("Lost", "wing");
    for (int i = 0; i < 2; ++i) {
        const Frame& f = build();
        ASSERT_EQ(f.shapes.size(), 1u);
        EXPECT_EQ(Vec3(f.shapes[0].model[3]), Vec3(100, 100, 100));
    }
    EXPECT_EQ(log_.errors(), 1);
    EXPECT_THAT(log_.lines()[0].text, HasSubstr("no bone \"wing\" in models/strip.glb"));
}

// A put-away stand-in shows only while its twin is hidden and was the last of its siblings shown.
TEST_F(ModelFrame, AStandInShowsWhileItsTwinIsTheOnePutAway) {
    GameObject& hand = engine_.create_object("Hand");
    GameObject& first = engine_.create_object("First", &hand.transform());
    GameObject& second = engine_.create_object("Second", &hand.transform());
    first.set_active(false);
    second.set_active(false);
    BoneAttachment& back_first = attach("BackFirst", "root");
    BoneAttachment& back_second = attach("BackSecond", "root");
    back_first.twin = &first;
    back_second.twin = &second;
    auto shown = [&] {
        std::string s;
        build();
        s += back_first.shown_now() ? "first " : "";
        s += back_second.shown_now() ? "second" : "";
        return s;
    };
    EXPECT_EQ(shown(), "first ");  // nothing shown yet: the first sibling is the one put away
    second.set_active(true);
    EXPECT_EQ(shown(), "");  // in the hand: no stand-in
    second.set_active(false);
    EXPECT_EQ(shown(), "second");
    EXPECT_EQ(build().shapes.size(), 1u);
}

}  // namespace
}  // namespace viza::test
