#include "engine/core/behaviour.h"

#include "engine/core/engine.h"
#include "engine/core/field_traits.h"

namespace viza {

void Behaviour::set_enabled(bool on) {
    // Setting the same value again must not report a change, so the engine hears of real toggles
    // only.
    if (on == enabled_) {
        return;
    }
    enabled_ = on;
    engine().behaviour_enabled_changed(*this);
}

void Behaviour::fixed_update() {
    engine().hook_left_to_base(*this, Engine::dispatch_skip_fixed);
}
void Behaviour::update() {
    engine().hook_left_to_base(*this, Engine::dispatch_skip_update);
}
void Behaviour::late_update() {
    engine().hook_left_to_base(*this, Engine::dispatch_skip_late);
}
void Behaviour::on_trigger_enter(Collider&) {
    triggers_left_to_base_ |= 1u << static_cast<int>(Engine::TriggerPhase::enter);
}
void Behaviour::on_trigger_stay(Collider&) {
    triggers_left_to_base_ |= 1u << static_cast<int>(Engine::TriggerPhase::stay);
}
void Behaviour::on_trigger_exit(Collider&) {
    triggers_left_to_base_ |= 1u << static_cast<int>(Engine::TriggerPhase::exit);
}

const FrameHookRunners& Behaviour::virtual_runners() {
    static const FrameHookRunners runners{
        &dispatch_detail::run<&Behaviour::call_fixed_update>,
        &dispatch_detail::run<&Behaviour::call_update>,
        &dispatch_detail::run<&Behaviour::call_late_update>,
    };
    return runners;
}

bool Behaviour::is_active_and_enabled() const {
    return enabled_ && game_object().active_in_hierarchy() && !game_object().is_destroying();
}

RoutineId Behaviour::start_routine(Routine routine) {
    GameObject& go = game_object();
    // Only the object's state is tested, so a disabled behaviour on an active object can still
    // start a routine.
    if (!go.active_in_hierarchy() || go.is_destroying()) {
        engine().log().error("start_routine: \"" + object_path(go) + "\" is inactive; a " +
                             type_name() + " can run routines only on an active object");
        return 0;
    }
    return engine().routines().start(*this, std::move(routine));
}

void Behaviour::stop_routine(RoutineId id) {
    engine().routines().stop(id);
}

void Behaviour::stop_all_routines() {
    engine().routines().stop_owned_by(*this);
}

}  // namespace viza
