#pragma once

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/type_registry.h"

namespace viza {

class UILabel;

// Shows one of `models` at a time: the one at `current` is active and every other one inactive.
// Its on-screen menu is two buttons bound to "PressNext" and "PressPrevious" (both wrap around)
// and `menuLabel`, which names the model shown as "3/17 student_nerd" (its object name).
//
// Entries that resolve to nothing (a removed object) are stepped over. An empty list, or one
// with nothing left in it, is an error line and shows nothing; a `current` outside the list
// (scene data) is an error line and starts at the first model.
class ModelSwapper : public Behaviour {
public:
    static void describe(TypeInfo<ModelSwapper>& t);

    std::vector<Ref<GameObject>> models;
    Ref<UILabel> menuLabel;
    int current = 0;

    void PressNext();
    void PressPrevious();

    // The model shown now; null when there is none.
    GameObject* shown() const;

protected:
    void start() override;

private:
    void step(int by);
    void show();
    void fail(const std::string& why);
};

}  // namespace viza
