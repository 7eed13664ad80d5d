#pragma once

#include <cstdint>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/batched.h"
#include "engine/core/component.h"
#include "engine/core/transform.h"

namespace viza {

class Engine;
struct Scene;

// A node of the scene graph: name, tag, layer, active flag, one Transform and any number of
// components. Objects are created, instanced and destroyed only through the Engine, which owns
// them; hold them by Ref<GameObject> across frames.
class GameObject : public Object {
public:
    GameObject(Engine& engine, std::string name);
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void set_name(std::string name) {
        name_ = std::move(name);
        ++tree_serial_;
    }
    const std::string& tag() const { return tag_; }
    void set_tag(std::string tag) { tag_ = std::move(tag); }
    bool compare_tag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    // Layers are 0 to 31; anything else is refused with an error line.
    void set_layer(int layer);

    bool active_self() const { return active_self_; }
    // It and all its ancestors are active.
    bool active_in_hierarchy() const { return active_in_hierarchy_; }
    // Activating runs awake (first time) and on_enable for the behaviours that become active;
    // deactivating runs on_disable and stops their routines.
    void set_active(bool active);
    // Marked for destruction at the end of this frame; finds skip it already.
    bool is_destroying() const { return destroying_; }

    // A number that moves on whenever what a find by a path below an object depends on may have
    // changed, anywhere: a name, a parent, an order among siblings, a child created under a
    // parent, an object marked for destruction or deleted. A part found by path and remembered
    // with this number is what the same find would return, and is still there, for as long as
    // the number stays the same.
    static std::uint64_t tree_serial() { return tree_serial_; }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Engine& engine() const { return *engine_; }
    Scene* scene() const { return scene_; }

    // Components in the order they were added (the Transform is not among them).
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Adds a component. On an object active in the hierarchy its awake and on_enable run at once.
    // A behaviour is made as Batched<T> (batched.h), which is a T.
    template <class T, class... Args>
    T& add_component(Args&&... args) {
        auto owned = std::make_unique<made_component_t<T>>(std::forward<Args>(args)...);
        T& ref = *owned;
        attach(std::move(owned));
        return ref;
    }
    // Adds a component made elsewhere; a behaviour attached so has its frame hooks called through
    // its virtual table.
    Component& attach(std::unique_ptr<Component> component);

    template <class T>
    T* get_component() const {
        if constexpr (std::is_same_v<T, Transform>) {
            return const_cast<Transform*>(&transform_);
        } else {
            for (const auto& c : components_) {
                if (auto* t = dynamic_cast<T*>(c.get())) {
                    return t;
                }
            }
            return nullptr;
        }
    }
    template <class T>
    std::vector<T*> get_components() const {
        std::vector<T*> out;
        for (const auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get())) {
                out.push_back(t);
            }
        }
        return out;
    }
    // This object and all its descendants, in hierarchy order (a parent before its children,
    // children in sibling order). Inactive objects are included unless `include_inactive` is off.
    template <class T>
    std::vector<T*> get_components_in_children(bool include_inactive = true) const {
        std::vector<T*> out;
        collect_in_children<T>(*this, include_inactive, out);
        return out;
    }
    template <class T>
    T* get_component_in_children(bool include_inactive = false) const {
        auto all = get_components_in_children<T>(include_inactive);
        return all.empty() ? nullptr : all.front();
    }
    template <class T>
    T* get_component_in_parent() const {
        for (const Transform* t = &transform_; t; t = t->parent()) {
            if (T* c = t->game_object().get_component<T>()) {
                return c;
            }
        }
        return nullptr;
    }

private:
    friend class Engine;
    friend class Transform;
    friend class RoutineScheduler;
    template <class T>
    static void collect_in_children(const GameObject& go, bool include_inactive,
                                    std::vector<T*>& out) {
        if (!include_inactive && !go.active_in_hierarchy_) {
            return;
        }
        if constexpr (std::is_same_v<T, Transform>) {
            out.push_back(const_cast<Transform*>(&go.transform_));
        } else {
            for (const auto& c : go.components_) {
                if (auto* t = dynamic_cast<T*>(c.get())) {
                    out.push_back(t);
                }
            }
        }
        for (const Transform* child : go.transform_.children()) {
            collect_in_children<T>(child->game_object(), include_inactive, out);
        }
    }

    // The engine's objects live on one thread (like Transform's change stamps).
    static inline std::uint64_t tree_serial_ = 0;
    Engine* engine_;
    // Right after the engine pointer, so that in a GameObject laid at a cache line's start
    // (object_pool) the Transform's fields the services read every step (change stamp, parent,
    // watcher, flags, local position) fill exactly its second line.
    Transform transform_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool active_self_ = true;
    bool active_in_hierarchy_ = false;  // set when the engine places it in a scene
    bool destroying_ = false;
    bool placed_ = false;  // in a scene and taking part in the frame
    // A root whose scene's root list it already left, its destruction under way
    // (Engine::flush_destroys); cleared when it joins a root list again.
    bool left_roots_ = false;
    // One bit a trigger phase nobody here listens to (Engine::notify_trigger), cleared whenever a
    // behaviour here awakes: until then a report of that phase costs no look at the components.
    std::uint8_t trigger_deaf_ = 0;
    int routine_count_ = 0;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace viza
