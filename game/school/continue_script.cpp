/*
 * Turns a press of the continue button into a rewarded-ad offer whose grant calls RemoveWarnings
 * on the teacher.
 */
#include "game/school/continue_script.h"

#include "engine/core/engine.h"
#include "game/ads/ad_empty.h"
#include "game/school/sensei_script.h"

namespace viza {

void ContinueScript::describe(TypeInfo<ContinueScript>& t) {
    t.field("dialog", &ContinueScript::dialog)
        .field("Sensei", &ContinueScript::Sensei)
        .operation("PressContinue", &ContinueScript::PressContinue);
}

void ContinueScript::PressContinue() {
    // The teacher found is kept in the field, so later presses search again only if that handle
    // has become empty.
    if (!Sensei) {
        Sensei = engine().find_object_of_type<SenseiScript>();
    }
    AdEmpty* bridge = AdEmpty::Instance.get();
    // Both are needed before the dialog opens, so no ad is offered that could not be rewarded.
    // With both missing, the message names the bridge.
    if (!bridge || !Sensei) {
        engine().log().error(std::string("continue: ") +
                             (bridge ? "no teacher (SenseiScript) in the scene"
                                     : "no ad bridge to offer the rewarded ad") +
                             "; the game stays over");
        return;
    }
    // The handler holds a handle: a reward answered after the school scene is gone grants nothing.
    bridge->ShowRewardPanel(dialog, [teacher = Sensei] {
        if (SenseiScript* s = teacher.get()) {
            s->RemoveWarnings();
        }
    });
}

}  // namespace viza
