// Objects entering and leaving the frame: placement, activity, destruction and scenes.
#include "engine/core/engine.h"

#include <algorithm>

namespace viza {

// --- creation and placement ---------------------------------------------------------------

GameObject* Engine::create_detached(std::string name, GameObject* parent) {
    auto owned = std::make_unique<GameObject>(*this, std::move(name));
    GameObject* go = owned.get();
    objects_.emplace(go, std::move(owned));
    if (parent) {
        go->transform_.parent_ = &parent->transform_;
        parent->transform_.children_.push_back(&go->transform_);
        ++GameObject::tree_serial_;
    }
    return go;
}

GameObject& Engine::create_object(std::string name, Transform* parent) {
    GameObject* go = create_detached(std::move(name), parent ? &parent->game_object() : nullptr);
    // A given parent must itself be placed, since its scene is where the new object goes.
    place(*go, parent ? *parent->game_object().scene_ : *active_scene_);
    return *go;
}

void Engine::place(GameObject& root, Scene& scene) {
    place_all({&root}, scene);
}

// Works in three stages: every object gets its scene and its behaviours a dispatch slot, then
// activity is worked out for all roots, and only then do callbacks run.
void Engine::place_all(const std::vector<GameObject*>& roots, Scene& scene) {
    for (GameObject* root : roots) {
        // An object with a parent is reached through it; listing it among the roots as well would
        // make walks visit it twice.
        if (!root->transform_.parent_) {
            scene.roots.push_back(root);
        }
        std::vector<GameObject*> stack{root};
        while (!stack.empty()) {
            // The last child pushed is popped first, so under a root with children A and B the
            // dispatch slots are given in the order root, B, A. Awake follows update_activity's
            // order instead: root, A, B.
            GameObject* go = stack.back();
            stack.pop_back();
            go->scene_ = &scene;
            go->placed_ = true;
            register_behaviours(*go);
            for (Transform* c : go->transform_.children_) {
                stack.push_back(&c->game_object());
            }
        }
    }
    // Every object is active before the first awake runs, so awake may find any of them.
    std::vector<GameObject*> on, off;
    for (GameObject* root : roots) {
        Transform* parent = root->transform_.parent_;
        update_activity(*root, !parent || parent->game_object().active_in_hierarchy_, on, off);
    }
    apply_activity(on, off);
}

void Engine::register_behaviours(GameObject& go) {
    for (auto& c : go.components_) {
        auto* b = as_behaviour(c.get());
        if (!b || b->dispatch_group_ != Behaviour::no_group) {
            continue;
        }
        const Behaviour& self = *b;
        auto [it, fresh] = group_of_type_.try_emplace(typeid(self), groups_.size());
        if (fresh) {
            groups_.push_back(std::make_unique<DispatchGroup>(
                DispatchGroup{typeid(self), &b->frame_hook_runners(), {}, {}, {}}));
        }
        DispatchGroup& group = *groups_[it->second];
        b->dispatch_group_ = it->second;
        b->dispatch_slot_ = static_cast<std::uint32_t>(group.members.size());
        group.members.push_back(b);
        group.runs.push_back(0);
        group.joined.push_back(next_dispatch_serial_++);
        ++group.idle;
        ++group.changes;
        refresh_dispatch(*b);
    }
}

void Engine::component_attached(Component& component) {
    GameObject& go = component.game_object();
    // Components of a detached object wait: place_all registers them and runs their awake together
    // with the rest of the hierarchy.
    if (!go.placed_) {
        return;
    }
    auto* b = as_behaviour(&component);
    if (!b) {
        return;
    }
    register_behaviours(go);
    if (go.active_in_hierarchy_ && !go.destroying_) {
        // Set before the call, so that an awake which switches its object off and on again is not
        // run a second time by apply_activity.
        b->awoken_ = true;
        go.trigger_deaf_ = 0;
        guarded(*b, "awake", [b] { b->awake(); });
        // Everything is checked anew because awake may have disabled the behaviour, deactivated or
        // destroyed the object, or already caused on_enable to run.
        if (b->enabled_ && !b->enable_called_ && go.active_in_hierarchy_ && !go.destroying_) {
            run_enable(*b);
        }
    }
}

void Engine::discard_detached(GameObject& root) {
    // Unlinked first, or the parent would keep a pointer to a deleted transform.
    if (Transform* p = root.transform_.parent_) {
        std::erase(p->children_, &root.transform_);
        root.transform_.parent_ = nullptr;
    }
    delete_object(root);
}

// --- activity -------------------------------------------------------------------------------

void Engine::update_activity(GameObject& go, bool parent_active, std::vector<GameObject*>& on,
                             std::vector<GameObject*>& off) {
    // Only flags change here; callbacks wait until the whole subtree is settled. Objects whose
    // state really changes are listed: when a parent goes inactive, a child with active_self_
    // false was inactive already, so it stays off the list and gets no second on_disable.
    const bool now = parent_active && go.active_self_;
    if (now != go.active_in_hierarchy_) {
        go.active_in_hierarchy_ = now;
        refresh_dispatch(go);
        (now ? on : off).push_back(&go);
    }
    for (Transform* c : go.transform_.children_) {
        update_activity(c->game_object(), now, on, off);
    }
}

void Engine::activity_changed(GameObject& go) {
    // A detached object just keeps its new active_self_; place_all reads it later.
    if (!go.placed_) {
        return;
    }
    Transform* parent = go.transform_.parent_;
    const bool parent_active = !parent || parent->game_object().active_in_hierarchy_;
    std::vector<GameObject*> on, off;
    update_activity(go, parent_active, on, off);
    apply_activity(on, off);
}

void Engine::stop_object(GameObject& go) {
    routines_.stop_on(go);
    for (std::size_t i = 0; i < go.components_.size(); ++i) {
        auto* b = as_behaviour(go.components_[i].get());
        // enable_called_ rather than enabled_ decides, so each on_disable answers an on_enable
        // that was delivered. The loop goes by index because a callback may add components.
        if (b && b->enable_called_) {
            run_disable(*b);
        }
    }
}

void Engine::apply_activity(const std::vector<GameObject*>& on,
                            const std::vector<GameObject*>& off) {
    for (GameObject* g : off) {
        stop_object(*g);
    }
    for (GameObject* g : on) {
        // Callbacks may change the hierarchy again; each step checks the object still qualifies.
        for (std::size_t i = 0; i < g->components_.size(); ++i) {
            // Behaviours not reached because of this break keep awoken_ false and get their awake
            // when the object next becomes active.
            if (!g->active_in_hierarchy_ || g->destroying_) {
                break;
            }
            auto* b = as_behaviour(g->components_[i].get());
            if (!b || b->destroyed_) {
                continue;
            }
            // Awake does not ask for enabled_: a disabled behaviour is awoken too, once in its
            // life. Each behaviour gets awake and on_enable before the next one's turn, so for A
            // and B the order is awake A, enable A, awake B, enable B.
            if (!b->awoken_) {
                b->awoken_ = true;
                g->trigger_deaf_ = 0;
                guarded(*b, "awake", [b] { b->awake(); });
            }
            if (b->enabled_ && !b->enable_called_ && g->active_in_hierarchy_ && !g->destroying_) {
                run_enable(*b);
            }
        }
    }
}

void Engine::run_enable(Behaviour& b) {
    // Set before the hook, so a behaviour that disables itself inside on_enable gets its
    // on_disable. It is still queued for start below, but run_starts passes it over and clears
    // start_queued_, so enabling it later queues it again.
    b.enable_called_ = true;
    guarded(b, "on_enable", [&b] { b.on_enable(); });
    if (!b.started_ && !b.start_queued_) {
        b.start_queued_ = true;
        start_queue_.emplace_back(&b);
    }
}

void Engine::run_disable(Behaviour& b) {
    // Cleared first, so a change made inside on_disable cannot run the hook twice.
    b.enable_called_ = false;
    guarded(b, "on_disable", [&b] { b.on_disable(); });
}

void Engine::behaviour_enabled_changed(Behaviour& b) {
    refresh_dispatch(b);
    GameObject& go = b.game_object();
    if (!go.placed_ || !go.active_in_hierarchy_ || b.destroyed_) {
        return;
    }
    // Comparing enabled_ with enable_called_ makes setting the same value twice harmless. On an
    // object being destroyed, enabling no longer runs on_enable, while disabling still runs
    // on_disable.
    if (b.enabled_ && !b.enable_called_ && !go.destroying_) {
        run_enable(b);
    } else if (!b.enabled_ && b.enable_called_) {
        run_disable(b);
    }
}

void Engine::hierarchy_changed(GameObject& go, Transform* old_parent) {
    if (!go.placed_) {
        return;
    }
    Transform* parent = go.transform_.parent_;
    Scene* from = go.scene_;
    if (!old_parent) {
        std::erase(from->roots, &go);
    }
    Scene* to = parent ? parent->game_object().scene_ : from;
    if (!parent) {
        to->roots.push_back(&go);
        go.left_roots_ = false;
    }
    if (to != from) {
        std::vector<GameObject*> stack{&go};
        while (!stack.empty()) {
            GameObject* g = stack.back();
            stack.pop_back();
            g->scene_ = to;
            for (Transform* c : g->transform_.children_) {
                stack.push_back(&c->game_object());
            }
        }
    }
    activity_changed(go);
}

void Engine::dont_destroy_on_load(GameObject& go) {
    if (go.transform_.parent_) {
        log_.error("dont_destroy_on_load: \"" + object_path(go) +
                   "\" is not a root object; only whole hierarchies from the root can persist");
        return;
    }
    if (!go.placed_ || go.scene_ == persistent_scene_.get()) {
        return;
    }
    std::erase(go.scene_->roots, &go);
    persistent_scene_->roots.push_back(&go);
    go.left_roots_ = false;
    std::vector<GameObject*> stack{&go};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        g->scene_ = persistent_scene_.get();
        for (Transform* c : g->transform_.children_) {
            stack.push_back(&c->game_object());
        }
    }
}

