#include "engine/core/engine.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "engine/core/type_registry.h"

namespace viza {

namespace {
std::filesystem::path fresh_temp_profile() {
    static std::atomic<int> counter{0};
    auto dir = std::filesystem::temp_directory_path() /
               ("viza-profile-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}
}  // namespace

Engine::Engine(EngineConfig config)
    : config_(std::move(config)), random_(config_.seed), routines_(*this) {
    clock_ = config_.clock ? std::move(config_.clock) : std::make_unique<SimulatedClock>();
    log_.set_verbose(config_.verbose);
    if (config_.profile_dir.empty()) {
        config_.profile_dir = fresh_temp_profile();
        own_profile_ = true;
    }
    active_scene_ = std::make_unique<Scene>(Scene{"Untitled", -1, {}});
    persistent_scene_ = std::make_unique<Scene>(Scene{"DontDestroyOnLoad", -1, {}});
}

Engine::~Engine() {
    each_service(&Service::engine_stopping);
    close_all_scenes();
    routines_.stop_all();
    each_service(&Service::engine_stopped);
    // Last added, first gone: a service may use those added before it until its end.
    services_by_type_.clear();
    while (!services_.empty()) {
        services_.pop_back();
    }
    if (own_profile_) {
        std::error_code ec;
        std::filesystem::remove_all(config_.profile_dir, ec);
    }
}

// --- frame ------------------------------------------------------------------------------

void Engine::frame() {
    double real = clock_->tick();
    if (!(real >= 0) || real > 1e6) {
        real = 0;
    }
    ++time_.frame_count_;
    time_.unscaled_delta_ = static_cast<float>(real);
    time_.real_time_ += real;
    time_.delta_ = std::min(static_cast<float>(real), Time::max_delta) * time_.time_scale_;
    time_.time_ += time_.delta_;

    each_service(&Service::frame_start);
    // Fixed steps catch up with scaled game time; none while the time scale is 0.
    while (time_.fixed_time_ + Time::fixed_delta <= time_.time_ + 1e-9) {
        fixed_step();
    }
    run_starts();
    dispatch<&Behaviour::update, dispatch_skip_update>("update");
    routines_.run_update();
    each_service(&Service::update_phase, time_.delta_);
    dispatch<&Behaviour::late_update, dispatch_skip_late>("late_update");
    each_service(&Service::render);
    routines_.run_end_of_frame();
    flush_destroys();
    each_service(&Service::frame_end);
    compact_behaviours();
}

void Engine::run_frames(int count) {
    for (int i = 0; i < count && !quit_requested_; ++i) {
        frame();
    }
}

void Engine::fixed_step() {
    time_.fixed_time_ += Time::fixed_delta;
    ++time_.fixed_steps_;
    time_.in_fixed_step_ = true;
    dispatch<&Behaviour::fixed_update, dispatch_skip_fixed>("fixed_update");
    each_service(&Service::fixed_step, Time::fixed_delta);
    routines_.run_fixed_step();
    time_.in_fixed_step_ = false;
}

void Engine::run_starts() {
    // Starts may enable or create behaviours that queue more starts; those run too.
    for (std::size_t i = 0; i < start_queue_.size(); ++i) {
        Behaviour* b = start_queue_[i].get();
        if (!b) {
            continue;
        }
        b->start_queued_ = false;
        GameObject& go = b->game_object();
        if (b->started_ || !b->enabled_ || !go.active_in_hierarchy_ || go.destroying_) {
            continue;
        }
        b->started_ = true;
        refresh_dispatch(*b);
        guarded(*b, "start", [b] { b->start(); });
    }
    start_queue_.clear();
}

template <void (Behaviour::*Hook)(), std::uint8_t Skip>
void Engine::dispatch(const char* hook_name) {
    // Behaviours added during the pass wait for the next frame (they have not started anyway).
    // The flags live apart from the behaviours so that the pass reads one byte per behaviour and
    // touches only those it calls.
    const std::size_t n = behaviours_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if ((dispatch_flags_[i] & (dispatch_runs | Skip)) != dispatch_runs) {
            continue;
        }
        Behaviour* b = behaviours_[i];
        try {
            (b->*Hook)();
        } catch (const std::exception& e) {
            report_exception(*b, hook_name, e.what());
        } catch (...) {
            report_exception(*b, hook_name, "unknown exception");
        }
    }
}

void Engine::refresh_dispatch(Behaviour& b) {
    if (b.dispatch_index_ == SIZE_MAX) {
        return;
    }
    const GameObject& go = *b.game_object_;
    std::uint8_t& flags = dispatch_flags_[b.dispatch_index_];
    if (b.started_ && b.enabled_ && !b.destroyed_ && go.active_in_hierarchy_ && !go.destroying_) {
        flags |= dispatch_runs;
    } else {
        flags &= static_cast<std::uint8_t>(~dispatch_runs);
    }
}

void Engine::refresh_dispatch(GameObject& go) {
    for (auto& c : go.components_) {
        if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
            refresh_dispatch(*b);
        }
    }
}

void Engine::hook_left_to_base(Behaviour& b, std::uint8_t skip) {
    if (b.dispatch_index_ != SIZE_MAX) {
        dispatch_flags_[b.dispatch_index_] |= skip;
    }
}

void Engine::report_exception(const Component& c, const char* hook, const char* what) {
    log_.error(std::string("Exception in ") + c.type_name() + "." + hook + " on \"" +
               object_path(c.game_object()) + "\": " + what);
}

void Engine::compact_behaviours() {
    if (!behaviours_dirty_) {
        return;
    }
    std::size_t out = 0;
    for (std::size_t i = 0; i < behaviours_.size(); ++i) {
        if (Behaviour* b = behaviours_[i]) {
            b->dispatch_index_ = out;
            dispatch_flags_[out] = dispatch_flags_[i];
            behaviours_[out++] = b;
        }
    }
    behaviours_.resize(out);
    dispatch_flags_.resize(out);
    behaviours_dirty_ = false;
}

// --- creation and placement ---------------------------------------------------------------

GameObject* Engine::create_detached(std::string name, GameObject* parent) {
    auto owned = std::make_unique<GameObject>(*this, std::move(name));
    GameObject* go = owned.get();
    objects_.emplace(go, std::move(owned));
    if (parent) {
        go->transform_.parent_ = &parent->transform_;
        parent->transform_.children_.push_back(&go->transform_);
    }
    return go;
}

GameObject& Engine::create_object(std::string name, Transform* parent) {
    GameObject* go = create_detached(std::move(name), parent ? &parent->game_object() : nullptr);
    place(*go, parent ? *parent->game_object().scene_ : *active_scene_);
    return *go;
}

void Engine::place(GameObject& root, Scene& scene) {
    place_all({&root}, scene);
}

void Engine::place_all(const std::vector<GameObject*>& roots, Scene& scene) {
    for (GameObject* root : roots) {
        if (!root->transform_.parent_) {
            scene.roots.push_back(root);
        }
        std::vector<GameObject*> stack{root};
        while (!stack.empty()) {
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
        if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->dispatch_index_ == SIZE_MAX) {
            b->dispatch_index_ = behaviours_.size();
            behaviours_.push_back(b);
            dispatch_flags_.push_back(0);
            refresh_dispatch(*b);
        }
    }
}

void Engine::component_attached(Component& component) {
    GameObject& go = component.game_object();
    if (!go.placed_) {
        return;
    }
    auto* b = dynamic_cast<Behaviour*>(&component);
    if (!b) {
        return;
    }
    register_behaviours(go);
    if (go.active_in_hierarchy_ && !go.destroying_) {
        b->awoken_ = true;
        guarded(*b, "awake", [b] { b->awake(); });
        if (b->enabled_ && !b->enable_called_ && go.active_in_hierarchy_ && !go.destroying_) {
            run_enable(*b);
        }
    }
}

void Engine::discard_detached(GameObject& root) {
    if (Transform* p = root.transform_.parent_) {
        std::erase(p->children_, &root.transform_);
        root.transform_.parent_ = nullptr;
    }
    delete_object(root);
}

// --- activity -------------------------------------------------------------------------------

void Engine::update_activity(GameObject& go, bool parent_active, std::vector<GameObject*>& on,
                             std::vector<GameObject*>& off) {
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
        auto* b = dynamic_cast<Behaviour*>(go.components_[i].get());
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
            if (!g->active_in_hierarchy_ || g->destroying_) {
                break;
            }
            auto* b = dynamic_cast<Behaviour*>(g->components_[i].get());
            if (!b || b->destroyed_) {
                continue;
            }
            if (!b->awoken_) {
                b->awoken_ = true;
                guarded(*b, "awake", [b] { b->awake(); });
            }
            if (b->enabled_ && !b->enable_called_ && g->active_in_hierarchy_ && !g->destroying_) {
                run_enable(*b);
            }
        }
    }
}

