#pragma once

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/type_registry.h"

namespace viza {

// A trigger volume on its object that shows or hides `target` when a collider tagged
// `triggerTag` enters it: `target` becomes active if `activeOnEnter`, inactive otherwise. With
// `revertOnExit` the next such collider leaving puts it back. An empty `triggerTag` reacts to any
// collider. No target is an error line at the first frame and the trigger does nothing.
class ActivationTrigger : public Behaviour {
public:
    static void describe(TypeInfo<ActivationTrigger>& t);

    Ref<GameObject> target;
    std::string triggerTag = "Player";
    bool activeOnEnter = true;
    bool revertOnExit = false;

protected:
    void start() override;
    void on_trigger_enter(Collider& other) override;
    void on_trigger_exit(Collider& other) override;

private:
    bool matches(Collider& other) const;
};

}  // namespace viza
