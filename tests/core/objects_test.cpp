#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene/scene_manager.h"
#include "tests/core/recorder.h"

namespace viza::test {
namespace {

using ::testing::ElementsAre;

// Turns a result into names, so that a failed comparison prints something readable instead of
// addresses.
std::vector<std::string> names(const std::vector<GameObject*>& objects) {
    std::vector<std::string> out;
    for (const GameObject* go : objects) {
        out.push_back(go->name());
    }
    return out;
}

// Root(Team) > [Hidden(inactive, Team) > [Deep(Team)], Shown(Team)], Twins > [Twin(inactive),
// Twin > [Leaf]], Solo(Other).
class Objects : public ::testing::Test {
protected:
    Objects() {
        Engine& e = t.engine;
        root = &e.create_object("Root");
        hidden = &e.create_object("Hidden", &root->transform());
        deep = &e.create_object("Deep", &hidden->transform());
        shown = &e.create_object("Shown", &root->transform());
        // Hidden and Deep get the tag as well, so the tag searches have to leave them out for
        // being inactive and not for lacking it.
        for (GameObject* go : {root, hidden, deep, shown}) {
            go->set_tag("Team");
        }
        hidden->set_active(false);
        GameObject& twins = e.create_object("Twins");
        // The inactive twin is created first and has no children. A search that settles for the
        // first name match would therefore stop at the wrong object.
        e.create_object("Twin", &twins.transform()).set_active(false);
        live_twin = &e.create_object("Twin", &twins.transform());
        leaf = &e.create_object("Leaf", &live_twin->transform());
        e.create_object("Solo").set_tag("Other");
    }
    Transform& solo() { return t.engine.find("Solo")->transform(); }

