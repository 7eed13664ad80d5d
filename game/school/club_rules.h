#pragma once

#include <string_view>

namespace viza {

class VizaController;

// What sets the three clubs' students apart; everything else they do is ClubStudent.
struct ClubRules {
    const char* club;  // for log lines: "nerd", "sport club", "bikini club"
    // The player's weapons by object name, in mission order. A club is hurt by the weapons from
    // `first_hurting_weapon` on; the ones before it are the club's wrong weapons.
    static constexpr std::string_view weapons[4] = {"A_CosplaySword", "B_Kendo", "C_Katana",
                                                    "D_Scythe"};
    int first_hurting_weapon;
    // The student answers a wrong weapon with its "Action" (sport and bikini club).
    bool answers_wrong_weapon;
    // The next route point is chosen at a remaining distance of 0.5 too (nerds), not only below.
    bool advance_at_half;
    // While in "Damaged": the student turns to look at the player, and/or the player is turned
    // to face the student on the level (the nerd does both, in that order).
    bool damaged_student_looks;
    bool damaged_player_faces;
    // The player's respect counter of the club, called once at each defeat.
    void (VizaController::*respect)();

    // Index of `name` in `weapons`, or -1 for anything else.
    static int weapon_index(std::string_view name) {
        for (int i = 0; i < 4; ++i) {
            if (weapons[i] == name) {
                return i;
            }
        }
        return -1;
    }
    bool hurts(std::string_view name) const {
        const int i = weapon_index(name);
        return i >= first_hurting_weapon;
    }
    bool is_wrong_weapon(std::string_view name) const {
        const int i = weapon_index(name);
        return answers_wrong_weapon && i >= 0 && i < first_hurting_weapon;
    }
    // Whether a remaining distance to the current point means the point is reached.
    bool reached(float remaining) const {
        return advance_at_half ? remaining <= 0.5f : remaining < 0.5f;
    }
};

}  // namespace viza
