#include "engine/anim/animation_system.h"

#include "engine/resources/asset_reader.h"

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/type_registry.h"

namespace viza {

AnimationSystem& AnimationSystem::of(Engine& engine) {
    return engine.required_service<AnimationSystem>("AnimationSystem");
}

void AnimationSystem::update_phase(float dt) {
    if (!(dt > 0)) {
        return;
    }
    // Events run game code that may enable Animators (appended: they wait for the next frame) or
    // disable them (their slot is cleared, so indices stay valid during the pass).
    advancing_ = true;
    // Each Animator and its per-layer and parameter arrays sit apart on the heap: they are
    // fetched a few slots ahead (the object first, then what it points to), so that the pass
    // waits on memory once rather than three times an Animator.
    constexpr std::size_t ahead = 4;
    const std::size_t n = animators_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i + 2 * ahead < n) {
            if (const Animator* later = animators_[i + 2 * ahead]) {
                __builtin_prefetch(&later->speed_);
                __builtin_prefetch(&later->system_);
            }
        }
        if (i + ahead < n) {
            if (const Animator* next = animators_[i + ahead]) {
                __builtin_prefetch(next->layers_.data());
                __builtin_prefetch(next->params_.data());
            }
        }
        if (Animator* a = animators_[i]) {
            a->advance(dt);
        }
    }
    advancing_ = false;
    if (holes_ > 0) {
        compact();
    }
}

void AnimationSystem::add(Animator& a) {
    a.system_ = this;
    a.slot_ = animators_.size();
    animators_.push_back(&a);
}

void AnimationSystem::remove(Animator& a) {
    if (a.system_ != this || a.slot_ >= animators_.size() || animators_[a.slot_] != &a) {
        return;
    }
    a.system_ = nullptr;
    if (advancing_) {
        animators_[a.slot_] = nullptr;
        ++holes_;
        return;
    }
    // Swap with the last (outside a pass there are no holes): the order carries no meaning.
    Animator* last = animators_.back();
    animators_[a.slot_] = last;
    last->slot_ = a.slot_;
    animators_.pop_back();
}

void AnimationSystem::compact() {
    std::size_t out = 0;
    for (Animator* a : animators_) {
        if (a) {
            a->slot_ = out;
            animators_[out++] = a;
        }
    }
    animators_.resize(out);
    holes_ = 0;
}

std::shared_ptr<const AnimatorController> AnimationSystem::load(std::string_view path,
                                                                std::string& error) {
    const std::string key(path);
    if (auto it = loaded_.find(key); it != loaded_.end()) {
        return it->second;
    }
    const auto text =
        AssetReader(engine_.config().assets_dir).read(key, AssetKind::controller, error);
    if (!text) {
        return nullptr;
    }
    auto def = parse_controller(*text, key, error);
    if (def) {
        loaded_.emplace(key, def);
    }
    return def;
}

void register_anim_types(TypeRegistry& registry) {
    registry.add<Animator>("Animator");
}

}  // namespace viza
