/*
 * Turns a button's touch hooks into calls: scene-data bindings for press, release and click, then,
 * for clicks, the listeners added from code.
 */
#include "engine/ui/widgets.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"

namespace viza {

float UIProgressBar::value() const {
    return std::isnan(value_) ? 0.0f : std::clamp(value_, 0.0f, 1.0f);
}

ListenerId ButtonBase::add_listener(std::function<void()> listener) {
    // An empty function uses up an id too, but is not stored.
    const ListenerId id = next_listener_++;
    if (listener) {
        listeners_.emplace_back(id, std::move(listener));
    }
    return id;
}

void ButtonBase::remove_listener(ListenerId id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void ButtonBase::on_press(bool pressed) {
    call_bindings(pressed ? on_press_ : on_release_, game_object(),
                  pressed ? "onPress" : "onRelease");
}

void ButtonBase::click() {
    call_bindings(on_click_, game_object(), "onClick");
    // Each listener is guarded on its own, so one that throws does not rob the others.
    const auto snapshot = listeners_;
    // The copy lets listeners add or remove others during the loop; one removed meanwhile is still
    // called. The Ref ends the loop once a listener destroys the button.
    Ref<Component> self(this);
    for (const auto& listener : snapshot) {
        if (!self) {
            break;
        }
        engine().guarded(*this, "click listener", listener.second);
    }
}

}  // namespace viza
