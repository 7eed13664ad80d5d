#include <gtest/gtest.h>

#include <string>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/standard/standard_engine.h"
#include "engine/ui/widgets.h"
#include "game/effects/effect_button.h"
#include "game/effects/model_swapper.h"
#include "game/effects/self_removing_effect.h"
#include "game/effects/third_person_camera.h"
#include "game/game_types.h"

// The cast viewer's behaviours on small scenes; the viewer scene itself, driven by taps, is
// tests/scenarios/gallery.scenario.

namespace viza {
namespace {

struct ViewerEngine {
    ViewerEngine() : log(engine.log()) { register_game_types(TypeRegistry::global()); }
    StandardEngine engine;  // frames of 1/60 s
    LogCapture log;

    int live_objects() {
        int n = 0;
        engine.for_each_object([&n](GameObject&) { ++n; });
        return n;
    }
};

// --- third-person camera ---------------------------------------------------------------------

TEST(ThirdPersonCamera, FollowsInTheTargetsAxesAndCyclesItsViewpoints) {
    ViewerEngine t;
    GameObject& hero = t.engine.create_object("Hero");
    hero.transform().set_position({10, 0, 5});
    hero.transform().set_euler_angles({0, 90, 0});  // facing +x
    hero.transform().set_local_scale({3, 3, 3});    // the offsets are not scaled
    GameObject& cam = t.engine.create_object("Cam");
    auto& rig = cam.add_component<ThirdPersonCamera>();
    rig.target = &hero;
    rig.viewpoints = {{0, 2, -4}, {1, 1, 0}, {0, 5, 8}};
    rig.lookHeight = 1;
    struct Step {
        Vec3 place;
    };
    // Behind a hero facing +x is -x; its left (+x of its own axes) is world -z.
    const Step steps[] = {{{6, 2, 5}}, {{10, 1, 4}}, {{18, 5, 5}}, {{6, 2, 5}}};
    for (const Step& s : steps) {
        t.engine.frame();
        SCOPED_TRACE(rig.view);
        EXPECT_TRUE(math::approx(cam.transform().position(), s.place, 1e-4f));
        const Vec3 to_focus = glm::normalize(Vec3(10, 1, 5) - s.place);
        EXPECT_TRUE(math::approx(cam.transform().forward(), to_focus, 1e-4f));
        rig.PressChangeView();
    }
    // It follows the target as it moves.
    rig.view = 0;
    hero.transform().set_position({0, 0, 0});
    t.engine.frame();
    EXPECT_TRUE(math::approx(cam.transform().position(), Vec3(-4, 2, 0), 1e-4f));
    EXPECT_EQ(t.log.errors(), 0);
}

TEST(ThirdPersonCamera, BadSceneDataIsOneErrorAndNeverACrash) {
    {
        ViewerEngine t;
        GameObject& cam = t.engine.create_object("Cam");
        cam.transform().set_position({1, 2, 3});
        auto& rig = cam.add_component<ThirdPersonCamera>();
        rig.target = &t.engine.create_object("Hero");
        rig.viewpoints.clear();
        t.engine.run_frames(3);
        rig.PressChangeView();
        EXPECT_TRUE(math::approx(cam.transform().position(), Vec3(1, 2, 3), 1e-6f));
        EXPECT_EQ(t.log.errors(), 1);
        EXPECT_TRUE(t.log.contains_part("ThirdPersonCamera on \"Cam\": no viewpoints"));
    }
    for (int view : {-1, 3, 1000}) {
        SCOPED_TRACE(view);
        ViewerEngine t;
        GameObject& cam = t.engine.create_object("Cam");
        auto& rig = cam.add_component<ThirdPersonCamera>();
        rig.target = &t.engine.create_object("Hero");
        rig.view = view;
        t.engine.run_frames(3);
        EXPECT_EQ(rig.view, 0);
        EXPECT_TRUE(math::approx(cam.transform().position(), rig.viewpoints[0], 1e-5f));
        EXPECT_EQ(t.log.errors(), 1);
    }
    // No target: the camera stays put, quietly (a target that went away is not scene data).
    ViewerEngine t;
    GameObject& cam = t.engine.create_object("Cam");
    cam.add_component<ThirdPersonCamera>();
    t.engine.run_frames(2);
    EXPECT_TRUE(math::approx(cam.transform().position(), Vec3(0), 1e-6f));
    EXPECT_EQ(t.log.errors(), 0);
}

// --- swapper ---------------------------------------------------------------------------------

struct SwapperScene {
    explicit SwapperScene(ViewerEngine& t, int models) {
        GameObject& menu = t.engine.create_object("Menu");
        label = &menu.add_component<UILabel>();
        swapper = &menu.add_component<ModelSwapper>();
        swapper->menuLabel = label;
        for (int i = 0; i < models; ++i) {
            GameObject& m = t.engine.create_object("m" + std::to_string(i));
            objects.push_back(&m);
            swapper->models.emplace_back(&m);
        }
    }
    std::string actives() const {
        std::string s;
        for (GameObject* m : objects) {
            s += m->active_self() ? '1' : '0';
        }
        return s;
    }
    UILabel* label;
    ModelSwapper* swapper;
    std::vector<GameObject*> objects;
};

TEST(ModelSwapper, ShowsOneModelAtATimeAndTheMenuWrapsBothWays) {
    ViewerEngine t;
    SwapperScene s(t, 3);
    s.swapper->current = 1;
    t.engine.frame();
    EXPECT_EQ(s.actives(), "010");
    EXPECT_EQ(s.label->text(), "2/3 m1");
    s.swapper->PressNext();
    s.swapper->PressNext();
    EXPECT_EQ(s.actives(), "100");
    EXPECT_EQ(s.label->text(), "1/3 m0");
    s.swapper->PressPrevious();
    EXPECT_EQ(s.actives(), "001");
    EXPECT_EQ(s.swapper->shown(), s.objects[2]);
    EXPECT_EQ(s.label->text(), "3/3 m2");
    EXPECT_EQ(t.log.errors(), 0);
}

TEST(ModelSwapper, RemovedModelsAreSteppedOverAndBadDataIsAnError) {
    {
        ViewerEngine t;
        SwapperScene s(t, 4);
        s.swapper->set_enabled(false);  // its first frame comes after two models went
        t.engine.destroy(s.objects[0]);
        t.engine.destroy(s.objects[2]);
        s.objects = {s.objects[1], s.objects[3]};
        t.engine.frame();
        s.swapper->set_enabled(true);
        t.engine.frame();
        EXPECT_EQ(s.label->text(), "2/4 m1");
        s.swapper->PressNext();
        EXPECT_EQ(s.label->text(), "4/4 m3");
        s.swapper->PressNext();
        EXPECT_EQ(s.label->text(), "2/4 m1");
        EXPECT_EQ(s.actives(), "10");
        EXPECT_EQ(t.log.errors(), 0);
    }
    {
        ViewerEngine t;
        SwapperScene s(t, 2);
        s.swapper->current = 7;
        t.engine.frame();
        EXPECT_EQ(s.actives(), "10");
        EXPECT_EQ(t.log.errors(), 1);
        EXPECT_TRUE(t.log.contains_part("current 7 is not one of the 2 models"));
    }
    {
        ViewerEngine t;
        SwapperScene s(t, 0);
        t.engine.frame();
        s.swapper->PressNext();
        s.swapper->PressPrevious();
        EXPECT_EQ(s.swapper->shown(), nullptr);
        EXPECT_EQ(s.label->text(), "-");
        EXPECT_EQ(t.log.errors(), 3);
        EXPECT_TRUE(t.log.contains_part("ModelSwapper on \"Menu\": no models to show"));
    }
}

// --- effect button ---------------------------------------------------------------------------

TEST(EffectButton, AttacksWithTheTriggerOrSpawnsTheEffectOnTheSelectedModel) {
    ViewerEngine t;
    SwapperScene s(t, 3);
    s.objects[0]->add_component<Animator>().add_parameter("Play", ParamKind::trigger);
    // An animation controller without the trigger counts as none: the effect plays.
    s.objects[2]->add_component<Animator>().add_parameter("Hello", ParamKind::boolean);
    s.objects[1]->transform().set_position({4, 0, 0});
    s.objects[1]->transform().set_euler_angles({0, 90, 0});
    GameObject& slash = t.engine.create_object("Slash");
    slash.add_component<SelfRemovingEffect>().lifetime = 0.5f;
    slash.set_active(false);  // a template parked in the scene
    GameObject& button = t.engine.create_object("Button");
    auto& play = button.add_component<EffectButton>();
    play.swapper = s.swapper;
    play.effect = &slash;
    play.effectOffset = {0, 1, 2};
    t.engine.frame();
    const int before = t.live_objects();

    play.PressEffect();
    EXPECT_TRUE(s.objects[0]->get_component<Animator>()->is_trigger_set("Play"));
    EXPECT_EQ(t.live_objects(), before);

    s.swapper->PressNext();
    play.PressEffect();
    ASSERT_EQ(t.live_objects(), before + 1);
    GameObject* copy = nullptr;
    t.engine.for_each_object(
        [&](GameObject& go) { copy = go.name() == "Slash" && &go != &slash ? &go : copy; });
    ASSERT_TRUE(copy);
    EXPECT_TRUE(math::approx(copy->transform().position(), Vec3(6, 1, 0), 1e-4f));

    s.swapper->PressNext();
    play.PressEffect();
    EXPECT_EQ(t.live_objects(), before + 2);
    t.engine.run_frames(31);  // the copies remove themselves
    EXPECT_EQ(t.live_objects(), before);
    EXPECT_EQ(t.log.errors(), 0);
}

TEST(EffectButton, NothingToPlayIsAnErrorLine) {
    struct Case {
        const char* name;
        bool swapper;
        bool model;
        const char* error;
    };
    const Case cases[] = {
        {"no swapper and no target", false, false, "no model to play"},
        {"a swapper with nothing shown", true, false, "the swapper shows no model"},
        {"a target without trigger or effect", false, true,
         "\"Prop\" has no trigger \"Play\" and there is no effect to play instead"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerEngine t;
        GameObject& button = t.engine.create_object("Button");
        auto& play = button.add_component<EffectButton>();
        if (c.swapper) {
            play.swapper = &t.engine.create_object("Menu").add_component<ModelSwapper>();
        }
        if (c.model) {
            play.target = &t.engine.create_object("Prop");
        }
        t.engine.frame();
        t.log.clear();
        const int before = t.live_objects();
        play.PressEffect();
        EXPECT_EQ(t.live_objects(), before);
        EXPECT_EQ(t.log.errors(), 1);
        EXPECT_TRUE(t.log.contains_part(std::string("EffectButton on \"Button\": ") + c.error));
    }
}

}  // namespace
}  // namespace viza
