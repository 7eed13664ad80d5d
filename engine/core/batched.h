#pragma once

#include <type_traits>

#include "engine/core/behaviour.h"
#include "engine/core/dispatch_group.h"

namespace viza {

// The class the engine makes for a behaviour type T (add_component<T>, scene files, copies): T
// itself, sealed. Being final, its hooks resolve at compile time, so the engine's loop over the
// type's behaviours calls T's update directly (usually inlined) instead of through each object's
// virtual table, and a hook T leaves to the base is known at compile time and never called. To
// code it is a T in every way (dynamic_cast, get_component<T>, its registered type); only
// typeid(*b) tells it apart. A type that cannot be sealed (final already, abstract, or reaching
// Behaviour through a virtual or ambiguous base) is made as itself, and its hooks are called
// through the virtual table; so are the hooks a type declares private, and those of behaviours
// attached ready-made (GameObject::attach).
template <class T>
class Batched final : public T {
public:
    using T::T;

private:
    // A member function body sees the whole of T, so the checks below are complete.
    const FrameHookRunners& frame_hook_runners() const override {
        static const FrameHookRunners runners{fixed_update_runner(), update_runner(),
                                              late_update_runner()};
        return runners;
    }

    static void call_fixed_update(Behaviour& b) { static_cast<Batched&>(b).fixed_update(); }
    static void call_update(Behaviour& b) { static_cast<Batched&>(b).update(); }
    static void call_late_update(Behaviour& b) { static_cast<Batched&>(b).late_update(); }

    // Each: nullptr when the hook found is the base's, the direct loop when this class may call
    // it, else the virtual one (a private override, or a name T overloads).
    static HookRunner fixed_update_runner() {
        if constexpr (requires { &Batched::fixed_update; }) {
            if constexpr (std::is_same_v<decltype(&Batched::fixed_update), void (Behaviour::*)()>) {
                return nullptr;
            } else if constexpr (requires(Batched & b) { b.fixed_update(); }) {
                return &dispatch_detail::run<&Batched::call_fixed_update>;
            }
        }
        return Behaviour::virtual_runners().fixed_update;
    }
    static HookRunner update_runner() {
        if constexpr (requires { &Batched::update; }) {
            if constexpr (std::is_same_v<decltype(&Batched::update), void (Behaviour::*)()>) {
                return nullptr;
            } else if constexpr (requires(Batched & b) { b.update(); }) {
                return &dispatch_detail::run<&Batched::call_update>;
            }
        }
        return Behaviour::virtual_runners().update;
    }
    static HookRunner late_update_runner() {
        if constexpr (requires { &Batched::late_update; }) {
            if constexpr (std::is_same_v<decltype(&Batched::late_update), void (Behaviour::*)()>) {
                return nullptr;
            } else if constexpr (requires(Batched & b) { b.late_update(); }) {
                return &dispatch_detail::run<&Batched::call_late_update>;
            }
        }
        return Behaviour::virtual_runners().late_update;
    }
};

// A behaviour type the engine can seal in Batched<T>.
template <class T>
concept sealable_behaviour = std::is_base_of_v<Behaviour, T> && !std::is_final_v<T> &&
                             !std::is_abstract_v<T> && requires(Behaviour & b) {
    static_cast<T&>(b);
};

// What the engine makes for a component type T: Batched<T> for a sealable behaviour, else T.
template <class T>
using made_component_t = std::conditional_t<sealable_behaviour<T>, Batched<T>, T>;

}  // namespace viza
