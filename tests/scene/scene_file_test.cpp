#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/scene_loading.h"
#include "engine/scene/scene_builder.h"
#include "engine/scene/scene_manager.h"
#include "tests/scene/scene_test_types.h"

namespace viza::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Starts each test with the "lifecycle" scene loaded and already running, which is the scene a
// failed load has to leave alone.
class SceneFiles : public ::testing::Test {
protected:
    SceneFiles() {
        Door::register_type();
        // An ASSERT cannot be used in a constructor because it returns from the function, so the
        // load is checked with EXPECT.
        EXPECT_TRUE(
            SceneManager::of(t.engine).load_file_now(TestEngine::fixture("lifecycle.json")));
        // Lets the first frame pass so that start callbacks are over and later frames show updates
        // only.
        t.engine.frame();
        journal().clear();
        t.log.clear();
    }
    // Finds a door by full path, such as "Sport 1/Eye". The path must name an object that has a
    // Door, since the result is dereferenced.
    Door& door(std::string_view path) {
        GameObject* go = t.engine.find_path(path);
        EXPECT_NE(go, nullptr) << path;
        return *go->get_component<Door>();
    }
    TestEngine t;
    TempFolder dir;
};

TEST_F(SceneFiles, TemplatesAreInstancedWithOverrides) {
    // On failure the last log line is printed, which tells why the file was refused.
    ASSERT_TRUE(SceneManager::of(t.engine).load_file_now(TestEngine::fixture("templated.json"), 1))
        << t.log.lines().back().text;
    EXPECT_EQ(t.engine.active_scene().name, "templated");
    Door& s1 = door("Sport 1");
    EXPECT_EQ(s1.game_object().tag(), "NPC");
    EXPECT_EQ(s1.speed, 2.5f);
    EXPECT_EQ(s1.title, "一号");
    EXPECT_TRUE(math::approx(s1.transform().position(), {12, 0, 30}));
    // Relative references resolve inside each instance.
    EXPECT_EQ(s1.target.get(), t.engine.find_path("Sport 1/HitPoint"));
    // A child's reference leads to the same hit point as its parent's, within the same instance.
    EXPECT_EQ(door("Sport 1/Eye").target.get(), t.engine.find_path("Sport 1/HitPoint"));
    EXPECT_EQ(door("Sport 1/Eye").speed, 4.0f);
    ASSERT_EQ(s1.points.size(), 2u);
    EXPECT_EQ(s1.points[1].get(), t.engine.find_path("Routes/P2"));  // inactive, still reachable

    Door& s2 = door("Sport 2");
    EXPECT_EQ(s2.title, "学生");
    // "Sport 1" has two points and this one has none: values of one instance do not spill into
    // another.
    EXPECT_TRUE(s2.points.empty());
    // The instance's own hit point, not that of "Sport 1".
    EXPECT_EQ(s2.target.get(), t.engine.find_path("Sport 2/HitPoint"));
    EXPECT_EQ(door("Sport 2/Eye").speed, 0.0f);
    EXPECT_TRUE(math::approx(s2.transform().forward(), {1, 0, 0}));

    Door& boss = door("Boss");
    EXPECT_EQ(boss.speed, 9.0f);
    EXPECT_EQ(boss.game_object().layer(), 8);
    EXPECT_FALSE(boss.enabled());
    // References can also cross from one instance to another.
    EXPECT_EQ(boss.partner.get(), &s2);
    EXPECT_EQ(boss.target.get(), t.engine.find_path("Boss/HitPoint"));
    EXPECT_NE(boss.game_object().get_component<Recorder>(), nullptr);
    // The fixture emptied the journal, so this is the only awake of the new scene. It runs
    // although the door on the same object is disabled.
    EXPECT_THAT(journal_of({"awake"}), ElementsAre("boss.awake"));
}

// Every one of these fails the load with a message naming the file, the object and the field,
// and the running scene goes on untouched.
// Object, template and value trees deep enough to overflow a recursive walk, and trees that
// would grow without end.
std::string nested_objects(int depth) {
    // A depth of 2 gives "L0" holding "L1", whose children list is empty. Each object adds two
    // levels of JSON, its own braces and its children list.
    std::string text = R"({"objects": [)";
    for (int i = 0; i < depth; ++i) {
        text += R"({"name": "L)" + std::to_string(i) + R"(", "children": [)";
    }
    // Closes one children list and one object per level, matching the loop above.
    for (int i = 0; i < depth; ++i) {
        text += "]}";
    }
    return text + "]}";
}