void Engine::run_enable(Behaviour& b) {
    b.enable_called_ = true;
    guarded(b, "on_enable", [&b] { b.on_enable(); });
    if (!b.started_ && !b.start_queued_) {
        b.start_queued_ = true;
        start_queue_.emplace_back(&b);
    }
}

void Engine::run_disable(Behaviour& b) {
    b.enable_called_ = false;
    guarded(b, "on_disable", [&b] { b.on_disable(); });
}

void Engine::behaviour_enabled_changed(Behaviour& b) {
    refresh_dispatch(b);
    GameObject& go = b.game_object();
    if (!go.placed_ || !go.active_in_hierarchy_ || b.destroyed_) {
        return;
    }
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

// --- copies ---------------------------------------------------------------------------------

GameObject* Engine::clone(const GameObject& original, GameObject* parent, CloneMap& map,
                          std::vector<std::pair<const Component*, Component*>>& pairs) {
    GameObject* copy = create_detached(original.name_, parent);
    copy->tag_ = original.tag_;
    copy->layer_ = original.layer_;
    copy->active_self_ = original.active_self_;
    copy->transform_.local_position_ = original.transform_.local_position_;
    copy->transform_.local_rotation_ = original.transform_.local_rotation_;
    copy->transform_.local_scale_ = original.transform_.local_scale_;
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
        if (auto* from = dynamic_cast<const Behaviour*>(c.get())) {
            static_cast<Behaviour&>(made).enabled_ = from->enabled_;
        }
        map[c.get()] = &made;
        pairs.emplace_back(c.get(), &made);
    }
    for (const Transform* child : original.transform_.children_) {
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
    }
    return copy;
}

