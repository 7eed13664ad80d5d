#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "engine/scene/scene_manager.h"
#include "tests/scene/scene_test_types.h"

namespace viza::test {
namespace {

using ::testing::ElementsAre;

EngineConfig config(bool threaded) {
    EngineConfig c = TestEngine::make_config();  // build list: lifecycle (0), second (1)
    c.threaded_loading = threaded;
    return c;
}

// Frames until `load` has reached `progress` (or failed), at most `limit` frames.
int frames_until(Engine& e, const AsyncLoad& load, float progress, int limit = 500) {
    int frames = 0;
    // The is_done test ends the wait for a failed load, and the frame limit keeps a stuck one from
    // hanging the run. Reaching the limit is not reported, so callers check progress or is_done
    // themselves.
    while (load.progress() < progress && !load.is_done() && frames < limit) {
        e.frame();
        ++frames;
        // With threaded loading, progress depends on elapsed time and not only on frames. Without
        // the pause, the frames allowed by the limit could all be spent before the loading thread
        // had done its work.
        if (e.config().threaded_loading) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return frames;
}

// Runs its tests against both loading modes; the bool parameter becomes threaded_loading. The
// frame after load_now gets the first callbacks of the lifecycle scene out of the way, and
// clearing the journal afterwards leaves just what the test itself causes.
class BackgroundLoad : public ::testing::TestWithParam<bool> {
protected:
    BackgroundLoad() : t(config(GetParam())) {
        EXPECT_TRUE(SceneManager::of(t.engine).load_now("lifecycle"));
        t.engine.frame();
        journal().clear();
    }
    TestEngine t;
};

TEST_P(BackgroundLoad, ActivationGateHoldsAtNinetyPercentThenReplacesAtTheEndOfThatFrame) {
    auto load = SceneManager::of(t.engine).load_async("second");
    ASSERT_NE(load, nullptr);
    load->set_allow_activation(false);
    EXPECT_EQ(load->scene_index(), 1);
    float last = 0;
    // Steps one frame per pass (limit 1) so that progress is compared after each frame and a step
    // backwards cannot slip by. That small limit cannot bound the outer loop, so the frame count
    // does.
    while (load->progress() < 0.9f && !load->is_done()) {
        frames_until(t.engine, *load, 0.9f, 1);
        EXPECT_GE(load->progress(), last);
        last = load->progress();
        ASSERT_LT(t.engine.time().frame_count(), 500);
    }
    // With the gate closed, a fully loaded scene stays at exactly 0.9 and is not done, however
    // many frames pass; the last tenth stands for the activation.
    for (int i = 0; i < 10; ++i) {
        t.engine.frame();
        EXPECT_FLOAT_EQ(load->progress(), 0.9f);
        EXPECT_FALSE(load->is_done());
    }
    EXPECT_EQ(SceneManager::of(t.engine).active_scene_name(), "lifecycle");
    journal().clear();

    // Allowed during a frame's update: that frame ends with the new scene in place.
    t.engine.find("A")->get_component<Recorder>()->script = [&](Recorder&, std::string_view hook) {
        if (hook == "update") {
            load->set_allow_activation(true);
        }
    };
    t.engine.frame();
    EXPECT_TRUE(load->is_done());
    EXPECT_FALSE(load->failed());
    EXPECT_FLOAT_EQ(load->progress(), 1.0f);
    EXPECT_EQ(SceneManager::of(t.engine).active_scene_index(), 1);
    EXPECT_EQ(t.engine.find("A"), nullptr);
    // The old scene still gets its late_update before it is destroyed, and its objects are gone
    // before S awakes. "start" is in the filter although no line has it: S must not start in the
    // frame that creates it, but in the next one, checked below.
    EXPECT_THAT(
        journal_of({"late_update", "awake", "on_enable", "scene_loaded", "start", "on_destroy"}),
        ElementsAre("A.late_update", "B.late_update", "A.on_destroy", "B.on_destroy",
                    "Off.on_destroy", "S.awake", "S.on_enable", "S.scene_loaded(1)"));
    journal().clear();
    t.engine.frame();
    EXPECT_THAT(journal_of({"start", "update"}), ElementsAre("S.start", "S.update"));
}

TEST_P(BackgroundLoad, FailedLoadReportsAndKeepsTheScene) {
    // Declared before the engine, so it is destroyed after it and the assets folder outlives the
    // engine that reads from it.
    TempFolder dir;
    write_text(dir.path() / "scenes" / "broken.json",
               R"({"objects": [{"name": "X", "components": [{"type": "Nope"}]}]})");
    EngineConfig c = config(GetParam());
    c.assets_dir = dir.path();
    c.build_list = {"broken", "absent"};
    TestEngine e(std::move(c));
    e.engine.create_object("Survivor").add_component<Recorder>();
    // Two ways to fail: broken.json exists but names an unregistered component type, while absent
    // has no file at all. Both are in the build list, so load_async returns a handle and the
    // failure shows up later on it. A name outside the list gets a null handle at once.
    for (const char* name : {"broken", "absent"}) {
        SCOPED_TRACE(name);
        auto load = SceneManager::of(e.engine).load_async(name);
        ASSERT_NE(load, nullptr);
        frames_until(e.engine, *load, 1.0f);
        EXPECT_TRUE(load->is_done());
        EXPECT_TRUE(load->failed());
        EXPECT_TRUE(e.log.contains_part(std::string(name) + ".json"));
        EXPECT_NE(e.engine.find("Survivor"), nullptr);
    }
    EXPECT_EQ(SceneManager::of(e.engine).load_async("Elsewhere"), nullptr);
    EXPECT_TRUE(e.log.contains_part("\"Elsewhere\" is not in the build list"));
}

// A build-list scene is game data like any other: a link that leads out of the scenes folder is
// refused by every way of loading it, and the scene stays as it was.
TEST_P(BackgroundLoad, SceneLinkedFromOutsideTheScenesFolderIsRefused) {
    TempFolder dir;
    const std::filesystem::path outside = dir.path() / "elsewhere.json";
    write_text(outside, R"({"objects": [{"name": "Intruder"}]})");
    std::filesystem::create_directories(dir.path() / "scenes");
    std::filesystem::create_symlink(outside, dir.path() / "scenes" / "linked.json");
    EngineConfig c = config(GetParam());
    c.assets_dir = dir.path();
    c.build_list = {"linked"};
    TestEngine e(std::move(c));
    SceneManager& scenes = SceneManager::of(e.engine);
    EXPECT_FALSE(scenes.load_now("linked"));
    ASSERT_TRUE(scenes.load("linked"));
    e.engine.frame();
    auto load = scenes.load_async("linked");
    ASSERT_NE(load, nullptr);
    frames_until(e.engine, *load, 1.0f);
    EXPECT_TRUE(load->failed());
    EXPECT_EQ(e.engine.find("Intruder"), nullptr);
    int refused = 0;
    for (const LogLine& l : e.log.lines()) {
        refused += l.text.find("is refused: it leads to") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(refused, 3);
}

INSTANTIATE_TEST_SUITE_P(SteppedAndThreaded, BackgroundLoad, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "threaded" : "stepped"; });

// A scene replaced at once from inside an update: the old scene's behaviours get no more
// callbacks, the new one's wait for their start, and the pass goes on to the persistent ones.
TEST(SceneLoad, ImmediateLoadFromAnUpdateLetsThePassGoOnWithThePersistentObjects) {
    TestEngine t;
    ASSERT_TRUE(SceneManager::of(t.engine).load_now("lifecycle"));
    GameObject& keeper = t.engine.create_object("Keeper");
    keeper.add_component<Recorder>();
    t.engine.dont_destroy_on_load(keeper);
    t.engine.frame();
    journal().clear();
    t.engine.find("A")->get_component<Recorder>()->script = [&](Recorder& r,
                                                                std::string_view hook) {
        if (hook == "update") {
            EXPECT_TRUE(SceneManager::of(r.engine()).load_now("second"));
        }
    };
    t.engine.frame();
    EXPECT_EQ(SceneManager::of(t.engine).active_scene_name(), "second");
    // B.update is missing because the load destroyed B in the middle of the pass, after A's
    // update. S has no line either, since it has not started. Keeper is reached after the change
    // and completes its frame normally.
    EXPECT_THAT(journal_of({"update", "late_update"}),
                ElementsAre("A.update", "Keeper.update", "Keeper.late_update"));
    t.engine.frame();
    // The journal was not cleared after the previous frame, so a single S.start also shows that S
    // did not start in the frame of the load.
    EXPECT_THAT(journal_of({"start"}), ElementsAre("S.start"));
    EXPECT_EQ(t.log.errors(), 0);
}

TEST(SceneLoad, RequestDuringAFrameIsCarriedOutAtItsEnd) {
    TestEngine t;
    ASSERT_TRUE(SceneManager::of(t.engine).load_now("lifecycle"));
    t.engine.frame();
    journal().clear();
    t.engine.find("A")->get_component<Recorder>()->script = [&](Recorder& r,
                                                                std::string_view hook) {
        if (hook == "update") {
            // load returns true when the request is accepted, not when the scene has changed.
            // Unlike with load_now, B.update and both late_update calls of the old scene still
            // follow.
            EXPECT_TRUE(SceneManager::of(r.engine()).load("second"));
        }
    };
    t.engine.frame();
    EXPECT_EQ(SceneManager::of(t.engine).active_scene_name(), "second");
    EXPECT_THAT(
        journal_of({"update", "late_update", "on_destroy", "awake", "scene_loaded"}),
        ElementsAre("A.update", "B.update", "A.late_update", "B.late_update", "A.on_destroy",
                    "B.on_destroy", "Off.on_destroy", "S.awake", "S.scene_loaded(1)"));
    EXPECT_FALSE(SceneManager::of(t.engine).load("Nowhere"));
    // The build list has indices 0 and 1, so 7 is refused like the unknown name. Each refusal logs
    // one error, which makes the two counted below.
    EXPECT_FALSE(SceneManager::of(t.engine).load(7));
    EXPECT_EQ(t.log.errors(), 2);
}

TEST(SceneLoad, NewSceneMayStartTheNextLoadFromItsAwake) {
    TestEngine t;
    std::vector<std::shared_ptr<AsyncLoad>> started;
    Recorder::global_script = [&](Recorder& r, std::string_view hook) {
        if (hook == "awake" && r.who() == "S") {
            // These requests arrive while the activation of `first` is still under way, so the
            // engine must accept new loads in the middle of finishing one. The closed gates keep
            // them at 0.9 and stop lifecycle from replacing the scene under test.
            for (int i = 0; i < 4; ++i) {
                started.push_back(SceneManager::of(r.engine()).load_async("lifecycle"));
                started.back()->set_allow_activation(false);
            }
        }
    };
    auto first = SceneManager::of(t.engine).load_async("second");
    frames_until(t.engine, *first, 1.0f);
    ASSERT_TRUE(first->is_done());
    EXPECT_EQ(SceneManager::of(t.engine).active_scene_name(), "second");
    ASSERT_EQ(started.size(), 4u);
    frames_until(t.engine, *started[0], 0.9f);
    EXPECT_FLOAT_EQ(started[0]->progress(), 0.9f);
    // The script is static and captures a local by reference, so it is removed before that local
    // goes out of scope.
    Recorder::global_script = nullptr;
}

TEST(SceneLoad, HigherPriorityActivatesFirstOneChangeAFrame) {
    TestEngine t;
    auto low = SceneManager::of(t.engine).load_async("second");
    auto high = SceneManager::of(t.engine).load_async("lifecycle");
    high->set_priority(5);
    for (auto& l : {low, high}) {
        l->set_allow_activation(false);
    }
    // Whichever load is ready first waits at its gate for the other. Both gates then open with no
    // frame between them, so priority alone, not loading speed, decides the order. The load
    // requested second goes first because of its priority 5.
    frames_until(t.engine, *low, 0.9f);
    frames_until(t.engine, *high, 0.9f);
    low->set_allow_activation(true);
    high->set_allow_activation(true);
    t.engine.frame();
    EXPECT_TRUE(high->is_done());
    EXPECT_FALSE(low->is_done());
    EXPECT_EQ(SceneManager::of(t.engine).active_scene_name(), "lifecycle");
    t.engine.frame();
    EXPECT_TRUE(low->is_done());
    EXPECT_EQ(SceneManager::of(t.engine).active_scene_name(), "second");
}

// A request by name and a background load ready in the same frame: one scene change a frame, the
// request first, so the requested scene is not created only to be closed in the same breath.
TEST(SceneLoad, RequestAndReadyBackgroundLoadChangeTheSceneOnFramesOfTheirOwn) {
    TestEngine t;
    auto background = SceneManager::of(t.engine).load_async("second");
    background->set_allow_activation(false);
    frames_until(t.engine, *background, 0.9f);
    ASSERT_FLOAT_EQ(background->progress(), 0.9f);
    journal().clear();
    background->set_allow_activation(true);
    ASSERT_TRUE(SceneManager::of(t.engine).load("lifecycle"));
    t.engine.frame();
    EXPECT_EQ(SceneManager::of(t.engine).active_scene_name(), "lifecycle");
    EXPECT_FALSE(background->is_done());
    // Nothing was destroyed, so the second scene was not created and thrown away in the frame that
    // carried out the request.
    EXPECT_THAT(journal_of({"on_destroy"}), ElementsAre());
    t.engine.frame();
    EXPECT_TRUE(background->is_done());
    EXPECT_EQ(SceneManager::of(t.engine).active_scene_name(), "second");
    // The requested scene lives through one whole frame: A and B start in it before the background
    // load replaces them at its end. S would start a frame later.
    EXPECT_THAT(journal_of({"start"}), ElementsAre("A.start", "B.start"));
}

// An on_destroy that spawns while its scene closes: the spawn goes with the old scene instead of
// outliving it, and one that spawns from every on_destroy cannot keep the scene open.
TEST(SceneLoad, ObjectsSpawnedWhileTheSceneClosesGoWithIt) {
    TestEngine t;
    ASSERT_TRUE(SceneManager::of(t.engine).load_now("lifecycle"));
    t.engine.frame();
    Ref<GameObject> spawned;
    int spawns = 0;
    Recorder::global_script = [&](Recorder& r, std::string_view hook) {
        if (hook == "on_destroy" && r.who() != "S") {
            // Each spawn carries a recorder too, so its own on_destroy runs this script again and
            // spawns another object. Excluding S keeps the new scene out of the chain.
            GameObject& go = r.engine().create_object("Spawned " + std::to_string(++spawns));
            go.add_component<Recorder>();
            spawned = &go;
        }
    };
    SceneManager::of(t.engine).load("second");
    t.engine.frame();
    ASSERT_EQ(SceneManager::of(t.engine).active_scene_name(), "second");
    EXPECT_EQ(spawned.get(), nullptr);
    EXPECT_EQ(t.engine.find("Spawned 1"), nullptr);
    // The single root is S, so no spawned object was moved into the new scene.
    EXPECT_THAT(t.engine.active_scene().roots.size(), 1u);
    EXPECT_TRUE(t.log.contains_part("was created while its scene was closing"));
    // A, B and Off account for three spawns. A higher count proves that spawned objects were
    // themselves destroyed and spawned again, and that the close still came to an end.
    EXPECT_GT(spawns, 3);
    Recorder::global_script = nullptr;
    t.engine.frame();
}

}  // namespace
}  // namespace viza::test