// Makes length + 1 templates, each built on the next: a length of 1 gives "T0" based on "T1", and
// "T1" is the plain end. The JSON stays flat, so only the template chain is deep.
std::string template_chain(int length) {
    std::string text = R"({"templates": {)";
    for (int i = 0; i < length; ++i) {
        // The trailing comma is always right here because the last template is added after the
        // loop.
        text += R"("T)" + std::to_string(i) + R"(": {"template": "T)" + std::to_string(i + 1) +
                R"("},)";
    }
    text += R"("T)" + std::to_string(length) +
            R"(": {"name": "End"}}, "objects": [{"template": "T0"}]})";
    return text;
}

// A depth of 2 gives the points field the value [[]]. The nesting sits inside one field, so no
// object or template is deep.
std::string deep_value(int depth) {
    return R"({"objects": [{"name": "Root", "components": [{"type": "TestDoor", "points": )" +
           std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']') + "}]}]}";
}

// Ten copies of the next template in each: 10^7 objects from a few lines.
std::string exploding_templates() {
    std::string text = R"({"templates": {)";
    // "T0" to "T6" each hold ten of the next. Counting every level from 1 up to 10^7 makes
    // 11,111,111 objects, so a limit has to act during expansion and not after it.
    for (int i = 0; i < 7; ++i) {
        text += R"("T)" + std::to_string(i) + R"(": {"children": [)";
        for (int k = 0; k < 10; ++k) {
            // No comma before the first element, as JSON allows none there.
            text +=
                std::string(k ? "," : "") + R"({"template": "T)" + std::to_string(i + 1) + R"("})";
        }
        text += "]},";
    }
    return text + R"("T7": {"name": "Leaf"}}, "objects": [{"template": "T0"}]})";
}