// --- destruction ----------------------------------------------------------------------------

void Engine::destroy(GameObject* go) {
    if (!go || go->destroying_) {
        return;
    }
    std::vector<GameObject*> stack{go};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        g->destroying_ = true;
        ++GameObject::tree_serial_;
        refresh_dispatch(*g);
        for (Transform* c : g->transform_.children_) {
            stack.push_back(&c->game_object());
        }
    }
    destroy_queue_.emplace_back(go);
}

void Engine::destroy(Component* component) {
    if (!component) {
        return;
    }
    if (dynamic_cast<Transform*>(component)) {
        log_.error("destroy: a Transform cannot be removed from \"" +
                   object_path(component->game_object()) + "\"; destroy the object instead");
        return;
    }
    // Other components carry no mark and can be queued twice; the second handle then reads null in
    // flush_destroys and is skipped.
    if (auto* b = as_behaviour(component)) {
        if (b->destroyed_) {
            return;
        }
        // Like a whole object, a behaviour marked for destruction gets no more frame callbacks.
        b->destroyed_ = true;
        refresh_dispatch(*b);
    }
    component_destroy_queue_.emplace_back(component);
}

void Engine::flush_destroys() {
    // on_destroy may destroy more; keep going until nothing is left.
    while (!destroy_queue_.empty() || !component_destroy_queue_.empty()) {
        auto components = std::move(component_destroy_queue_);
        component_destroy_queue_.clear();
        for (auto& ref : components) {
            if (Component* c = ref.get()) {
                destroy_component_now(*c);
            }
        }
        auto objects = std::move(destroy_queue_);
        destroy_queue_.clear();
        leave_roots(objects);
        for (auto& ref : objects) {
            if (GameObject* go = ref.get()) {
                destroy_now(*go);
            }
        }
    }
}

