#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/anim/controller.h"
#include "engine/core/service.h"

namespace viza {

class TypeRegistry;
class Engine;
class Animator;

// Advances every active, enabled Animator once a frame in the update phase (after the behaviours'
// update and the update-phase routines), by the frame's scaled delta time; nothing moves while
// the time scale is 0. Animators register themselves in on_enable and leave in on_disable; one
// enabled during the pass (by an event) first moves on the next frame, one disabled during the
// pass is skipped. Also keeps the controller files loaded so far, shared by the Animators.
class AnimationSystem : public Service {
public:
    explicit AnimationSystem(Engine& engine) : engine_(engine) {}

    // The engine's AnimationSystem; std::logic_error when the engine was built without one.
    static AnimationSystem& of(Engine& engine);

    void update_phase(float dt) override;

    // The controller file at `path` below the engine's assets folder, parsed once and shared.
    // nullptr with `error` set when the path is refused, the file is missing or it is faulty
    // (failures are not remembered: the next request tries again).
    std::shared_ptr<const AnimatorController> load(std::string_view path, std::string& error);

    std::size_t animator_count() const { return animators_.size() - holes_; }

private:
    friend class Animator;
    void add(Animator& a);
    void remove(Animator& a);
    void compact();

    Engine& engine_;
    std::vector<Animator*> animators_;  // nullptr where one left during a pass
    std::size_t holes_ = 0;
    bool advancing_ = false;
    std::unordered_map<std::string, std::shared_ptr<const AnimatorController>> loaded_;
};

// Registers the anim components (Animator) so scene files can name them; registering twice is
// harmless.
void register_anim_types(TypeRegistry& registry);

}  // namespace viza
