#include "game/effects/model_swapper.h"

#include <string>

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"

namespace viza {

void ModelSwapper::describe(TypeInfo<ModelSwapper>& t) {
    t.field("models", &ModelSwapper::models)
        .field("menuLabel", &ModelSwapper::menuLabel)
        .field("current", &ModelSwapper::current)
        .operation("PressNext", &ModelSwapper::PressNext)
        .operation("PressPrevious", &ModelSwapper::PressPrevious);
}

void ModelSwapper::start() {
    const int count = static_cast<int>(models.size());
    if (count > 0 && (current < 0 || current >= count)) {
        fail("current " + std::to_string(current) + " is not one of the " + std::to_string(count) +
             " models; starting at the first");
        current = 0;
    }
    if (count > 0 && !models[static_cast<std::size_t>(current)]) {
        step(1);  // the first one that is still there
        return;
    }
    show();
}

void ModelSwapper::PressNext() {
    step(1);
}

void ModelSwapper::PressPrevious() {
    step(-1);
}

GameObject* ModelSwapper::shown() const {
    return current >= 0 && current < static_cast<int>(models.size())
               ? models[static_cast<std::size_t>(current)].get()
               : nullptr;
}

void ModelSwapper::step(int by) {
    const int count = static_cast<int>(models.size());  // none: the loop never runs
    for (int tried = 0; tried < count; ++tried) {
        current = ((current + by) % count + count) % count;
        if (models[static_cast<std::size_t>(current)]) {
            break;
        }
    }
    show();
}

void ModelSwapper::show() {
    GameObject* model = shown();
    if (!model) {
        fail(models.empty() ? "no models to show" : "none of the models is there any more");
    }
    int number = 0;
    for (std::size_t i = 0; i < models.size(); ++i) {
        if (GameObject* other = models[i].get()) {
            other->set_active(other == model);
        }
        number = models[i].get() == model ? static_cast<int>(i) + 1 : number;
    }
    if (UILabel* label = menuLabel.get()) {
        label->set_text(model ? std::to_string(number) + "/" + std::to_string(models.size()) + " " +
                                    model->name()
                              : "-");
    }
}

void ModelSwapper::fail(const std::string& why) {
    engine().log().error("ModelSwapper on \"" + object_path(game_object()) + "\": " + why);
}

}  // namespace viza