    TestEngine t;
    GameObject *root, *hidden, *deep, *shown, *live_twin, *leaf;
};

TEST_F(Objects, FindsByNameAndTagSeeActiveObjectsOnlyAndPathsSeeAll) {
    Engine& e = t.engine;
    struct Case {
        const char* what;
        GameObject* found;
        GameObject* expected;
    };
    // The same path gives different results by function: find needs the whole chain active and
    // returns null for "Root/Hidden/Deep", while find_path returns Deep. For "Twins/Twin/Leaf" the
    // first Twin has no Leaf, so the search must go back and try the second one.
    const Case cases[] = {
        {"find active", e.find("Shown"), shown},
        {"find inactive", e.find("Hidden"), nullptr},
        {"find under inactive", e.find("Deep"), nullptr},
        {"find by path", e.find("Root/Shown"), shown},
        {"find path through inactive", e.find("Root/Hidden/Deep"), nullptr},
        {"find path skips an inactive twin", e.find("Twins/Twin"), live_twin},
        {"find missing", e.find("Nobody"), nullptr},
        {"find_path inactive", e.find_path("Root/Hidden"), hidden},
        {"find_path under inactive", e.find_path("Root/Hidden/Deep"), deep},
        {"find_path leading slash", e.find_path("/Root/Shown"), shown},
        {"find_path is from a root", e.find_path("Shown"), nullptr},
        {"find_path empty", e.find_path(""), nullptr},
        {"find_path empty step", e.find_path("Root//Shown"), nullptr},
        {"find_path trailing slash", e.find_path("Root/"), nullptr},
        {"find_path tries the next twin", e.find_path("Twins/Twin/Leaf"), leaf},
        {"find_with_tag first active", e.find_with_tag("Team"), root},
        {"find_with_tag none", e.find_with_tag("Ghost"), nullptr},
        {"transform find sees inactive", &root->transform().find("Hidden/Deep")->game_object(),
         deep},
        {"transform find tries the next twin",
         &live_twin->transform().parent()->find("Twin/Leaf")->game_object(), leaf},
        {"transform find missing", root->transform().find("Hidden/Nobody") ? root : nullptr,
         nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.found, c.expected) << c.what;
    }
    EXPECT_THAT(names(e.find_all_with_tag("Team")), ElementsAre("Root", "Shown"));
    // No frame runs after this, so the object still exists and is only marked. Finds by name, path
    // and tag must all skip it at once.
    e.destroy(shown);
    EXPECT_EQ(e.find("Shown"), nullptr);
    EXPECT_EQ(e.find_path("Root/Shown"), nullptr);
    EXPECT_THAT(names(e.find_all_with_tag("Team")), ElementsAre("Root"));
}

TEST_F(Objects, ComponentsInChildrenComeInHierarchyOrder) {
    // The order of adding (r1, r2, d, s, h) differs on purpose from the order of the tree, so a
    // result in order of creation would fail.
    for (auto [go, label] :
         {std::pair{root, "r1"}, {root, "r2"}, {deep, "d"}, {shown, "s"}, {hidden, "h"}}) {
        go->add_component<Recorder>().label = label;
    }
    auto labels = [](const std::vector<Recorder*>& rs) {
        std::vector<std::string> out;
        for (Recorder* r : rs) {
            out.push_back(r->label);
        }
        return out;
    };
    // Parents come before their children and siblings in child order, so Hidden and its Deep
    // precede Shown. Components on one object keep the order in which they were added, r1 before
    // r2.
    EXPECT_THAT(labels(root->get_components_in_children<Recorder>()),
                ElementsAre("r1", "r2", "h", "d", "s"));
    // Passing false leaves out what is inactive in the hierarchy. Deep is dropped along with
    // Hidden although it was never switched off itself.
    EXPECT_THAT(labels(root->get_components_in_children<Recorder>(false)),
                ElementsAre("r1", "r2", "s"));
    EXPECT_THAT(labels(hidden->get_components_in_children<Recorder>()), ElementsAre("h", "d"));
    // The four are Root, Hidden, Deep and Shown: without an argument inactive objects are
    // included, and the starting object counts too.
    EXPECT_EQ(root->get_components_in_children<Transform>().size(), 4u);
    // The upward search begins at the object itself, so it finds "d" and doesn't go on to "h" or
    // "r1".
    EXPECT_EQ(deep->get_component_in_parent<Recorder>()->label, "d");
}

TEST_F(Objects, WorldAndLocalValuesFollowTheParents) {
    Transform& p = root->transform();
    Transform& c = shown->transform();
    p.set_position({1, 2, 3});
    p.set_euler_angles({0, 90, 0});  // yaw right: forward becomes +x
    p.set_local_scale({2, 2, 2});
    c.set_local_position({0, 0, 1});
    c.set_local_euler_angles({0, 90, 0});
    // The local (0, 0, 1) is scaled to (0, 0, 2), turned by the yaw to (2, 0, 0) and moved by (1,
    // 2, 3), which gives (3, 2, 3).
    EXPECT_TRUE(math::approx(c.position(), {3, 2, 3})) << c.position().x << " " << c.position().z;
    // The yaws of parent and child add up to 180 degrees, so the child looks along -z.
    EXPECT_TRUE(math::approx(c.forward(), {0, 0, -1}));
    EXPECT_NEAR(c.euler_angles().y, 180, 1e-3);

    c.set_position({1, 2, 5});
    // The offset from the parent is (0, 0, 2) in the world. Undoing the yaw makes it (-2, 0, 0),
    // and dividing by the scale of 2 gives (-1, 0, 0).
    EXPECT_TRUE(math::approx(c.local_position(), {-1, 0, 0}));
    c.set_rotation(math::identity());
    // To cancel the parent's 90 degrees the local yaw has to be -90, which is reported as 270.
    EXPECT_NEAR(c.local_euler_angles().y, 270, 1e-3);

    c.look_at(Vec3{11, 2, 15});
    // The target is a point, not a direction: from (1, 2, 5) to (11, 2, 15) the way is (10, 0,
    // 10).
    EXPECT_TRUE(math::approx(c.forward(), math::normalized({10, 0, 10})));
    EXPECT_TRUE(math::approx(c.up(), vec3::up));
}

// World values are kept between reads; whatever changes above a transform, what it reads must be
// exactly (bit for bit) what composing the locals from the root gives.
TEST_F(Objects, KeptWorldValuesFollowEveryChangeAboveThem) {
    auto fresh_matrix = [](const Transform& tr) {
        glm::mat4 m(1.0f);
        std::vector<const Transform*> chain;
        for (const Transform* a = &tr; a; a = a->parent()) {
            chain.insert(chain.begin(), a);
        }
        for (const Transform* a : chain) {
            const glm::mat4 local = glm::translate(glm::mat4(1.0f), a->local_position()) *
                                    glm::mat4_cast(a->local_rotation()) *
                                    glm::scale(glm::mat4(1.0f), a->local_scale());
            m = a == chain.front() ? local : m * local;
        }
        return m;
    };
    auto fresh_rotation = [](const Transform& tr) {
        Quat q = tr.local_rotation();
        for (const Transform* a = tr.parent(); a; a = a->parent()) {
            q = a->local_rotation() * q;
        }
        return q;
    };
    Transform& r = root->transform();
    Transform& mid = shown->transform();
    Transform& low = t.engine.create_object("Low", &mid).transform();
    Transform& other = solo();
    low.set_local_position({0, 1, 2});
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"root moved",
         [&] {
             r.set_position({1, 2, 3});
         }},
        {"root turned",
         [&] {
             r.set_euler_angles({10, 20, 30});
         }},
        {"root moved then turned",
         [&] {
             r.set_local_position({4, 0, 0});
             r.rotate({0, 35, 0});
         }},
        {"middle scaled",
         [&] {
             mid.set_local_scale({2, 1, 0.5f});
         }},
        {"middle turned about a local axis", [&] { mid.rotate(vec3::right, 15); }},
        {"middle turned in world space", [&] { mid.rotate(vec3::up, 40, Space::world); }},
        {"middle moved under another parent", [&] { mid.set_parent(&other); }},
        {"the new parent turned",
         [&] {
             other.set_local_euler_angles({0, 70, 0});
         }},
        {"the new parent moved",
         [&] {
             other.translate({1, 0, 0});
         }},
        {"middle back to the root, world kept", [&] { mid.set_parent(&r); }},
        {"middle back to the root, local kept", [&] { mid.set_parent(&other, false); }},
    };
    for (const auto& [what, change] : changes) {
        // Read everything first, so that each change has kept values to spoil.
        const std::uint64_t stamp = low.change_stamp();
        for (Transform* tr : {&r, &mid, &low, &other}) {
            (void)tr->local_to_world();
            (void)tr->rotation();
            (void)tr->lossy_scale();
            (void)tr->world_to_local();
        }
        EXPECT_EQ(low.change_stamp(), stamp) << what << ": reads change nothing";
        change();
        // Every change above moves the change stamp on, which is how the services notice it.
        EXPECT_GT(low.change_stamp(), stamp) << what;
        EXPECT_TRUE(low.local_to_world() == fresh_matrix(low)) << what;
        EXPECT_TRUE(mid.world_to_local() == glm::inverse(fresh_matrix(mid))) << what;
        EXPECT_TRUE(low.rotation() == fresh_rotation(low)) << what;
        EXPECT_TRUE(low.position() == Vec3(fresh_matrix(mid) * Vec4(low.local_position(), 1)))
            << what;
        EXPECT_TRUE(low.lossy_scale() ==
                    mid.parent()->local_scale() * mid.local_scale() * low.local_scale())
            << what;
    }
    GameObject* copy = t.engine.instantiate(*shown, &other);
    Transform& copied_low = *copy->transform().child(0);
    const std::uint64_t copy_stamp = copied_low.change_stamp();
    const std::uint64_t root_stamp = r.change_stamp();
    other.set_position({-3, 0, 1});
    EXPECT_TRUE(copied_low.local_to_world() == fresh_matrix(copied_low));
    EXPECT_GT(copied_low.change_stamp(), copy_stamp);
    EXPECT_EQ(r.change_stamp(), root_stamp);  // not above the one that moved
}

