/*
 * Drives objects and behaviours through load, toggling, frames and destruction, and compares the
 * hooks that ran with an exact expected order. Most of the evidence is the journal, which
 * Recorders fill as their hooks run; a test clears it after its setup so that only the step under
 * test remains. Scripts hung on one Recorder, or on all of them through a static, let a test act
 * from inside a hook. Small behaviours with their own counters cover what depends on which hooks a
 * type overrides.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/physics/collider.h"
#include "engine/scene/scene_manager.h"
#include "tests/core/recorder.h"

namespace viza::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// Each test gets an engine of its own; those that need objects from the scene file call load
// first, and the rest build theirs in code.
class Lifecycle : public ::testing::Test {
protected:
    void load() {
        ASSERT_TRUE(
            SceneManager::of(t.engine).load_file_now(TestEngine::fixture("lifecycle.json")));
    }
    // Looks up by path because find_path also returns inactive objects, which the tests must reach
    // in order to switch them on.
    GameObject& object(std::string_view path) {
        GameObject* go = t.engine.find_path(path);
        EXPECT_NE(go, nullptr) << path;
        return *go;
    }
    Recorder& recorder(std::string_view path) { return *object(path).get_component<Recorder>(); }

    TestEngine t;
};

// Loading alone gives awake, on_enable and scene_loaded; start waits for the first frame. A
// disabled behaviour still hears scene_loaded, as "Off" shows.
TEST_F(Lifecycle, SceneLoadRunsEveryAwakeAndEnableBeforeAnyStart) {
    load();
    // The disabled "Off" is awoken but not enabled; the inactive "Sleeper" is not even awoken.
    EXPECT_THAT(journal(),
                ElementsAre("A.awake", "A.on_enable", "B.awake", "B.on_enable", "Off.awake",
                            "A.scene_loaded(-1)", "B.scene_loaded(-1)", "Off.scene_loaded(-1)"));
    journal().clear();
    // Each phase finishes for all objects before the next begins: both starts, then both updates,
    // then both late updates.
    t.engine.frame();
    EXPECT_THAT(journal(), ElementsAre("A.start", "B.start", "A.update", "B.update",
                                       "A.late_update", "B.late_update"));
}

TEST_F(Lifecycle, StartRunsOnceWhateverTheToggles) {
    load();
    t.engine.frame();
    journal().clear();
    // Disabling the behaviour touches A alone, while deactivating its object below also takes the
    // child B along, so B shows up only in the second pair of toggles.
    recorder("A").set_enabled(false);
    recorder("A").set_enabled(true);
    object("A").set_active(false);
    object("A").set_active(true);
    // Both behaviours started in the frame before the journal was cleared, so two more frames must
    // add no start.
    t.engine.run_frames(2);
    EXPECT_THAT(journal_of({"start", "on_enable", "on_disable"}),
                ElementsAre("A.on_disable", "A.on_enable", "A.on_disable", "B.on_disable",
                            "A.on_enable", "B.on_enable"));
}

TEST_F(Lifecycle, ObjectCreatedInactiveWakesOnFirstActivation) {
    load();
    t.engine.run_frames(2);
    EXPECT_THAT(journal_of({"awake", "on_enable", "start", "update"}),
                ::testing::Not(::testing::Contains(::testing::StartsWith("Sleeper"))));
    journal().clear();
    object("Sleeper").set_active(true);
    EXPECT_THAT(journal(), ElementsAre("Sleeper.awake", "Sleeper.on_enable"));
    // The late riser starts before any update of this frame and is updated in the same frame,
    // after A and B, which were awake earlier.
    t.engine.frame();
    EXPECT_THAT(journal_of({"start", "update"}),
                ElementsAre("Sleeper.start", "A.update", "B.update", "Sleeper.update"));
}

// The Recorder is added while the parent is off, so add_component itself must not wake it.
// Activating the parent then runs awake and on_enable at once, without a frame.
TEST_F(Lifecycle, ChildOfInactiveParentWakesWithTheParent) {
    GameObject& parent = t.engine.create_object("P");
    parent.set_active(false);
    GameObject& child = t.engine.create_object("C", &parent.transform());
    child.add_component<Recorder>();
    EXPECT_THAT(journal(), IsEmpty());
    parent.set_active(true);
    EXPECT_THAT(journal(), ElementsAre("C.awake", "C.on_enable"));
}

TEST_F(Lifecycle, BehaviourDisabledBeforeItsFirstFrameStartsOnlyOnceEnabled) {
    load();
    t.engine.run_frames(3);
    EXPECT_THAT(journal_of({"on_enable", "start", "update"}),
                ::testing::Not(::testing::Contains(::testing::StartsWith("Off"))));
    journal().clear();
    // The behaviour was already awoken by the load, so enabling it leads to on_enable and then
    // start, with the start held back until then however many frames have passed.
    recorder("Off").set_enabled(true);
    t.engine.frame();
    EXPECT_THAT(journal_of({"on_enable", "start"}), ElementsAre("Off.on_enable", "Off.start"));
}

TEST_F(Lifecycle, BehaviourDisabledInAwakeGetsNoStart) {
    // A script on the instance would come too late: awake runs inside add_component, before the
    // caller has the Recorder in hand. The static script is already there.
    Recorder::global_script = [](Recorder& r, std::string_view hook) {
        if (hook == "awake") {
            r.set_enabled(false);
        }
    };
    GameObject& go = t.engine.create_object("X");
    auto& r = go.add_component<Recorder>();
    t.engine.run_frames(2);
    // Being disabled inside awake suppresses on_enable as well, and no on_disable is sent, since
    // the behaviour was never enabled.
    EXPECT_THAT(journal(), ElementsAre("X.awake"));
    // Cleared before enabling, so that from here on the Recorder only writes to the journal.
    Recorder::global_script = nullptr;
    r.set_enabled(true);
    t.engine.frame();
    EXPECT_THAT(journal(),
                ElementsAre("X.awake", "X.on_enable", "X.start", "X.update", "X.late_update"));
}

// destroy only marks. The object stays alive and readable through a Ref until the frame ends, but
// finds and further frame hooks pass over it from that moment.
TEST_F(Lifecycle, DestroyIsDeferredToTheEndOfTheFrame) {
    load();
    t.engine.frame();
    journal().clear();
    Ref<GameObject> b = &object("A/B");
    Ref<Recorder> rb = b->get_component<Recorder>();
    bool seen_while_marked = false;
    recorder("A").script = [&](Recorder&, std::string_view hook) {
        // A is updated before B, so the mark falls between the two updates and B's turn in this
        // same frame must be skipped.
        if (hook == "update") {
            t.engine.destroy(b.get());
            seen_while_marked =
                b && b->is_destroying() && !t.engine.find("B") && !t.engine.find_path("A/B");
        }
    };
    t.engine.frame();
    EXPECT_TRUE(seen_while_marked);
    // Marked during A's update: B gets no update or late update, then on_disable, on_destroy.
    EXPECT_THAT(journal_of({"update", "late_update", "on_disable", "on_destroy"}),
                ElementsAre("A.update", "A.late_update", "B.on_disable", "B.on_destroy"));
    // After the frame, Refs to the object and to its component both test false, and using one
    // throws NullReference instead of reaching freed memory.
    EXPECT_FALSE(b);
    EXPECT_FALSE(rb);
    EXPECT_THROW(rb->enabled(), NullReference);
    EXPECT_EQ(object("A").transform().child_count(), 0);
}

TEST_F(Lifecycle, BehaviourDestroyedInItsUpdateGetsNoLateUpdate) {
    load();
    t.engine.frame();
    journal().clear();
    // Only the behaviour is destroyed here, not its object, so this covers the removal of a single
    // component from within its own hook.
    recorder("A").script = [&](Recorder& self, std::string_view hook) {
        if (hook == "update") {
            t.engine.destroy(&self);
        }
    };
    t.engine.frame();
    // The second frame shows that the behaviour is really gone: with the count of A.update still
    // 1, nothing called it again.
    t.engine.frame();
    EXPECT_THAT(journal_of({"update", "late_update", "on_disable", "on_destroy"}),
                Contains("A.update"));
    EXPECT_THAT(journal_of({"update", "late_update", "on_disable", "on_destroy"}),
                Not(Contains("A.late_update")));
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "A.update"), 1);
    EXPECT_THAT(journal(), Contains("A.on_destroy"));
}

TEST_F(Lifecycle, DestroyingTheParentTakesTheWholeHierarchy) {
    load();
    t.engine.frame();
    journal().clear();
    t.engine.destroy(&object("A"));
    t.engine.frame();
    // The whole hierarchy is disabled before any of it is destroyed, so on_disable can still count
    // on the other objects. No update appears, because the mark was set before the frame began.
    EXPECT_THAT(journal_of({"on_disable", "on_destroy", "update"}),
                ElementsAre("A.on_disable", "B.on_disable", "A.on_destroy", "B.on_destroy"));
    EXPECT_EQ(t.engine.find_path("A/B"), nullptr);
}

// A singleton in the game's style: a second copy destroys its own object in awake.
class Highlander : public Behaviour {
public:
    static inline Ref<Highlander> instance;
    static inline std::vector<std::string> calls;

protected:
    void awake() override {
        calls.push_back(game_object().name() + ".awake");
        // A live instance makes this object the duplicate. It marks its own object and returns
        // early, so the first instance stays registered.
        if (instance) {
            engine().destroy(&game_object());
            return;
        }
        instance = this;
    }
    void on_enable() override { calls.push_back(game_object().name() + ".on_enable"); }
    void start() override { calls.push_back(game_object().name() + ".start"); }
    void update() override { calls.push_back(game_object().name() + ".update"); }
    void on_destroy() override { calls.push_back(game_object().name() + ".on_destroy"); }
};

TEST_F(Lifecycle, DuplicateDestroyedInAwakeGetsNoFrameCallbacks) {
    Highlander::instance.reset();
    Highlander::calls.clear();
    t.engine.create_object("First").add_component<Highlander>();
    t.engine.create_object("Second").add_component<Highlander>();
    t.engine.frame();
    // "Second" was marked during awake, so neither on_enable nor start nor update follows; it only
    // gets on_destroy when the frame ends.
    EXPECT_THAT(Highlander::calls, ElementsAre("First.awake", "First.on_enable", "Second.awake",
                                               "First.start", "First.update", "Second.on_destroy"));
    EXPECT_EQ(t.engine.find("Second"), nullptr);
    EXPECT_EQ(Highlander::instance->game_object().name(), "First");
    Highlander::instance.reset();
}

TEST_F(Lifecycle, DuplicateInstancedFromTemplateDestroysItselfToo) {
    Highlander::instance.reset();
    Highlander::calls.clear();
    // The type is registered before instantiate has to build the component again on the copy; the
    // test above adds it directly and does without.
    TypeRegistry::global().add<Highlander>("TestHighlander");
    GameObject& first = t.engine.create_object("Manager");
    first.add_component<Highlander>();
    GameObject* copy = t.engine.instantiate(first);
    ASSERT_NE(copy, nullptr);
    // The copy destroyed itself in awake, yet instantiate still returns it: it is marked and stays
    // valid until the end of the frame.
    EXPECT_TRUE(copy->is_destroying());
    t.engine.run_frames(2);
    // The copy has the same name as the original, so a copy that still ran would double these
    // counts: 2 starts instead of 1, 4 updates instead of 2.
    EXPECT_EQ(std::count(Highlander::calls.begin(), Highlander::calls.end(), "Manager.start"), 1);
    EXPECT_EQ(std::count(Highlander::calls.begin(), Highlander::calls.end(), "Manager.update"), 2);
    Highlander::instance.reset();
}

// The engine stops calling frame hooks a type leaves to the base; the ones it overrides, directly
// or through a base class of its own, keep coming at every frame and after every toggle.
class OnlyLate : public Behaviour {
public:
    int late = 0;

protected:
    void late_update() override { ++late; }
};
// Overrides update itself and inherits late_update from OnlyLate, so one type covers both the
// direct and the inherited override.
class LateAndUpdate : public OnlyLate {
public:
    int updates = 0;

protected:
    void update() override { ++updates; }
};

TEST_F(Lifecycle, OverriddenFrameHooksKeepComingWhateverTheOthers) {
    t.clock().set_step(0.02);
    GameObject& go = t.engine.create_object("Hooks");
    auto& late = go.add_component<OnlyLate>();
    auto& both = go.add_component<LateAndUpdate>();
    t.engine.run_frames(3);
    both.set_enabled(false);
    t.engine.frame();
    both.set_enabled(true);
    go.set_active(false);
    t.engine.frame();
    go.set_active(true);
    t.engine.run_frames(2);
    // Three frames count for both behaviours, the next only for the enabled one, the inactive
    // frame for neither, and the last two for both: 3 + 1 + 0 + 2 = 6 against 3 + 0 + 0 + 2 = 5.
    EXPECT_EQ(late.late, 6);
    EXPECT_EQ(both.late, 5);
    EXPECT_EQ(both.updates, 5);
}

// An exception escaping any hook is logged with object, behaviour and hook; the frame goes on.
TEST_F(Lifecycle, ExceptionInAHookIsLoggedAndTheFrameGoesOn) {
    // Every hook gets a fresh engine, because an exception in awake or start would otherwise leave
    // its traces in the next round's objects and log.
    for (std::string hook :
         {"awake", "on_enable", "start", "update", "late_update", "fixed_update"}) {
        SCOPED_TRACE(hook);
        TestEngine e;
        // Frames as long as a physics step make sure that fixed_update comes up within the two
        // frames run below.
        e.clock().set_step(0.02);
        Recorder::global_script = [hook](Recorder& r, std::string_view h) {
            if (h == hook && r.who() == "Thrower") {
                throw std::runtime_error("boom");
            }
        };
        GameObject& parent = e.engine.create_object("Root");
        // The thrower is a child so that the logged name can be checked as a full path,
        // "Root/Thrower", and not just as the object's own name.
        e.engine.create_object("Thrower", &parent.transform()).add_component<Recorder>();
        e.engine.create_object("Bystander").add_component<Recorder>();
        e.engine.run_frames(2);
        EXPECT_TRUE(
            e.log.contains("Exception in TestRecorder." + hook + " on \"Root/Thrower\": boom"))
            << (e.log.lines().empty() ? "" : e.log.lines().back().text);
        // The other object must get through both frames complete up to late_update, the last frame
        // hook, whichever hook threw.
        EXPECT_EQ(std::count(journal().begin(), journal().end(), "Bystander.late_update"), 2);
    }
}

// Hears only the exit of a trigger pair; the engine stops offering it the other phases.
class ExitListener : public Behaviour {
public:
    int exits = 0;

protected:
    void on_trigger_exit(Collider&) override { ++exits; }
};

// Notes each phase as one letter, so the order and number of calls can be compared as a single
// string.
class PhaseListener : public Behaviour {
public:
    std::string heard;

protected:
    void on_trigger_enter(Collider&) override { heard += 'e'; }
    void on_trigger_stay(Collider&) override { heard += 's'; }
    void on_trigger_exit(Collider&) override { heard += 'x'; }
};

TEST_F(Lifecycle, TriggerPhasesReachOnlyWhatListensAndDisabledListenersToo) {
    GameObject& go = t.engine.create_object("Volume");
    auto& exit_only = go.add_component<ExitListener>();
    auto& all = go.add_component<PhaseListener>();
    auto& other = t.engine.create_object("Other").add_component<BoxCollider>();
    using Phase = Engine::TriggerPhase;
    // The first round runs with both listeners enabled and the second with both disabled. Trigger
    // phases ignore the enabled flag, so each round adds "essx" and one exit.
    for (int round = 0; round < 2; ++round) {
        for (Phase p : {Phase::enter, Phase::stay, Phase::stay, Phase::exit}) {
            // The phases are sent to the engine directly, without physics, which makes their order
            // and number exact.
            t.engine.notify_trigger(go, p, other);
        }
        exit_only.set_enabled(false);
        all.set_enabled(false);
    }
    EXPECT_EQ(exit_only.exits, 2);
    EXPECT_EQ(all.heard, "essxessx");

    // Nobody on it hears enters; a listener added later does.
    GameObject& quiet = t.engine.create_object("Quiet");
    quiet.add_component<ExitListener>();
    t.engine.notify_trigger(quiet, Phase::enter, other);
    t.engine.notify_trigger(quiet, Phase::enter, other);
    // The two enters before this found nobody to hear them. Adding a listener must make the engine
    // offer enters to this object again, and only the third one is heard.
    auto& late = quiet.add_component<PhaseListener>();
    t.engine.notify_trigger(quiet, Phase::enter, other);
    EXPECT_EQ(late.heard, "e");
}

}  // namespace
}  // namespace viza::test
