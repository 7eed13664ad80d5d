// The frame's dispatch of behaviours: type by type, each type's behaviours in the order they
// joined, every call guarded; and destroying many roots at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <typeinfo>

#include "engine/scene/scene_manager.h"
#include "tests/core/recorder.h"

namespace viza::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// A second type of recorder, for the order between types.
class OtherRecorder : public Recorder {};

// Its update is private: the engine cannot call it directly and goes through the virtual table.
class PrivateRecorder : public Recorder {
private:
    void update() override { Recorder::update(); }
};

class Dispatch : public ::testing::Test {
protected:
    Dispatch() {
        TypeRegistry::global().add<OtherRecorder>("TestOtherRecorder");
        t.clock().set_step(0.02);
    }
    template <class T>
    T& make(std::string name) {
        return t.engine.create_object(std::move(name)).add_component<T>();
    }
    TestEngine t;
};

TEST_F(Dispatch, FrameHooksRunTypeByTypeEachInJoinOrder) {
    make<Recorder>("A1");
    make<OtherRecorder>("B1");
    make<PrivateRecorder>("C1");
    make<Recorder>("A2");
    make<OtherRecorder>("B2");
    // Attached ready-made: a Recorder, though not the class add_component makes for one.
    t.engine.create_object("A3").attach(std::make_unique<Recorder>());
    make<PrivateRecorder>("C2");
    t.engine.frame();
    t.engine.frame();  // the first frame's starts leave the order of joining

    const std::vector<std::string> order = {"A1", "A2", "B1", "B2", "C1", "C2", "A3"};
    for (std::string hook : {"fixed_update", "update", "late_update"}) {
        SCOPED_TRACE(hook);
        std::vector<std::string> expected;
        for (const std::string& who : order) {
            expected.push_back(who + "." + hook);
        }
        // The last of the two frames (each has one fixed step at 0.02 s).
        std::vector<std::string> got = journal_of({hook});
        got.erase(got.begin(), got.end() - static_cast<long>(order.size()));
        EXPECT_THAT(got, ElementsAreArray(expected));
    }

    // What add_component made is the type asked for, as far as code and the registry can tell.
    GameObject& a1 = *t.engine.find("A1");
    ASSERT_NE(a1.get_component<Recorder>(), nullptr);
    EXPECT_STREQ(a1.get_component<Recorder>()->type_name(), "TestRecorder");
    EXPECT_EQ(t.engine.find("B1")->get_component<Recorder>()->type_name(),
              std::string("TestOtherRecorder"));
}

TEST_F(Dispatch, SceneLoadedReachesBehavioursInJoinOrderWhateverTheirType) {
    const auto dir = std::filesystem::temp_directory_path() / "viza_dispatch_test";
    write_text(dir / "mixed.json", R"({"scene": "Mixed", "objects": [
        {"name": "A", "components": [{"type": "TestRecorder"}]},
        {"name": "B", "components": [{"type": "TestOtherRecorder"}]},
        {"name": "C", "components": [{"type": "TestRecorder"}]}]})");
    ASSERT_TRUE(SceneManager::of(t.engine).load_file_now(dir / "mixed.json"));
    t.engine.frame();
    EXPECT_THAT(journal_of({"scene_loaded"}),
                ElementsAre("A.scene_loaded(-1)", "B.scene_loaded(-1)", "C.scene_loaded(-1)"));
    EXPECT_THAT(journal_of({"update"}), ElementsAre("A.update", "C.update", "B.update"));
    std::filesystem::remove_all(dir);
}