TEST_F(Objects, RotateAboutALocalAxisMultipliesOnTheRight) {
    Transform& tr = solo();
    // With this yaw forward is +x, so the object's own right axis and the world's x axis differ
    // and the two spaces give different results.
    tr.set_euler_angles({0, 90, 0});
    tr.rotate(vec3::right, 90, Space::self);  // pitch about its own right: looks down
    EXPECT_TRUE(math::approx(tr.forward(), {0, -1, 0}));
    // Sets the start rotation again, since rotate adds to what is already there.
    tr.set_euler_angles({0, 90, 0});
    tr.rotate(vec3::right, 90, Space::world);  // about world x: forward (+x) stays
    EXPECT_TRUE(math::approx(tr.forward(), {1, 0, 0}));
    EXPECT_TRUE(math::approx(tr.up(), {0, 0, 1}));
}

TEST_F(Objects, SetParentKeepsTheWorldPlaceAndRefusesCycles) {
    Transform& p = root->transform();
    p.set_position({5, 0, 0});
    p.set_euler_angles({0, 90, 0});
    Transform& s = solo();
    s.set_position({1, 1, 1});
    // The new parent is under a moved and turned Root, so keeping the world place forces a new
    // local position; without that the object would jump.
    s.set_parent(&shown->transform());
    EXPECT_TRUE(math::approx(s.position(), {1, 1, 1}));
    EXPECT_EQ(&s.root(), &p);
    // Without a parent the object becomes a root of the active scene again and is appended at the
    // end of the list.
    s.set_parent(nullptr, false);
    EXPECT_EQ(s.parent(), nullptr);
    EXPECT_EQ(t.engine.active_scene().roots.back(), &s.game_object());

    // One case is the object itself, the other a grandchild rather than a direct child, so the
    // check has to walk the whole chain of parents.
    for (Transform* bad : {&p, &deep->transform()}) {
        t.log.clear();
        p.set_parent(bad);
        // A refused call changes nothing: Root stays a root and, as checked below, keeps both
        // children.
        EXPECT_EQ(p.parent(), nullptr);
        EXPECT_TRUE(
            t.log.contains_part("cannot become a child of itself or of its own descendant"));
    }
    EXPECT_THAT(names({hidden, shown}), ElementsAre("Hidden", "Shown"));
    EXPECT_EQ(p.child_count(), 2);
}

