/*
 * Looks up the player's VizaController once in start(), then shows or hides three weapon objects
 * by its `nerdRespect`. Equip() dereferences that controller, so start() must have found it first.
 */
#include "game/player/weapon_manager.h"

#include "engine/core/engine.h"
#include "game/player/viza_controller.h"

namespace viza {

void WeaponManager::describe(TypeInfo<WeaponManager>& t) {
    t.field("kendo", &WeaponManager::kendo)
        .field("katana", &WeaponManager::katana)
        .field("cosplaySword", &WeaponManager::cosplaySword)
        .field("Player", &WeaponManager::Player)
        .operation("Equip", &WeaponManager::Equip);
}

void WeaponManager::start() {
    Player = engine().find("Player");
    vizaScript = Player ? Player->get_component<VizaController>() : nullptr;
    if (!vizaScript) {
        engine().log().error("WeaponManager on \"" + game_object().name() +
                             "\": no \"Player\" with its VizaController");
    }
}

void WeaponManager::Equip(std::string weaponName) {
    // At respect 2, Equip("Katana") skips this test and leaves `kendo` as it was, shows `katana`
    // and hides `cosplaySword`.
    if (vizaScript->nerdRespect <= 0) {
        kendo->set_active(weaponName == "Kendo");
    }
    if (vizaScript->nerdRespect >= 1) {
        katana->set_active(weaponName == "Katana");
    }
    if (vizaScript->nerdRespect >= 2) {
        cosplaySword->set_active(weaponName == "cosplaySword");
    }
}

}  // namespace viza