TEST_F(SceneFiles, BadFilesFailCleanlyAndKeepTheCurrentScene) {
    const std::string kid =
        R"({"objects": [{"name": "Root", "components": [{"type": "TestRecorder"}],
                              "children": [{"name": "Kid", "components": [)";
    const std::string end = "]}]}]}";
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> parts;
    };
    const Case cases[] = {
        {"malformed",
         "{\n  \"objects\": [\n    {\"name\": \"A\",}\n  ]\n}",
         {"malformed.json:3:", "malformed JSON"}},
        {"not_object", "[1, 2]", {"not_object.json", "JSON object"}},
        {"unknown_type",
         kid + R"({"type": "Nope"})" + end,
         {"\"Root/Kid\"", "unknown component type \"Nope\""}},
        {"unknown_field",
         kid + R"({"type": "TestDoor", "sped": 1})" + end,
         {"\"Root/Kid\"", "\"sped\"", "TestDoor"}},
        {"wrong_float",
         kid + R"({"type": "TestDoor", "speed": "fast"})" + end,
         {"\"Root/Kid\"", "TestDoor.speed", "expected a number"}},
        {"wrong_int",
         kid + R"({"type": "TestDoor", "count": 2.5})" + end,
         {"\"Root/Kid\"", "TestDoor.count"}},
        {"wrong_bool",
         kid + R"({"type": "TestDoor", "open": 1})" + end,
         {"\"Root/Kid\"", "TestDoor.open"}},
        {"wrong_vector",
         kid + R"({"type": "TestDoor", "offset": [1, 2]})" + end,
         {"\"Root/Kid\"", "TestDoor.offset"}},
        {"wrong_element",
         kid + R"({"type": "TestDoor", "points": ["@Root", 5]})" + end,
         {"\"Root/Kid\"", "TestDoor.points", "element 1"}},
        {"missing_object",
         kid + R"({"type": "TestDoor", "target": "@Root/Nowhere"})" + end,
         {"\"Root/Kid\"", "TestDoor.target", "Root/Nowhere"}},
        {"missing_component",
         kid + R"({"type": "TestDoor", "partner": "@Root"})" + end,
         {"\"Root/Kid\"", "TestDoor.partner", "no component"}},
        {"not_a_reference",
         kid + R"({"type": "TestDoor", "target": "Root"})" + end,
         {"\"Root/Kid\"", "TestDoor.target", "@path"}},
        {"bad_position",
         R"({"objects": [{"name": "Root", "position": [1, "2", 3]}]})",
         {"\"Root\"", "position"}},
        {"unknown_key", R"({"objects": [{"name": "Root", "colour": 1}]})", {"\"Root\"", "colour"}},
        {"layer_beyond_int",
         R"({"objects": [{"name": "Root", "layer": 4294967297}]})",
         {"\"Root\"", "layer"}},
        {"missing_template",
         R"({"objects": [{"name": "Root", "template": "Ghost"}]})",
         {"\"Root\"", "template \"Ghost\" does not exist"}},
        {"template_cycle",
         R"({"templates": {"A": {"template": "B"}, "B": {"children": [{"name": "C", "template": "A"}]}},
             "objects": [{"name": "Root", "template": "A"}]})",
         {"cycle", "A -> B -> A"}},
        {"bad_field_in_template",
         R"({"templates": {"Student": {"components": [{"type": "TestDoor", "sped": 1}]}},
             "objects": [{"name": "Sport 1", "template": "Student"}]})",
         {"\"Sport 1\"", "\"sped\""}},
        {"bad_value_in_template",
         R"({"templates": {"Student": {"components": [{"type": "TestDoor", "speed": true}]}},
             "objects": [{"name": "Sport 1", "template": "Student"}]})",
         {"\"Sport 1\"", "TestDoor.speed"}},
        {"unknown_override",
         R"({"templates": {"Student": {"components": [{"type": "TestDoor"}]}},
             "objects": [{"name": "Sport 1", "template": "Student", "fields": {"TestDoor.nope": 1}}]})",
         {"\"Sport 1\"", "\"nope\""}},
        {"override_without_component",
         R"({"objects": [{"name": "Sport 1", "fields": {"TestDoor.speed": 1}}]})",
         {"\"Sport 1\"", "TestDoor"}},
        {"objects_20000_deep", nested_objects(20'000), {"nested more than 256 levels"}},
        {"objects_101_deep", nested_objects(101), {"\"L0/L1/L2", "nested more than 100 levels"}},
        {"template_chain_20000", template_chain(20'000), {"more than 32 deep", "\"T0\""}},
        {"value_100000_deep", deep_value(100'000), {"nested more than 256 levels"}},
        {"exploding_templates", exploding_templates(), {"more than 250000 objects"}},
        {"position_at_infinity",
         R"({"objects": [{"name": "Root", "position": [1e39, 0, 0]}]})",
         {"\"Root\"", "position", "finite"}},
        {"scale_at_infinity",
         R"({"objects": [{"name": "Root", "scale": [1, -3.5e38, 1e39]}]})",
         {"\"Root\"", "scale", "finite"}},
        {"negative_size",
         R"({"objects": [{"name": "Wall", "components": [{"type": "BoxCollider", "size": [4, -1, 0.2]}]}]})",
         {"\"Wall\"", "BoxCollider.size", "cannot be negative"}},
        {"negative_radius",
         R"({"objects": [{"name": "Ball", "components": [{"type": "SphereCollider", "radius": -0.5}]}]})",
         {"\"Ball\"", "SphereCollider.radius", "cannot be negative"}},
        {"float_field_beyond_range",
         kid + R"({"type": "TestDoor", "speed": -1e39})" + end,
         {"\"Root/Kid\"", "TestDoor.speed", "float range"}},
        // Geometry beyond 1e5 units from the origin never reaches the physics or navigation
        // build: directly, through the parents, through a scale or a collider's size.
        {"walkable_floor_far_out",
         R"({"objects": [{"name": "Floor", "position": [3e7, 0, 3e7],
             "components": [{"type": "BoxCollider", "walkable": true}]}]})",
         {"\"Floor\"", "position", "beyond the 100000 world units"}},
        {"box_deep_down",
         R"({"objects": [{"name": "Box", "position": [0, -1e20, 0]}]})",
         {"\"Box\"", "1e+20 units out"}},
        {"far_through_the_parents",
         R"({"objects": [{"name": "Root", "position": [60000, 0, 0],
             "children": [{"name": "Kid", "position": [0, 0, 60000]}]}]})",
         {"\"Root/Kid\"", "position"}},
        {"stretched_by_the_parent",
         R"({"objects": [{"name": "Root", "scale": [1, 1000, 1],
             "children": [{"name": "Kid", "rotation": [0, 90, 0], "position": [200, 0, 0]}]}]})",
         {"\"Root/Kid\"", "position"}},
        {"huge_scale",
         R"({"objects": [{"name": "Root", "scale": [2e5, 1, 1]}]})",
         {"\"Root\"", "scale stretches"}},
        {"huge_collider",
         R"({"objects": [{"name": "Wall", "components": [{"type": "BoxCollider", "size": [4, 2e5, 1]}]}]})",
         {"\"Wall\"", "BoxCollider.size", "beyond"}},
        {"far_prefab",
         R"({"prefabs": {"Far": {"position": [1e6, 0, 0]}}})",
         {"\"Far\"", "beyond", "prefabs section"}},
        // The navigation settings are bounded before the mesh build derives cell counts from
        // them.
        {"navigation_not_an_object",
         R"({"navigation": [0.4]})",
         {"field \"navigation\"", "object"}},
        {"agent_radius_huge",
         R"({"navigation": {"agent_radius": 1e30}})",
         {"navigation.agent_radius", "1e+30 is outside", "at most 5 world units"}},
        {"agent_height_huge",
         R"({"navigation": {"agent_radius": 0.4, "agent_height": 2e9}})",
         {"navigation.agent_height", "at most 10 world units"}},
        {"step_height_zero",
         R"({"navigation": {"step_height": 0}})",
         {"navigation.step_height", "0 is outside", "above 0"}},
        {"max_slope_steep",
         R"({"navigation": {"max_slope": 91}})",
         {"navigation.max_slope", "90 degrees"}},
        {"max_slope_negative",
         R"({"navigation": {"max_slope": -45}})",
         {"navigation.max_slope", "-45"}},
        {"agent_radius_text",
         R"({"navigation": {"agent_radius": "wide"}})",
         {"navigation.agent_radius", "expected a number", "\"wide\""}},
        // Names and strings have a length limit, and the error line shows only a long name's
        // start.
        {"long_name",
         R"({"objects": [{"name": ")" + std::string(300, 'n') + R"("}]})",
         {"longer than 256 bytes", std::string(120, 'n') + "... (300 bytes)"}},
        {"long_string",
         kid + R"({"type": "TestDoor", "title": ")" + std::string(5000, 't') + R"("})" + end,
         {"a string of 5000 bytes", "more than the 4096"}},
        {"number_beyond_double",
         R"({"objects": [{"name": "Root", "position": [1e400, 0, 0]}]})",
         {"malformed JSON", "1e400"}},
        {"wrong_override_value",
         R"({"templates": {"Student": {"components": [{"type": "TestDoor"}]}},
             "objects": [{"name": "Sport 1", "template": "Student", "fields": {"TestDoor.speed": "x"}}]})",
         {"\"Sport 1\"", "TestDoor.speed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir.path() / (std::string(c.name) + ".json");
        write_text(file, c.text);
        t.log.clear();
        journal().clear();
        EXPECT_FALSE(SceneManager::of(t.engine).load_file_now(file));
        ASSERT_EQ(t.log.errors(), 1);
        const std::string& line = t.log.lines().back().text;
        EXPECT_LT(line.size(), 600u) << "long names are cut";
        EXPECT_THAT(line, HasSubstr(file.string()));
        for (const std::string& part : c.parts) {
            EXPECT_THAT(line, HasSubstr(part));
        }
        EXPECT_TRUE(journal().empty()) << "no callback runs for a failed file";
        EXPECT_EQ(t.engine.active_scene().name, "lifecycle");
        EXPECT_EQ(t.engine.find("Root"), nullptr);
        t.engine.frame();
        EXPECT_THAT(journal_of({"update"}), ElementsAre("A.update", "B.update"));
    }
    EXPECT_FALSE(SceneManager::of(t.engine).load_file_now(dir.path() / "absent.json"));
    EXPECT_TRUE(t.log.contains_part("Cannot read the scene file"));
}