TEST_F(Objects, ReparentingUnderAnInactiveObjectDeactivates) {
    auto& r = shown->add_component<Recorder>();
    journal().clear();
    // The object's own flag stays on. It is the inactive parent that makes it inactive in the
    // hierarchy, which is why on_disable runs at once.
    shown->transform().set_parent(&hidden->transform());
    EXPECT_FALSE(shown->active_in_hierarchy());
    EXPECT_THAT(journal(), ElementsAre("Shown.on_disable"));
    // Leaving the inactive parent is enough to make it active again, with no call to set_active.
    shown->transform().set_parent(nullptr);
    EXPECT_TRUE(r.is_active_and_enabled());
}

// --- template copies --------------------------------------------------------------------------

class Blade : public Behaviour {
public:
    static void describe(TypeInfo<Blade>& t) {
        t.field("damage", &Blade::damage)
            .field("title", &Blade::title)
            .field("tip", &Blade::tip)
            .field("partner", &Blade::partner)
            .field("outside", &Blade::outside)
            .field("points", &Blade::points);
    }
    int damage = 0;
    std::string title;
    Ref<GameObject> tip;
    Ref<Blade> partner;
    Ref<GameObject> outside;
    std::vector<Ref<GameObject>> points;
    int unregistered = 0;
};