void Engine::destroy_component_now(Component& c) {
    GameObject& go = c.game_object();
    if (auto* b = as_behaviour(&c)) {
        routines_.stop_owned_by(*b);
        if (b->enable_called_) {
            run_disable(*b);
        }
        if (b->awoken_) {
            guarded(*b, "on_destroy", [b] { b->on_destroy(); });
        }
        leave_dispatch(*b);
    }
    std::erase_if(go.components_,
                  [&](const std::unique_ptr<Component>& p) { return p.get() == &c; });
}

void Engine::destroy_now(GameObject& go, bool run_on_destroy) {
    std::vector<GameObject*> all;
    walk(go, [&](GameObject& g) { all.push_back(&g); });
    for (GameObject* g : all) {
        g->destroying_ = true;
        ++GameObject::tree_serial_;
        stop_object(*g);
    }
    for (GameObject* g : all) {
        for (std::size_t i = 0; i < g->components_.size(); ++i) {
            auto* b = as_behaviour(g->components_[i].get());
            if (b && b->awoken_ && !b->destroyed_) {
                b->destroyed_ = true;
                if (run_on_destroy) {
                    guarded(*b, "on_destroy", [b] { b->on_destroy(); });
                }
            }
        }
    }
    routines_.stop_on(go);
    if (Transform* p = go.transform_.parent_) {
        std::erase(p->children_, &go.transform_);
        go.transform_.parent_ = nullptr;
    } else if (go.scene_ && !go.left_roots_) {
        std::erase(go.scene_->roots, &go);
    }
    delete_object(go);
}