// Right up to the bound is fine: a floor 1e5 wide at the origin, a child 5e4 out under a parent
// 5e4 out the other way, a name of 256 bytes, every navigation setting at its largest.
TEST_F(SceneFiles, GeometryAndNamesUpToTheirLimitsLoad) {
    TempFolder dir;
    const auto file = dir.path() / "edge.json";
    write_text(
        file,
        R"({"navigation": {"agent_radius": 5, "agent_height": 10, "step_height": 5, "max_slope": 90},
        "objects": [
        {"name": "Floor", "components": [{"type": "BoxCollider", "size": [100000, 1, 100000]}]},
        {"name": "Root", "position": [-50000, 0, 0], "children": [
            {"name": ")" +
            std::string(256, 'n') + R"(", "position": [0, 0, 50000]}]}]})");
    EXPECT_TRUE(SceneManager::of(t.engine).load_file_now(file)) << t.log.lines().back().text;
    EXPECT_NE(t.engine.find("Floor"), nullptr);
}

// The field values a description holds are the parsed file's own: the description (and a copy of
// it) stays whole after the text it came from is gone and the first copy is destroyed.
TEST_F(SceneFiles, ADescriptionOutlivesItsTextAndItsFirstCopy) {
    std::optional<SceneDesc> first;
    {
        std::string text = R"({"templates": {"Gate": {"components": [{"type": "TestDoor",
            "speed": 1.5, "title": "门", "points": ["@./Post"]}], "children": [{"name": "Post"}]}},
          "prefabs": {"Spare": {"components": [{"type": "TestDoor", "count": 7}]}},
          "objects": [{"name": "Front", "template": "Gate",
            "fields": {"TestDoor.speed": 4, "TestDoor.count": 2}}]})";
        first = parse_scene(text, "kept.json", TypeRegistry::global());
        text.assign(text.size(), ' ');
    }
    const SceneDesc copy = *first;
    first.reset();
    std::vector<GameObject*> prefabs;
    const std::vector<GameObject*> roots = build_scene(t.engine, copy, &prefabs);
    ASSERT_EQ(roots.size(), 1u);
    ASSERT_EQ(prefabs.size(), 1u);
    const Door& front = *roots[0]->get_component<Door>();
    EXPECT_EQ(front.speed, 4.0f);
    EXPECT_EQ(front.count, 2);
    EXPECT_EQ(front.title, "门");
    ASSERT_EQ(front.points.size(), 1u);
    EXPECT_EQ(front.points[0].get(), &roots[0]->transform().child(0)->game_object());
    EXPECT_EQ(prefabs[0]->get_component<Door>()->count, 7);
    SceneLoading(t.engine).discard_detached(*roots[0]);
    SceneLoading(t.engine).discard_detached(*prefabs[0]);
}

// Parses text without an engine or a file; the file name passed in is used only to label the
// error.
TEST(SceneText, MalformedJsonGivesLineAndColumn) {
    struct Case {
        const char* text;
        // What the message must begin with: file, line and column, both counted from 1.
        const char* where;
    };
    // In the first case the third line has four spaces and 13 characters before the stray brace,
    // which puts it at column 18. Text that ends too early is reported at its end: 1:1 when empty,
    // 2:1 after a final line break.
    for (const Case& c :
         {Case{"{\n  \"objects\": [\n    {\"name\": \"A\",}\n  ]\n}", "f.json:3:18:"},
          Case{"{\"objects\": [}", "f.json:1:14:"}, Case{"", "f.json:1:1:"},
          Case{"{\"scene\": \"x\"\n", "f.json:2:1:"}}) {
        try {
            parse_scene(c.text, "f.json", TypeRegistry::global());
            // Reached only if the parser accepted the text.
            ADD_FAILURE() << c.text;
        } catch (const SceneError& e) {
            EXPECT_THAT(e.what(), ::testing::StartsWith(c.where)) << c.text;
        }
    }
}

}  // namespace
}  // namespace viza::test