// The sword refers to its own child, to a component on another child, to an object outside and, in
// the list, to itself. Tip is inactive and Guard's Blade disabled, so those flags have to be
// carried over as well.
class Copies : public ::testing::Test {
protected:
    Copies() {
        TypeRegistry::global().add<Blade>("TestBlade");
        Engine& e = t.engine;
        world = &e.create_object("World");
        sword = &e.create_object("Sword");
        sword->set_tag("Weapon");
        sword->set_layer(12);
        tip = &e.create_object("Tip", &sword->transform());
        tip->transform().set_local_position({0, 0, 1.5f});
        tip->set_active(false);
        guard = &e.create_object("Guard", &sword->transform());
        Blade& g = guard->add_component<Blade>();
        g.set_enabled(false);
        g.damage = 3;
        Blade& b = sword->add_component<Blade>();
        b.damage = 7;
        b.title = "刀";
        b.tip = tip;
        b.partner = &g;
        b.outside = world;
        b.points = {tip, world, sword};
        b.unregistered = 99;
        sword->add_component<Recorder>();
    }
    TestEngine t;
    GameObject *world, *sword, *tip, *guard;
};

TEST_F(Copies, CopyTakesTheHierarchyFieldsAndRepointsInsideReferences) {
    journal().clear();
    GameObject* copy = t.engine.instantiate(*sword);
    ASSERT_NE(copy, nullptr);
    // The copy wakes inside instantiate, before it returns. The names match the original's because
    // the copy keeps them.
    EXPECT_THAT(journal(), ElementsAre("Sword.awake", "Sword.on_enable"));
    EXPECT_EQ(copy->tag(), "Weapon");
    EXPECT_EQ(copy->layer(), 12);
    ASSERT_EQ(copy->transform().child_count(), 2);
    GameObject& ctip = copy->transform().child(0)->game_object();
    GameObject& cguard = copy->transform().child(1)->game_object();
    EXPECT_EQ(ctip.name(), "Tip");
    EXPECT_FALSE(ctip.active_self());
    EXPECT_TRUE(math::approx(ctip.transform().local_position(), {0, 0, 1.5f}));

    Blade* cb = copy->get_component<Blade>();
    ASSERT_NE(cb, nullptr);
    EXPECT_EQ(cb->damage, 7);
    EXPECT_EQ(cb->title, "刀");
    EXPECT_EQ(cb->unregistered, 0);  // only registered fields are copied
    // References into the copied hierarchy now lead to the counterpart in the copy, also for a
    // component (partner); a reference to something outside still leads to the same object.
    EXPECT_EQ(cb->tip.get(), &ctip);
    EXPECT_EQ(cb->partner.get(), cguard.get_component<Blade>());
    EXPECT_EQ(cb->outside.get(), world);
    ASSERT_EQ(cb->points.size(), 3u);
    // Entries of a list are handled one by one: the child is replaced by its copy, the outside
    // object stays, and the original's root becomes the copy's root.
    EXPECT_EQ(cb->points[0].get(), &ctip);
    EXPECT_EQ(cb->points[1].get(), world);
    EXPECT_EQ(cb->points[2].get(), copy);
    // The flag of the component is copied together with its fields, so a disabled Blade doesn't
    // come to life in the copy.
    EXPECT_FALSE(cguard.get_component<Blade>()->enabled());
    EXPECT_EQ(cguard.get_component<Blade>()->damage, 3);
    EXPECT_NE(copy->get_component<Recorder>(), nullptr);
    // The original is untouched.
    EXPECT_EQ(sword->get_component<Blade>()->tip.get(), tip);
    EXPECT_EQ(sword->transform().child_count(), 2);
}

TEST_F(Copies, CopyGoesUnderTheGivenParentAtTheGivenPlace) {
    GameObject* copy =
        t.engine.instantiate(*sword, Vec3{4, 0, 0}, math::euler(0, 90, 0), &world->transform());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->transform().parent(), &world->transform());
    // Position and rotation are those in the world even though a parent is given.
    EXPECT_TRUE(math::approx(copy->transform().position(), {4, 0, 0}));
    EXPECT_TRUE(math::approx(copy->transform().forward(), {1, 0, 0}));
}