// A callback that throws in the middle of its type's batch: the rest of the batch and the other
// types still run, in order, and the thrower is called again the next frame.
TEST_F(Dispatch, AThrowInsideABatchIsLoggedAndTheBatchGoesOn) {
    for (std::string hook : {"fixed_update", "update", "late_update"}) {
        SCOPED_TRACE(hook);
        TestEngine e;
        e.clock().set_step(0.02);
        Recorder::global_script = [hook](Recorder& r, std::string_view h) {
            if (h == hook && r.who() == "Thrower") {
                throw std::runtime_error("boom");
            }
        };
        for (const char* name : {"Before", "Thrower", "After"}) {
            e.engine.create_object(name).add_component<Recorder>();
        }
        e.engine.create_object("Other").add_component<OtherRecorder>();
        e.engine.run_frames(3);
        // No fixed step reaches a behaviour before its start, in the first frame.
        EXPECT_EQ(e.log.count("Exception in TestRecorder." + hook + " on \"Thrower\": boom"),
                  hook == "fixed_update" ? 2 : 3);
        std::vector<std::string> got = journal_of({hook});
        got.erase(got.begin(), got.end() - 4);
        EXPECT_THAT(got, ElementsAre("Before." + hook, "Thrower." + hook, "After." + hook,
                                     "Other." + hook));
    }
}

// A behaviour that, in its update, adds another of its type (which may move the batch's list
// under the loop) and destroys the next one of its batch.
class Spawner : public Behaviour {
public:
    static inline std::vector<std::string> updated;
    Ref<GameObject> victim;

protected:
    void update() override {
        updated.push_back(game_object().name());
        if (game_object().name() == "S0") {
            for (int i = 0; i < 64; ++i) {
                engine().create_object("Late").add_component<Spawner>();
            }
            engine().destroy(victim.get());
        }
    }
};

TEST_F(Dispatch, BehavioursAddedOrDestroyedDuringTheirBatchWaitOrStopAtOnce) {
    Spawner::updated.clear();
    Spawner& first = make<Spawner>("S0");
    GameObject& victim = t.engine.create_object("S1");
    victim.add_component<Spawner>();
    make<Spawner>("S2");
    first.victim = &victim;
    t.engine.frame();
    EXPECT_THAT(Spawner::updated, ElementsAre("S0", "S2"));
    Spawner::updated.clear();
    first.victim = nullptr;
    t.engine.frame();
    EXPECT_EQ(Spawner::updated.size(), 2u + 64u);  // this frame's spawns wait again
}

TEST_F(Dispatch, DestroyingManyRootsKeepsTheRestInOrder) {
    constexpr int count = 3000;
    std::vector<GameObject*> roots;
    for (int i = 0; i < count; ++i) {
        roots.push_back(&t.engine.create_object("R" + std::to_string(i)));
        roots.back()->add_component<Recorder>();
    }
    // Every other root goes. One of them first leaves the roots and comes back while the others
    // are being destroyed (from an on_destroy), so it is in the list again when its turn comes.
    GameObject& keeper = *roots[1];
    GameObject& wanderer = *roots[count - 2];
    roots[0]->get_component<Recorder>()->script = [&](Recorder&, std::string_view hook) {
        if (hook == "on_destroy") {
            wanderer.transform().set_parent(&keeper.transform());
            wanderer.transform().set_parent(nullptr);
            t.engine.create_object("Spawned");
        }
    };
    std::vector<std::string> expected_destroys;
    for (int i = 0; i < count; i += 2) {
        t.engine.destroy(roots[i]);
        expected_destroys.push_back("R" + std::to_string(i) + ".on_destroy");
    }
    journal().clear();
    t.engine.frame();
    EXPECT_THAT(journal_of({"on_destroy"}), ElementsAreArray(expected_destroys));

    const std::vector<GameObject*>& left = t.engine.active_scene().roots;
    ASSERT_EQ(left.size(), count / 2 + 1u);
    for (int i = 1, at = 0; i < count; i += 2, ++at) {
        ASSERT_EQ(left[at]->name(), "R" + std::to_string(i));
        EXPECT_EQ(left[at]->transform().sibling_index(), at);
    }
    EXPECT_EQ(left.back()->name(), "Spawned");
    EXPECT_EQ(t.engine.find("R0"), nullptr);
    EXPECT_EQ(t.engine.find("R1"), roots[1]);

    // Closing the scene takes the rest.
    ASSERT_TRUE(SceneManager::of(t.engine).load_file_now(TestEngine::fixture("lifecycle.json")));
    EXPECT_EQ(t.engine.find("R1"), nullptr);
    EXPECT_EQ(t.engine.find("Spawned"), nullptr);
}

}  // namespace
}  // namespace viza::test
