/*
 * Registers the animation controller as a field for scene data.
 */
#include "game/school/main_menu_sensei.h"

#include "engine/anim/animator.h"

namespace viza {

void MainMenuSensei::describe(TypeInfo<MainMenuSensei>& t) {
    t.field("anim", &MainMenuSensei::anim);
}

}  // namespace viza
