#include "game/common/actions.h"

namespace viza {

// Arguments are not checked: a step that finds its animator gone throws NullReference, which the
// engine logs with the routine's object, and the sequence ends there.

Routine Actions::AnimateOnce(Ref<Animator> anim, std::int32_t animId) {
    anim->set_bool(animId, true);
    co_await WaitFixedStep{};
    anim->set_bool(animId, false);
}

Routine Actions::AnimateOnce(Ref<Animator> anim, std::int32_t animId, float delay) {
    co_await WaitSeconds{delay};
    anim->set_bool(animId, true);
    co_await WaitFixedStep{};
    anim->set_bool(animId, false);
}

Routine Actions::AnimateOnceFloat(Ref<Animator> anim, std::int32_t animId, float value) {
    anim->set_float(animId, value);
    co_await WaitEndOfFrame{};
    anim->set_float(animId, 0.0f);
}

Routine Actions::SetBool(Ref<Animator> anim, std::int32_t animId, bool value, float delay) {
    co_await WaitSeconds{delay};
    anim->set_bool(animId, value);
}

Routine Actions::DelayCall(std::function<void()> action, float delay) {
    co_await WaitSeconds{delay};
    action();
}

}  // namespace viza