void Engine::leave_roots(const std::vector<Ref<GameObject>>& objects) {
    // One walk of each scene's root list for the whole round instead of a search and a shift for
    // every root: closing a scene of N roots was N^2 / 2 moves. The roots are being destroyed, so
    // no find sees them already; only the order of those that stay matters.
    std::vector<Scene*> scenes;
    for (const auto& ref : objects) {
        GameObject* go = ref.get();
        if (go && !go->transform_.parent_ && go->scene_ && !go->left_roots_) {
            go->left_roots_ = true;
            if (std::find(scenes.begin(), scenes.end(), go->scene_) == scenes.end()) {
                scenes.push_back(go->scene_);
            }
        }
    }
    for (Scene* s : scenes) {
        std::erase_if(s->roots, [](const GameObject* r) { return r->left_roots_; });
    }
}

void Engine::delete_object(GameObject& go) {
    ++GameObject::tree_serial_;  // also for detached objects, deleted without being destroyed
    std::vector<Transform*> children = go.transform_.children_;
    for (Transform* c : children) {
        delete_object(c->game_object());
    }
    routines_.stop_on(go);
    for (auto& c : go.components_) {
        if (auto* b = as_behaviour(c.get())) {
            leave_dispatch(*b);
        }
    }
    objects_.erase(&go);
}

// --- scenes ---------------------------------------------------------------------------------

void Engine::clear_scenes(std::initializer_list<Scene*> scenes) {
    // An on_disable or on_destroy may spawn objects into a closing scene; they must go with it, or
    // they would outlive the Scene they point to. After a few passes they go without on_destroy,
    // so that a spawn in every on_destroy cannot keep the scene open; on_disable still runs, as
    // services let go of their components there.
    constexpr int passes_with_on_destroy = 4;
    for (int pass = 0;; ++pass) {
        std::vector<GameObject*> left;
        for (Scene* s : scenes) {
            left.insert(left.end(), s->roots.begin(), s->roots.end());
        }
        if (left.empty()) {
            return;
        }
        if (pass == 1) {
            log_.error("\"" + object_path(*left.front()) +
                       "\" was created while its scene was closing (from on_disable or "
                       "on_destroy?); it is destroyed with the scene");
        }
        if (pass >= passes_with_on_destroy) {
            std::vector<Ref<GameObject>> refs(left.begin(), left.end());
            leave_roots(refs);
            for (auto& ref : refs) {
                if (GameObject* r = ref.get()) {
                    destroy_now(*r, false);
                }
            }
            continue;
        }
        for (GameObject* r : left) {
            destroy(r);
        }
        flush_destroys();
    }
}

Scene& Engine::replace_active_scene(std::string name, int build_index) {
    clear_scenes({active_scene_.get()});
    // Services are told while the old Scene still exists, now without objects; it is deleted when
    // active_scene_ is replaced, and references to it end there.
    each_service("scene_closed", &Service::scene_closed, *active_scene_);
    // Does nothing when called from inside a dispatch pass; the gaps then stay until the end of
    // the frame.
    compact_behaviours();
    active_scene_ = std::make_unique<Scene>(Scene{std::move(name), build_index, {}});
    return *active_scene_;
}

void Engine::close_all_scenes() {
    // Both scenes are cleared in one call because a dying object in one may spawn into the other,
    // and each pass looks at both.
    clear_scenes({active_scene_.get(), persistent_scene_.get()});
    each_service("scene_closed", &Service::scene_closed, *active_scene_);
    each_service("scene_closed", &Service::scene_closed, *persistent_scene_);
    compact_behaviours();
    start_queue_.clear();
}

void Engine::raise_scene_loaded(int build_index) {
    // Every behaviour in the order it joined the frame, whatever its type. Handles: a callback may
    // load another scene at once, which deletes this one's behaviours.
    std::vector<std::pair<std::uint64_t, Ref<Behaviour>>> all;
    for (const auto& group : groups_) {
        for (std::size_t i = 0; i < group->members.size(); ++i) {
            if (Behaviour* b = group->members[i]) {
                all.emplace_back(group->joined[i], b);
            }
        }
    }
    std::sort(all.begin(), all.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [serial, ref] : all) {
        Behaviour* b = ref.get();
        if (b && b->awoken_ && !b->destroyed_ && b->game_object_->active_in_hierarchy_ &&
            !b->game_object_->destroying_) {
            guarded(*b, "on_scene_loaded", [b, build_index] { b->on_scene_loaded(build_index); });
        }
    }
}

}  // namespace viza
