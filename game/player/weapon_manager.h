#pragma once

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"

namespace viza {

class GameObject;
class VizaController;

// Shows one of three weapon objects of its own by name, gated by the player's nerd respect. It
// stands apart from the controller's weapon list: the weapon she fights with is the missions'.
//
// Equip runs three independent tests, each reading `nerdRespect` anew and comparing names
// exactly (case included): at 0 or below `kendo` is shown for "Kendo" and hidden otherwise; from
// 1 on `katana` for "Katana"; from 2 on `cosplaySword` for "cosplaySword". An object whose test
// does not apply keeps its state.
class WeaponManager : public Behaviour {
public:
    static void describe(TypeInfo<WeaponManager>& t);

    Ref<GameObject> kendo;
    Ref<GameObject> katana;
    Ref<GameObject> cosplaySword;
    Ref<GameObject> Player;  // found by name on the first frame

    void Equip(std::string weaponName);

protected:
    void start() override;

private:
    Ref<VizaController> vizaScript;
};

}  // namespace viza
