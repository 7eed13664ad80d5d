/*
 * Loads scenes with a prefabs section through the scene manager and follows a prefab from load to
 * removal. It must exist and be reachable by reference without taking part in the scene, while its
 * copies live as ordinary objects. The fixture only writes the scene file; each test loads it when
 * ready. Callback order is read from a journal that recorder components write to, and mistakes are
 * read from the captured log.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/scene/scene_manager.h"
#include "tests/scene/scene_test_types.h"

namespace viza::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A scene whose player refers to a prefab "Slash" (with a child and a reference inside it) and
// keeps a parked scene object "Parked" as well.
const char* const slash_scene = R"({
  "scene": "Yard",
  "prefabs": {
    "Slash": {"tag": "Effect", "components": [
        {"type": "TestRecorder"},
        {"type": "TestDoor", "target": "@./Spark", "partner": "@prefab:Slash/Spark", "speed": 3}],
      "children": [{"name": "Spark", "position": [0, 1, 0], "components": [
        {"type": "TestRecorder", "label": "Spark"}, {"type": "TestDoor"}]}]}
  },
  "objects": [
    {"name": "Player", "components": [{"type": "TestDoor", "target": "@prefab:Slash"}]},
    {"name": "Parked", "active": false, "components": [{"type": "TestRecorder"}]}
  ]
})";

// Holds an engine and a temporary folder with the prefab scene already written to it.
class Prefabs : public ::testing::Test {
protected:
    Prefabs() {
        // The scenes name "TestDoor" as a type, so it has to be registered before a load.
        Door::register_type();
        dir.write("yard.json", slash_scene);
    }
    // Returns the outcome instead of asserting it, because some tests expect a load to fail.
    bool load(const std::string& file = "yard.json") {
        return SceneManager::of(t.engine).load_file_now(dir.path() / file);
    }
    TestEngine t;
    TempFolder dir{"prefabs"};
};

TEST_F(Prefabs, AreBuiltButNeverPartOfTheScene) {
    ASSERT_TRUE(load());
    // Enough frames for start and update to have run if the prefab were live.
    t.engine.run_frames(3);
    GameObject* slash = SceneManager::of(t.engine).prefab("Slash");
    ASSERT_TRUE(slash);
    // Only the top of a prefab counts; its child "Spark" adds nothing.
    EXPECT_EQ(SceneManager::of(t.engine).prefab_count(), 1);
    // The player's field reaches it; nothing else does.
    EXPECT_EQ(t.engine.find("Player")->get_component<Door>()->target.get(), slash);
    EXPECT_EQ(t.engine.find("Slash"), nullptr);
    EXPECT_EQ(t.engine.find_path("Slash"), nullptr);
    EXPECT_EQ(t.engine.find_with_tag("Effect"), nullptr);
    int seen = 0;
    t.engine.for_each_object([&](GameObject& go) { seen += go.name() == "Slash"; });
    EXPECT_EQ(seen, 0);
    // A message sent to a prefab reaches nobody and logs an error, which the last check of this
    // test counts.
    EXPECT_EQ(t.engine.send_message(*slash, "Nothing"), 0);
    // Empty for the whole scene: the prefab's recorders stay silent, "Parked" is inactive, and the
    // live "Player" has only a door, which writes nothing here.
    EXPECT_THAT(journal_of({"awake", "on_enable", "start", "update"}), IsEmpty());
    EXPECT_FALSE(slash->active_in_hierarchy());
    EXPECT_EQ(t.log.errors(), 1);  // the message above
}

TEST_F(Prefabs, ACopyIsActiveAndLivesLikeAnyNewObject) {
    ASSERT_TRUE(load());
    GameObject& slash = *SceneManager::of(t.engine).prefab("Slash");
    // Position and rotation are given for the copy, which must become active although its source
    // is not.
    GameObject* copy = t.engine.instantiate(slash, {5, 0, 2}, math::euler(0, 90, 0));
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->active_in_hierarchy());
    EXPECT_EQ(copy->scene(), &t.engine.active_scene());
    EXPECT_EQ(t.engine.find("Slash"), copy);
    EXPECT_TRUE(math::approx(copy->transform().position(), {5, 0, 2}, 1e-5f));
    // These ran inside instantiate, before any frame. The parent gets both callbacks before its
    // child gets the first.
    EXPECT_THAT(journal_of({"awake", "on_enable"}),
                ElementsAre("Slash.awake", "Slash.on_enable", "Spark.awake", "Spark.on_enable"));
    // start is held back until the next frame.
    t.engine.frame();
    EXPECT_THAT(journal_of({"start"}), ElementsAre("Slash.start", "Spark.start"));
    // References inside the prefab point inside the copy; the prefab itself is untouched.
    auto* door = copy->get_component<Door>();
    GameObject* spark =
        copy->transform().find("Spark") ? &copy->transform().find("Spark")->game_object() : nullptr;
    ASSERT_TRUE(spark);
    // The two fields were written differently, "@./Spark" relative and "@prefab:Slash/Spark" by
    // full prefab path, yet both must lead to the copy's own child.
    EXPECT_EQ(door->target.get(), spark);
    EXPECT_EQ(door->partner.get(), spark->get_component<Door>());
    EXPECT_FLOAT_EQ(door->speed, 3.0f);
    EXPECT_FALSE(slash.active_in_hierarchy());

    // A parked scene object keeps today's rule: its copy is parked too.
    GameObject* parked = t.engine.instantiate(*t.engine.find_path("Parked"));
    ASSERT_TRUE(parked);
    EXPECT_FALSE(parked->active_self());
}

TEST_F(Prefabs, GoWithTheirScene) {
    ASSERT_TRUE(load());
    // A Ref turns false once its object is gone, so it can be tested after the load that removes
    // the object; a raw pointer could not.
    const Ref<GameObject> slash = SceneManager::of(t.engine).prefab("Slash");
    GameObject* copy = t.engine.instantiate(*slash.get());
    const Ref<GameObject> copy_ref = copy;
    dir.write("empty.json", R"({"objects": []})");
    // The new scene has no prefabs, so the old prefab and the copy made from it must both go.
    ASSERT_TRUE(load("empty.json"));
    EXPECT_FALSE(slash);
    EXPECT_FALSE(copy_ref);
    EXPECT_EQ(SceneManager::of(t.engine).prefab("Slash"), nullptr);
    EXPECT_EQ(SceneManager::of(t.engine).prefab_count(), 0);
    // A scene that fails to load keeps the current one's prefabs.
    ASSERT_TRUE(load());
    // This file has a valid prefab "A" of its own and fails only on the reference to "B". The
    // current prefabs must therefore not be replaced before the whole file has been accepted.
    dir.write("broken.json", R"({"prefabs": {"A": {}}, "objects": [
        {"name": "P", "components": [{"type": "TestDoor", "target": "@prefab:B"}]}]})");
    EXPECT_FALSE(load("broken.json"));
    EXPECT_NE(SceneManager::of(t.engine).prefab("Slash"), nullptr);
}

// Each faulty scene must be refused with one error line that contains the expected text.
TEST_F(Prefabs, MistakesFailTheLoadNamingFileObjectAndField) {
    struct Case {
        const char* scene;
        const char* expected;
    };
    // Objects inside a prefab are reported with the prefix, as in "prefab:A". A slash separates
    // the steps of a path such as "@prefab:Slash/Spark", so it cannot be part of a prefab's name.
    const Case cases[] = {
        {R"({"prefabs": {"A": {}}, "objects": [
            {"name": "P", "components": [{"type": "TestDoor", "target": "@prefab:B"}]}]})",
         "bad.json: object \"P\": field \"TestDoor.target\" (object reference): reference to a "
         "missing object \"prefab:B\""},
        {R"({"prefabs": {"A": {"components": [{"type": "TestDoor", "partner": "@prefab:A/None"}]}}})",
         "bad.json: object \"prefab:A\": field \"TestDoor.partner\""},
        {R"({"prefabs": {"A": {"active": false}}})",
         "bad.json: prefab \"A\": copies of a prefab are always active"},
        {R"({"prefabs": {"A": {"name": "B"}}})", "prefab \"A\": it is named \"B\" inside"},
        {R"({"prefabs": {"A/B": {}}})", "prefab \"A/B\": a prefab's name"},
        {R"({"prefabs": {"A": {"components": [{"type": "NoSuchType"}]}}})",
         "(in the prefabs section)"},
        {R"({"prefabs": ["A"]})", "field \"prefabs\": expected an object of prefabs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        // The same file is overwritten for each case, so every load has to read it anew.
        dir.write("bad.json", c.scene);
        t.log.clear();
        EXPECT_FALSE(load("bad.json"));
        ASSERT_EQ(t.log.errors(), 1);
        // The error must be the first line logged, not just the only error.
        EXPECT_THAT(t.log.lines()[0].text, HasSubstr(c.expected));
    }
}

}  // namespace
}  // namespace viza::test
