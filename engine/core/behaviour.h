#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/dispatch_group.h"
#include "engine/time/routine.h"

namespace viza {

class Collider;

// A component with a place in the frame. The engine calls the hooks; behaviours never call each
// other's. Order: awake -> on_enable -> start (once, just before the first update) -> fixed_update
// / update / late_update while active and enabled -> on_disable -> on_destroy.
//
// awake and on_enable run when the object is created active, or on its first activation if it was
// created inactive; for a scene being loaded every awake/on_enable of the scene runs before any
// start. on_enable and on_disable run at every toggle of the object or of `enabled`. on_destroy
// runs only for behaviours that were awoken. An exception escaping a hook is logged with the
// object, behaviour and hook, and the frame goes on.
class Behaviour : public Component {
public:
    Behaviour() : Component(true) {}
    bool enabled() const { return enabled_; }
    void set_enabled(bool on);
    // Enabled, and its object is active in the hierarchy.
    bool is_active_and_enabled() const;

    // Runs `routine` on this behaviour: its first step runs now, up to its first wait. Refused
    // (error line, id 0) while the object is inactive. The routine stops when the object is
    // destroyed or deactivated, not when only this behaviour is disabled.
    RoutineId start_routine(Routine routine);
    void stop_routine(RoutineId id);
    void stop_all_routines();

protected:
    virtual void awake() {}
    virtual void on_enable() {}
    virtual void start() {}
    // The base versions of these three do nothing and tell the engine so, which then stops calling
    // them: a type pays only for the frame hooks it overrides. An override never calls them.
    virtual void fixed_update();
    virtual void update();
    virtual void late_update();
    // Trigger volumes: `other` is the collider on the other side of the pair. Like the frame
    // hooks, the base versions tell the engine it need not call them again.
    virtual void on_trigger_enter(Collider& other);
    virtual void on_trigger_stay(Collider& other);
    virtual void on_trigger_exit(Collider& other);
    virtual void on_disable() {}
    virtual void on_destroy() {}
    // After a scene finished loading (its awake/on_enable done, its start not yet), with the
    // scene's build index. Reaches behaviours on every active object, persistent ones included.
    virtual void on_scene_loaded(int scene_index) { (void)scene_index; }

private:
    friend class Engine;
    template <class>
    friend class Batched;
    // How the engine runs this type's frame hooks: through the virtual table here; Batched<T>
    // answers with direct calls.
    virtual const FrameHookRunners& frame_hook_runners() const { return virtual_runners(); }
    static const FrameHookRunners& virtual_runners();
    static void call_fixed_update(Behaviour& b) { b.fixed_update(); }
    static void call_update(Behaviour& b) { b.update(); }
    static void call_late_update(Behaviour& b) { b.late_update(); }

    static constexpr std::uint32_t no_group = static_cast<std::uint32_t>(-1);
    bool enabled_ = true;
    bool awoken_ = false;
    bool enable_called_ = false;  // on_enable ran and on_disable has not since
    bool started_ = false;
    bool start_queued_ = false;
    bool destroyed_ = false;
    // One bit a trigger phase (1 << Engine::TriggerPhase) whose hook this type leaves to the base.
    std::uint8_t triggers_left_to_base_ = 0;
    // Its place in the frame: its type's dispatch group and its slot there (no_group until the
    // engine placed it).
    std::uint32_t dispatch_group_ = no_group;
    std::uint32_t dispatch_slot_ = 0;
};

// `c` as a Behaviour, or nullptr: a flag test where the engine would otherwise dynamic_cast.
inline Behaviour* as_behaviour(Component* c) {
    return c && c->is_behaviour() ? static_cast<Behaviour*>(c) : nullptr;
}
inline const Behaviour* as_behaviour(const Component* c) {
    return c && c->is_behaviour() ? static_cast<const Behaviour*>(c) : nullptr;
}

}  // namespace viza