GameObject* Engine::instantiate(GameObject& original, Transform* parent) {
    GameObject* copy = copy_detached(original, parent);
    if (copy) {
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
    copy->transform_.set_position(position);
    copy->transform_.set_rotation(rotation);
    place(*copy, parent ? *parent->game_object().scene_ : *active_scene_);
    return copy;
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
    if (auto* b = dynamic_cast<Behaviour*>(component)) {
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
        for (auto& ref : objects) {
            if (GameObject* go = ref.get()) {
                destroy_now(*go);
            }
        }
    }
}

void Engine::destroy_component_now(Component& c) {
    GameObject& go = c.game_object();
    if (auto* b = dynamic_cast<Behaviour*>(&c)) {
        routines_.stop_owned_by(*b);
        if (b->enable_called_) {
            run_disable(*b);
        }
        if (b->awoken_) {
            guarded(*b, "on_destroy", [b] { b->on_destroy(); });
        }
        if (b->dispatch_index_ != SIZE_MAX) {
            behaviours_[b->dispatch_index_] = nullptr;
            dispatch_flags_[b->dispatch_index_] = 0;
            behaviours_dirty_ = true;
        }
    }
    std::erase_if(go.components_,
                  [&](const std::unique_ptr<Component>& p) { return p.get() == &c; });
}

void Engine::destroy_now(GameObject& go, bool run_on_destroy) {
    std::vector<GameObject*> all;
    walk(go, [&](GameObject& g) { all.push_back(&g); });
    for (GameObject* g : all) {
        g->destroying_ = true;
        stop_object(*g);
    }
    for (GameObject* g : all) {
        for (std::size_t i = 0; i < g->components_.size(); ++i) {
            auto* b = dynamic_cast<Behaviour*>(g->components_[i].get());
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
    } else if (go.scene_) {
        std::erase(go.scene_->roots, &go);
    }
    delete_object(go);
}

void Engine::delete_object(GameObject& go) {
    std::vector<Transform*> children = go.transform_.children_;
    for (Transform* c : children) {
        delete_object(c->game_object());
    }
    routines_.stop_on(go);
    for (auto& c : go.components_) {
        if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->dispatch_index_ != SIZE_MAX) {
            behaviours_[b->dispatch_index_] = nullptr;
            dispatch_flags_[b->dispatch_index_] = 0;
            behaviours_dirty_ = true;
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
            for (GameObject* r : left) {
                destroy_now(*r, false);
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
    each_service(&Service::scene_closed, *active_scene_);
    compact_behaviours();
    active_scene_ = std::make_unique<Scene>(Scene{std::move(name), build_index, {}});
    return *active_scene_;
}

void Engine::close_all_scenes() {
    clear_scenes({active_scene_.get(), persistent_scene_.get()});
    each_service(&Service::scene_closed, *active_scene_);
    each_service(&Service::scene_closed, *persistent_scene_);
    compact_behaviours();
    start_queue_.clear();
}

void Engine::raise_scene_loaded(int build_index) {
    const std::size_t n = behaviours_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = behaviours_[i];
        if (b && b->awoken_ && !b->destroyed_ && b->game_object_->active_in_hierarchy_ &&
            !b->game_object_->destroying_) {
            guarded(*b, "on_scene_loaded", [b, build_index] { b->on_scene_loaded(build_index); });
        }
    }
}

// --- finds ----------------------------------------------------------------------------------

namespace {
bool split_first(std::string_view path, std::string_view& head, std::string_view& rest) {
    auto slash = path.find('/');
    head = path.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    return slash != std::string_view::npos;
}

// First match in hierarchy order, trying every child of a matching name. With `active_only` an
// inactive step is passed over, so an inactive object does not hide an active one of the same path.
GameObject* match_path(GameObject& go, std::string_view path, bool active_only) {
    std::string_view head, rest;
    bool more = split_first(path, head, rest);
    if (go.is_destroying() || go.name() != head || (active_only && !go.active_in_hierarchy())) {
        return nullptr;
    }
    if (!more) {
        return &go;
    }
    for (Transform* c : go.transform().children()) {
        if (GameObject* found = match_path(c->game_object(), rest, active_only)) {
            return found;
        }
    }
    return nullptr;
}

GameObject* find_in(std::initializer_list<Scene*> scenes, std::string_view path, bool active_only) {
    if (!path.empty() && path.front() == '/') {
        path.remove_prefix(1);
    }
    if (path.empty()) {
        return nullptr;
    }
    for (Scene* s : scenes) {
        for (GameObject* r : s->roots) {
            if (GameObject* found = match_path(*r, path, active_only)) {
                return found;
            }
        }
    }
    return nullptr;
}
}  // namespace

GameObject* Engine::find_path(std::string_view path) {
    return find_in({active_scene_.get(), persistent_scene_.get()}, path, false);
}

GameObject* Engine::find(std::string_view name) {
    if (name.find('/') != std::string_view::npos) {
        return find_in({active_scene_.get(), persistent_scene_.get()}, name, true);
    }
    GameObject* found = nullptr;
    for_each_object([&](GameObject& go) {
        if (!found && go.active_in_hierarchy_ && !go.destroying_ && go.name_ == name) {
            found = &go;
        }
    });
    return found;
}

GameObject* Engine::find_with_tag(std::string_view tag) {
    GameObject* found = nullptr;
    for_each_object([&](GameObject& go) {
        if (!found && go.active_in_hierarchy_ && !go.destroying_ && go.tag_ == tag) {
            found = &go;
        }
    });
    return found;
}

std::vector<GameObject*> Engine::find_all_with_tag(std::string_view tag) {
    std::vector<GameObject*> out;
    for_each_object([&](GameObject& go) {
        if (go.active_in_hierarchy_ && !go.destroying_ && go.tag_ == tag) {
            out.push_back(&go);
        }
    });
    return out;
}

// --- messages -------------------------------------------------------------------------------

int Engine::send_message(GameObject& go, std::string_view operation, const MessageArg& arg) {
    if (!go.active_in_hierarchy_ || go.destroying_) {
        log_.error("Message \"" + std::string(operation) + "\" not delivered: \"" +
                   object_path(go) + "\" is inactive");
        return 0;
    }
    int received = 0;
    // A receiver may add components; only those present when the message was sent get it.
    std::vector<Ref<Component>> targets;
    for (auto& c : go.components_) {
        if (c->type_info_ && c->type_info_->operation(operation)) {
            targets.emplace_back(c.get());
        }
    }
    for (auto& ref : targets) {
        Component* c = ref.get();
        if (!c) {
            continue;
        }
        if (auto* b = dynamic_cast<Behaviour*>(c); b && b->destroyed_) {
            continue;
        }
        const OperationInfo* op = c->type_info_->operation(operation);
        ++received;
        guarded(*c, op->name.c_str(), [&] { op->call(*c, arg); });
    }
    if (received == 0) {
        log_.error("Message \"" + std::string(operation) + "\" to \"" + object_path(go) +
                   "\" has no receiver");
    }
    return received;
}

void Engine::notify_trigger(GameObject& go, TriggerPhase phase, Collider& other) {
    if (!go.active_in_hierarchy_ || go.destroying_) {
        return;
    }
    static constexpr const char* names[] = {"on_trigger_enter", "on_trigger_stay",
                                            "on_trigger_exit"};
    const char* hook = names[static_cast<int>(phase)];
    // Disabled behaviours hear triggers too, so a trigger can switch a behaviour back on.
    std::vector<Ref<Behaviour>> targets;
    for (auto& c : go.components_) {
        if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->awoken_ && !b->destroyed_) {
            targets.emplace_back(b);
        }
    }
    for (auto& ref : targets) {
        Behaviour* b = ref.get();
        if (!b || !go.active_in_hierarchy_ || go.destroying_) {
            continue;
        }
        guarded(*b, hook, [&] {
            switch (phase) {
                case TriggerPhase::enter:
                    b->on_trigger_enter(other);
                    break;
                case TriggerPhase::stay:
                    b->on_trigger_stay(other);
                    break;
                case TriggerPhase::exit:
                    b->on_trigger_exit(other);
                    break;
            }
        });
    }
}

}  // namespace viza
