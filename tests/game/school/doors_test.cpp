/*
 * Moves colliders in and out of door volumes and reads the "Open" parameter of the door's animator
 * after each step. The doors differ in whose entry counts and in whether someone staying inside
 * opens them again after an exit. Frame counts matter throughout, since a door can close on one
 * physics step and reopen on the next. The last test checks a pickup that only the player takes.
 */
#include <gtest/gtest.h>

#include "game/school/quest_pickup.h"
#include "tests/game/school/school_fixture.h"

namespace viza::test {
namespace {

// Colliders that walk into door volumes: solid spheres with a name and a tag.
struct Visitors {
    // Held by reference, so the run must outlive the Visitors.
    SchoolRun& run;
    GameObject& make(const std::string& name, const std::string& tag) {
        GameObject& go = run.engine.create_object(name);
        go.set_tag(tag);
        go.add_component<SphereCollider>().radius = 0.3f;
        // New visitors wait here, overlapping each other, until a test moves them.
        go.transform().set_position({0, 0, -40});
        return go;
    }
};

bool open(SchoolRun& run, std::string_view door) {
    return run.anim(door).get_bool("Open");
}

void move(SchoolRun& run, GameObject& who, std::string_view door, bool inside) {
    const Vec3 d = run.at(door).transform().position();
    // Inside is one unit above the door's origin; outside is ten units away along x, at the same
    // z.
    who.transform().set_position(inside ? d + Vec3{0, 1, 0} : Vec3{d.x - 10, 1, d.z});
    // Entering takes one physics step (the enter) and one more for the first stay; leaving one.
    run.frames(inside ? 2 : 1);
}

TEST(Doors, PlainDoorOpensForNpcsOnlyAndTheFirstToLeaveClosesIt) {
    SchoolRun run;
    run.load();
    Visitors v{run};
    GameObject& player = run.at("Player");
    move(run, player, "Door", true);
    // Extra frames let the player's stays run too, not just her entry.
    run.frames(3);
    EXPECT_FALSE(open(run, "Door"));  // the player never opens it
    GameObject& a = v.make("Student A", "NPC");
    GameObject& b = v.make("Student B", "NPC");
    GameObject& other = v.make("Box", "Untagged");
    move(run, a, "Door", true);
    EXPECT_TRUE(open(run, "Door"));
    // The door is already open, so this pair of moves shows that an untagged visitor's exit does
    // not close it.
    move(run, other, "Door", true);
    move(run, other, "Door", false);
    EXPECT_TRUE(open(run, "Door"));
    move(run, player, "Door", false);
    EXPECT_TRUE(open(run, "Door"));
    move(run, b, "Door", true);
    // Leaving runs a single frame, which is what makes the brief closing visible; a second one
    // would already bring b's stay.
    move(run, a, "Door", false);
    EXPECT_FALSE(open(run, "Door"));  // at the exit, with b still inside
    run.frames(1);
    EXPECT_TRUE(open(run, "Door"));  // b's next stay
    move(run, b, "Door", false);
    EXPECT_FALSE(open(run, "Door"));
}

TEST(Doors, ClassroomDoorOpensForAnyoneAndReopensAfterAnExit) {
    SchoolRun run;
    run.load();
    Visitors v{run};
    GameObject& a = v.make("Box A", "Untagged");
    GameObject& b = v.make("Box B", "Untagged");
    move(run, a, "ClassDoor", true);
    EXPECT_TRUE(open(run, "ClassDoor"));
    move(run, b, "ClassDoor", true);
    move(run, a, "ClassDoor", false);
    EXPECT_FALSE(open(run, "ClassDoor"));
    run.frames(1);
    EXPECT_TRUE(open(run, "ClassDoor"));
    move(run, b, "ClassDoor", false);
    EXPECT_FALSE(open(run, "ClassDoor"));
    // The door's animation follows the parameter.
    move(run, a, "ClassDoor", true);
    // The parameter flips at once, but the animator needs time to reach the matching state.
    run.frames(40);
    EXPECT_EQ(run.anim("ClassDoor").current_state_name(), "Open");
    move(run, a, "ClassDoor", false);
    run.frames(40);
    EXPECT_EQ(run.anim("ClassDoor").current_state_name(), "Closed");
}

TEST(Doors, BikiniClubDoorOpensOnEntryAndStaysShutAfterOneOfTwoLeaves) {
    SchoolRun run;
    run.load();
    Visitors v{run};
    GameObject& a = v.make("Box A", "Untagged");
    GameObject& b = v.make("Box B", "NPC");
    move(run, a, "BikiniDoor", true);
    move(run, b, "BikiniDoor", true);
    EXPECT_TRUE(open(run, "BikiniDoor"));
    move(run, a, "BikiniDoor", false);
    // Unlike the plain and classroom doors, b's continued stay does not reopen this one, however
    // many frames pass; only a new entry does.
    run.frames(5);
    EXPECT_FALSE(open(run, "BikiniDoor"));
    move(run, a, "BikiniDoor", true);
    EXPECT_TRUE(open(run, "BikiniDoor"));
}

// Two sport club defeats open the club's door for the player, but only as she enters.
TEST(Doors, SportClubDoorOpensForThePlayerFromTwoRespectOnEntry) {
    SchoolRun run;
    run.load();
    Visitors v{run};
    VizaController& viza = run.viza();
    GameObject& player = run.at("Player");
    GameObject& npc = v.make("Student", "NPC");
    // One short of the required two. It is set before the move because the value counts at the
    // moment of entry.
    viza.sportClubRespect = 1;
    move(run, player, "SportDoor", true);
    EXPECT_FALSE(open(run, "SportDoor"));
    viza.sportClubRespect = 2;  // reached while inside: still shut
    run.frames(5);
    EXPECT_FALSE(open(run, "SportDoor"));
    move(run, npc, "SportDoor", true);
    EXPECT_FALSE(open(run, "SportDoor"));  // nobody else opens it
    // She has to leave and come in again for the respect of 2 to take effect.
    move(run, player, "SportDoor", false);
    move(run, player, "SportDoor", true);
    EXPECT_TRUE(open(run, "SportDoor"));
    move(run, npc, "SportDoor", false);
    EXPECT_TRUE(open(run, "SportDoor"));  // nor closes it
    move(run, player, "SportDoor", false);
    EXPECT_FALSE(open(run, "SportDoor"));
}

TEST(Doors, QuestPickupGoesWhenThePlayerTouchesIt) {
    SchoolRun run;
    run.load();
    Visitors v{run};
    GameObject& npc = v.make("Student", "NPC");
    npc.transform().set_position({0, 0, -20});
    // The student stands on the pickup for several frames, so its survival is not a matter of
    // timing.
    run.frames(3);
    EXPECT_NE(run.engine.find("Pickup"), nullptr);
    run.place("Player", {0, 0, -20});
    run.frames(2);
    EXPECT_EQ(run.engine.find("Pickup"), nullptr);
    EXPECT_EQ(run.errors(), 0);
}

}  // namespace
}  // namespace viza::test
