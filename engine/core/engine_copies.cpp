// Copies of objects (instantiate): hierarchy, components and their fields.
#include "engine/core/engine.h"

#include "engine/core/type_registry.h"

namespace viza {

// --- copies ---------------------------------------------------------------------------------

GameObject* Engine::clone(const GameObject& original, GameObject* parent, CloneMap& map,
                          std::vector<std::pair<const Component*, Component*>>& pairs) {
    // The copy is built detached, so no callback runs while it is half complete. The parent is
    // made before its children, and each step adds to `map` (original to copy) and `pairs`
    // (components whose fields are still to be copied).
    GameObject* copy = create_detached(original.name_, parent);
    copy->tag_ = original.tag_;
    copy->layer_ = original.layer_;
    // Only the object's own switch is copied; whether it is active in the hierarchy depends on its
    // new parent and is worked out by place.
    copy->active_self_ = original.active_self_;
    copy->transform_.local_position_ = original.transform_.local_position_;
    copy->transform_.local_rotation_ = original.transform_.local_rotation_;
    copy->transform_.local_scale_ = original.transform_.local_scale_;
    copy->transform_.invalidate(Transform::stale_all);
    map[&original] = copy;
    map[&original.transform_] = &copy->transform_;
    for (const auto& c : original.components_) {
        const TypeInfoBase* info = c->type_info_;
        if (!info || !info->create) {
            const Component& unknown = *c;
            log_.error(std::string("instantiate: component \"") + typeid(unknown).name() +
                       "\" on \"" + object_path(original) +
                       "\" is not a registered type and is not copied");
            continue;
        }
        Component& made = copy->attach(info->create());
        made.type_info_ = info;
        // Set before place runs, so a behaviour disabled in the original gets its awake but no
        // on_enable.
        if (auto* from = as_behaviour(c.get())) {
            static_cast<Behaviour&>(made).enabled_ = from->enabled_;
        }
        map[c.get()] = &made;
        pairs.emplace_back(c.get(), &made);
    }
    for (const Transform* child : original.transform_.children_) {
        // A child already marked for destruction is left out with its whole subtree, and so gets
        // no entry in `map`.
        if (!child->game_object().destroying_) {
            clone(child->game_object(), copy, map, pairs);
        }
    }
    return copy;
}

GameObject* Engine::copy_detached(const GameObject& original, Transform* parent) {
    if (original.destroying_) {
        log_.error("instantiate: \"" + original.name_ + "\" is being destroyed");
        return nullptr;
    }
    CloneMap map;
    std::vector<std::pair<const Component*, Component*>> pairs;
    // The copy joins `parent` only once complete: `parent` may lie inside the original, and the
    // walk over the original's children must not meet the copy.
    GameObject* copy = clone(original, nullptr, map, pairs);
    for (auto& [from, to] : pairs) {
        for (const FieldInfo& f : from->type_info_->fields) {
            f.copy(*from, *to, map);
        }
    }
    if (parent) {
        copy->transform_.parent_ = parent;
        parent->children_.push_back(&copy->transform_);
        ++GameObject::tree_serial_;
        copy->transform_.invalidate(Transform::stale_all);
    }
    return copy;
}

GameObject* Engine::instantiate(GameObject& original, Transform* parent) {
    GameObject* copy = copy_detached(original, parent);
    if (copy) {
        // Awake and on_enable run in here, after all fields were copied, so they see the
        // original's values. The copy goes to its parent's scene, which may be the persistent one.
        place(*copy, parent ? *parent->game_object().scene_ : *active_scene_);
    }
    return copy;
}

GameObject* Engine::instantiate(GameObject& original, Vec3 position, Quat rotation,
                                Transform* parent) {
    GameObject* copy = copy_detached(original, parent);
    if (!copy) {
        return nullptr;
    }
    // Set after the parent is linked and before place, so the setters work against the final
    // parent and awake already finds the object where it was asked for.
    copy->transform_.set_position(position);
    copy->transform_.set_rotation(rotation);
    place(*copy, parent ? *parent->game_object().scene_ : *active_scene_);
    return copy;
}

}  // namespace viza