TEST_F(Copies, CopyUnderItsOwnOriginal) {
    GameObject* copy = t.engine.instantiate(*sword, &sword->transform());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->transform().parent(), &sword->transform());
    // Tip, Guard and the copy make 3. The copy itself has only 2 children, which shows that it
    // doesn't contain itself although it hangs below its original.
    EXPECT_EQ(sword->transform().child_count(), 3);
    EXPECT_EQ(copy->transform().child_count(), 2);
    EXPECT_EQ(copy->get_component<Blade>()->tip.get(), &copy->transform().child(0)->game_object());
}

TEST_F(Copies, InactiveOriginalGivesAnInactiveCopyAwokenOnActivation) {
    sword->set_active(false);
    journal().clear();
    GameObject* copy = t.engine.instantiate(*sword);
    // The copy takes over the original's own inactive flag, so it stays asleep until it is
    // switched on itself; the original remains inactive.
    EXPECT_FALSE(copy->active_in_hierarchy());
    EXPECT_TRUE(journal().empty());
    copy->set_active(true);
    EXPECT_THAT(journal(), ElementsAre("Sword.awake", "Sword.on_enable"));
}

TEST_F(Copies, ObjectBeingDestroyedIsNotCopied) {
    // The object is marked but not yet freed, so it can still be passed to instantiate, which
    // refuses it with null and an error line.
    t.engine.destroy(sword);
    EXPECT_EQ(t.engine.instantiate(*sword), nullptr);
    EXPECT_TRUE(t.log.contains_part("is being destroyed"));
}

// --- persistent objects ---------------------------------------------------------------------

TEST(Persistent, RootObjectsSurviveSceneLoadsAndChildrenAreRefused) {
    TestEngine t;
    GameObject& keeper = t.engine.create_object("Keeper");
    // The Recorder sits on the child, so its journal entry also proves that the children of a
    // persistent root stay alive and go on receiving callbacks.
    t.engine.create_object("KeeperChild", &keeper.transform()).add_component<Recorder>();
    GameObject& plain = t.engine.create_object("Plain");
    GameObject& plain_child = t.engine.create_object("PlainChild", &plain.transform());
    t.engine.dont_destroy_on_load(keeper);
    // Refused because it has a parent; it therefore goes away together with Plain when the next
    // scene loads.
    t.engine.dont_destroy_on_load(plain_child);
    EXPECT_TRUE(t.log.contains_part("\"Plain/PlainChild\" is not a root object"));
    // A Ref can be asked after the load whether its object still exists; the plain reference
    // can't.
    Ref<GameObject> gone = &plain;
    journal().clear();
    ASSERT_TRUE(SceneManager::of(t.engine).load_file_now(TestEngine::fixture("second.json"), 1));
    EXPECT_FALSE(gone);
    EXPECT_NE(t.engine.find("Keeper/KeeperChild"), nullptr);
    // The object has been moved to a scene of its own, which is what spares it when the active
    // scene is replaced.
    EXPECT_EQ(keeper.scene(), &t.engine.persistent_scene());
    EXPECT_EQ(t.engine.find("PlainChild"), nullptr);
    EXPECT_EQ(SceneManager::of(t.engine).active_scene_index(), 1);
    // The persistent object hears the new scene's load after the scene's own awake.
    ASSERT_EQ(journal().size(), 4u);
    EXPECT_THAT(std::vector(journal().begin(), journal().begin() + 2),
                ElementsAre("S.awake", "S.on_enable"));
    // The order between the new scene's object and the persistent one is left open; what counts is
    // that both hear the load after the awake.
    EXPECT_THAT(
        std::vector(journal().begin() + 2, journal().end()),
        ::testing::UnorderedElementsAre("S.scene_loaded(1)", "KeeperChild.scene_loaded(1)"));
}

}  // namespace
}  // namespace viza::test
