#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

namespace viza {
namespace {

using Json = nlohmann::json;

Json controller(const std::string& name) {
    std::ifstream in(std::filesystem::path(VIZA_SOURCE_DIR) / "assets/animators" / name);
    return Json::parse(in);
}

const Json& state(const Json& file, const std::string& name) {
    for (const Json& s : file["layers"][0]["states"]) {
        if (s["name"] == name) {
            return s;
        }
    }
    throw std::runtime_error("no state " + name);
}

// Seconds from the start of `state` to its event `operation`.
double event_at(const Json& file, const std::string& name, const std::string& operation) {
    const Json& s = state(file, name);
    for (const Json& e : s["events"]) {
        if (e["operation"] == operation) {
            return e["time"].get<double>() * s["length"].get<double>();
        }
    }
    throw std::runtime_error("no event " + operation + " in " + name);
}

// The student's "Action" and the teacher's "Special" hide the player's controls on every frame
// they last; only the end of the player's "Special" (its OnAnimEnd event) shows them again. So
// that event must come after the hiding state is over, or the controls stay hidden for good.
TEST(ControllerTiming, ThePlayersAnimationEndsAfterEveryStateThatHidesTheControls) {
    const Json player = controller("player.json");
    const double controls_back = event_at(player, "Special", "OnAnimEnd");
    struct Hider {
        const char* file;
        const char* state;
    };
    for (const Hider h :
         {Hider{"sport_student.json", "Action"}, Hider{"bikini_student.json", "Action"},
          Hider{"teacher.json", "Special"}}) {
        SCOPED_TRACE(h.file);
        const Json c = controller(h.file);
        const double special_sent = event_at(c, h.state, "StartPlayerAnimation");
        const double hiding_ends = state(c, h.state)["length"].get<double>();
        // A frame of margin at either end: the trigger is taken on the next advance.
        EXPECT_GT(special_sent + controls_back, hiding_ends + 0.05)
            << "the controls come back at " << special_sent + controls_back
            << " s, while the state hides them until " << hiding_ends << " s";
        EXPECT_FALSE(state(c, h.state).value("loop", false));
    }
    // The catch (StartAction) puts the player's weapon away, whose animation would cut her
    // "Special" short before its end event: so the catch comes after the controls are back, in
    // the state that follows "Special".
    const Json teacher = controller("teacher.json");
    const double caught = state(teacher, "Special")["length"].get<double>() +
                          event_at(teacher, "Warn", "StartAction");
    EXPECT_GT(caught, event_at(teacher, "Special", "StartPlayerAnimation") + controls_back + 0.05);
}

// Each club's controller has the parameters and events its behaviour uses, and no others: the
// bikini girl has no StartSound (an event nobody answers is an error line), the nerd no "Action".
TEST(ControllerTiming, EachClubHasItsOwnControllerEvents) {
    struct Club {
        const char* file;
        bool action;
        bool sound;
    };
    for (const Club club :
         {Club{"nerd_student.json", false, false}, Club{"sport_student.json", true, true},
          Club{"bikini_student.json", true, false}}) {
        SCOPED_TRACE(club.file);
        const Json c = controller(club.file);
        bool has_action = false;
        bool has_sound = false;
        for (const Json& s : c["layers"][0]["states"]) {
            has_action |= s["name"] == "Action";
            for (const Json& e : s.value("events", Json::array())) {
                has_sound |= e["operation"] == "StartSound";
            }
        }
        EXPECT_EQ(has_action, club.action);
        EXPECT_EQ(has_sound, club.sound);
        // Crying ends in a run, not through "Idle", which would slow the student to a walk.
        for (const Json& t : c["layers"][0]["transitions"]) {
            if (t["from"] == "Cry") {
                EXPECT_NE(t["to"], "Idle");
            }
        }
    }
}

}  // namespace
}  // namespace viza
