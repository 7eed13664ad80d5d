#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/batched.h"
#include "engine/core/behaviour.h"
#include "engine/core/dispatch_group.h"
#include "engine/core/field_traits.h"
#include "engine/core/frame_profile.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/message.h"
#include "engine/core/random.h"
#include "engine/core/routine_scheduler.h"
#include "engine/core/service.h"
#include "engine/time/clock.h"
#include "engine/time/time.h"

namespace viza {

// A loaded scene: its name, its place in the build list and its root objects in order.
struct Scene {
    std::string name;
    int build_index = -1;  // -1 for scenes outside the build list (the persistent one, tests)
    std::vector<GameObject*> roots;
};

// The run's settings. The core reads the seed, verbosity and clock; the rest is for the services
// (engine/standard/standard_engine.h), which read it through Engine::config().
struct EngineConfig {
    std::filesystem::path assets_dir;  // holds scenes/, resources/, animators/, sounds/
    // Where the preference file lives. Empty: a fresh temporary folder, removed at shutdown.
    std::filesystem::path profile_dir;
    std::uint64_t seed = 0;
    bool verbose = false;
    int screen_width = 1920;
    int screen_height = 1080;
    std::vector<std::string> build_list = {"MainMenuScene", "MainScene", "LoadingScene", "Gallery"};
    std::unique_ptr<Clock> clock;  // nullptr: a simulated clock of 1/60 s
    // Background scene loads parse on a worker thread; off, they advance one step a frame on the
    // main thread, so a run takes the same frames every time (headless runs and tests).
    bool threaded_loading = false;
};

// The engine: owns every object, the frame loop and the services. One per run of the game; the
// runner builds it and hands it to the game through the objects it creates. The core knows no
// service: whoever assembles the engine adds them (StandardEngine in engine/standard adds the
// standard set, in the order written there), and each is found with `X::of(engine)`. Not
// thread-safe: everything here runs on the main thread.
class Engine {
public:
    explicit Engine(EngineConfig config = {});
    virtual ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // One frame: services' frame start, fixed steps, start, update, routines, services' update,
    // late update, render, end-of-frame routines, deferred destroys, services' frame end (the
    // scene change, the preference save, ...). Each frame hook (fixed update, update, late
    // update) reaches the behaviours type by type, the types in the order the engine first met
    // them, and a type's behaviours in the order they joined the frame; calls that go to every
    // behaviour (on_scene_loaded) follow the order of joining alone.
    void frame();
    // Runs frames until `count` have run or the game asked to quit.
    void run_frames(int count);
    // Times every phase of each frame into `profile` from the next frame on (nullptr: stop).
    // The profile is the caller's and must outlive its use here.
    void set_frame_profile(FrameProfile* profile) { profile_ = profile; }

    // The game asked to end the run (Application::quit); runners poll this after each frame.
    void request_quit() { quit_requested_ = true; }
    bool quit_requested() const { return quit_requested_; }

    Log& log() { return log_; }
    Time& time() { return time_; }
    Random& random() { return random_; }
    RoutineScheduler& routines() { return routines_; }
    Clock& clock() { return *clock_; }
    const EngineConfig& config() const { return config_; }

    // --- objects -------------------------------------------------------------------------
    // A new active object in the active scene (under `parent` when given); its components' awake
    // and on_enable run as they are added.
    GameObject& create_object(std::string name, Transform* parent = nullptr);
    // A copy of `original`'s whole hierarchy with its components and their registered fields;
    // references that point inside the original point inside the copy. The copy is placed under
    // `parent` (or as a root of the active scene) keeping the original's local transform, and
    // starts as active as the original itself is. Returns nullptr (with an error line) when
    // `original` is being destroyed.
    GameObject* instantiate(GameObject& original, Transform* parent = nullptr);
    GameObject* instantiate(GameObject& original, Vec3 position, Quat rotation,
                            Transform* parent = nullptr);

    // Deferred to the end of the frame: on_disable, on_destroy, then gone (and every handle reads
    // null). The object is marked at once: finds skip it and its behaviours get no more frame
    // callbacks or messages. Destroying a Transform is refused.
    void destroy(GameObject* go);
    void destroy(Component* component);
    // Keeps a root object (with its hierarchy) across scene loads.
    void dont_destroy_on_load(GameObject& go);

    // First active object named `name`, searched in hierarchy order in the active scene, then in
    // the persistent one. A name with '/' is a path ("UI Root/Gold"), every step active.
    GameObject* find(std::string_view name);
    GameObject* find_with_tag(std::string_view tag);
    std::vector<GameObject*> find_all_with_tag(std::string_view tag);
    // By full path from a scene root, inactive objects included; persistent objects too.
    GameObject* find_path(std::string_view path);
    template <class T>
    T* find_object_of_type() {
        T* found = nullptr;
        for_each_object([&](GameObject& go) {
            if (!found && go.active_in_hierarchy() && !go.is_destroying()) {
                found = go.get_component<T>();
            }
        });
        return found;
    }
    // Every object of every loaded scene in hierarchy order (active scene first), inactive too.
    template <class F>
    void for_each_object(F&& fn) {
        for (Scene* s : {active_scene_.get(), persistent_scene_.get()}) {
            std::vector<GameObject*> roots = s->roots;
            for (GameObject* r : roots) {
                walk(*r, fn);
            }
        }
    }

    Scene& active_scene() { return *active_scene_; }
    Scene& persistent_scene() { return *persistent_scene_; }

    // --- messages by name ----------------------------------------------------------------
    // Calls `operation` on every component of `go` whose type registered it (disabled ones too).
    // Returns how many received it; 0 (with an error line) when the object is inactive, being
    // destroyed, or nobody on it has the operation.
    int send_message(GameObject& go, std::string_view operation, const MessageArg& arg = {});

    // Trigger reports from the physics service: to every awoken behaviour on `go` while it is
    // active, disabled ones included, so that a trigger can switch a behaviour back on.
    enum class TriggerPhase { enter, stay, exit };
    void notify_trigger(GameObject& go, TriggerPhase phase, Collider& other);

    // --- services ------------------------------------------------------------------------
    // Adds a service at the end of the order: its hooks run after those of the services added
    // before it, in every phase, and it is destroyed before them. One service per type; adding a
    // second one of a type is refused (error line) and returns the first.
    template <class T>
    T& add_service(std::unique_ptr<T> service) {
        if (T* existing = this->service<T>()) {
            log_.error(std::string("add_service: the engine already has a ") + typeid(T).name() +
                       "; the new one is dropped");
            return *existing;
        }
        T& ref = *service;
        services_by_type_[typeid(T)] = service.get();
        services_.push_back(std::move(service));
        return ref;
    }
    // The service of type T, or nullptr when the engine was assembled without one.
    template <class T>
    T* service() const {
        auto it = services_by_type_.find(typeid(T));
        return it == services_by_type_.end() ? nullptr : static_cast<T*>(it->second);
    }
    // The service of type T for `X::of(engine)`. An engine assembled without it is a mistake of
    // its assembler: std::logic_error naming `name` (inside a callback the engine logs it as an
    // error of that callback and goes on).
    template <class T>
    T& required_service(const char* name) const {
        if (T* s = service<T>()) {
            return *s;
        }
        throw std::logic_error(std::string("no ") + name +
                               " in this engine; was it built as a StandardEngine "
                               "(engine/standard/standard_engine.h)?");
    }

    // Runs `fn` for `component`, logging an exception that escapes it as an error naming the
    // object, the component and `hook`. Returns false when it threw.
    template <class F>
    bool guarded(const Component& component, const char* hook, F&& fn) {
        try {
            fn();
            return true;
        } catch (const std::exception& e) {
            report_exception(component, hook, e.what());
        } catch (...) {
            report_exception(component, hook, "unknown exception");
        }
        return false;
    }

private:
    // The hooks below are for the core's own classes and, through SceneLoading
    // (scene_loading.h), for the scene loader; game code never calls them.
    friend class Behaviour;
    friend class GameObject;
    friend class RoutineScheduler;
    friend class SceneLoading;
    friend class Transform;
    friend void dispatch_detail::report_exception(const Behaviour&, const char*, const char*);

    // An object outside every scene, taking no part in the frame until placed. For building
    // hierarchies (scene files, copies) before any callback runs.
    GameObject* create_detached(std::string name, GameObject* parent);
    // Puts a detached root (with its hierarchy) into `scene` and runs the callbacks of what is
    // now active.
    void place(GameObject& root, Scene& scene);
    // The same for several roots at once: all of them are in the scene and active before the
    // first awake runs (a scene being loaded).
    void place_all(const std::vector<GameObject*>& roots, Scene& scene);
    // Deletes a detached hierarchy at once; no callbacks ran, so none run now.
    void discard_detached(GameObject& root);
    // Replaces the active scene with a new, empty one (objects destroyed with their callbacks,
    // persistent ones kept). Returns the new scene.
    Scene& replace_active_scene(std::string name, int build_index);
    // Raises on_scene_loaded on every behaviour of every active object.
    void raise_scene_loaded(int build_index);
    // Destroys every object of every scene, persistent ones included, with their callbacks.
    void close_all_scenes();
    void scene_opened(Scene& scene, const nlohmann::json& sections) {
        each_service("scene_opened", &Service::scene_opened, scene, sections);
    }

    void component_attached(Component& component);
    void behaviour_enabled_changed(Behaviour& behaviour);
    // A frame hook the behaviour's type leaves to the empty base: the engine stops calling it for
    // every behaviour of that type.
    void hook_left_to_base(Behaviour& behaviour, std::uint8_t skip);
    static constexpr std::uint8_t dispatch_skip_fixed = 1;
    static constexpr std::uint8_t dispatch_skip_update = 2;
    static constexpr std::uint8_t dispatch_skip_late = 4;
    void activity_changed(GameObject& go);
    void hierarchy_changed(GameObject& go, Transform* old_parent);
    void report_exception(const Component& c, const char* hook, const char* what);

    // Runs `hook` (named `hook_name`, a string literal) on every service in their order. By
    // index: a hook may add a service.
    template <class... P, class... A>
    void each_service(const char* hook_name, void (Service::*hook)(P...), A&&... args) {
        if (profile_) {
            for (std::size_t i = 0; i < services_.size(); ++i) {
                const auto t0 = FrameProfile::Clock::now();
                Service& s = *services_[i];
                (s.*hook)(args...);
                profile_->add(s, hook_name, FrameProfile::Clock::now() - t0);
            }
            return;
        }
        for (std::size_t i = 0; i < services_.size(); ++i) {
            (services_[i].get()->*hook)(args...);
        }
    }
    // Runs `fn`, timed as `phase` (a string literal) while a profile is set.
    template <class F>
    void timed_phase(const char* phase, F&& fn) {
        if (!profile_) {
            fn();
            return;
        }
        const auto t0 = FrameProfile::Clock::now();
        fn();
        profile_->add(phase, FrameProfile::Clock::now() - t0);
    }
    template <class F>
    static void walk(GameObject& go, F&& fn) {
        fn(go);
        std::vector<Transform*> children = go.transform().children();
        for (Transform* c : children) {
            walk(c->game_object(), fn);
        }
    }
    void register_behaviours(GameObject& go);
    void update_activity(GameObject& go, bool parent_active, std::vector<GameObject*>& on,
                         std::vector<GameObject*>& off);
    void apply_activity(const std::vector<GameObject*>& on, const std::vector<GameObject*>& off);
    // An object leaving the frame (deactivated or destroyed): its routines stop, and on_disable
    // runs for its enabled behaviours.
    void stop_object(GameObject& go);
    void run_enable(Behaviour& b);
    void run_disable(Behaviour& b);
    void fixed_step();
    void run_starts();
    template <HookRunner FrameHookRunners::*Hook, std::uint8_t Skip>
    void dispatch(const char* hook_name);
    void refresh_dispatch(Behaviour& b);
    void refresh_dispatch(GameObject& go);
    void flush_destroys();
    void destroy_now(GameObject& go, bool run_on_destroy = true);
    // The roots among `objects` leave their scenes' root lists, ahead of their destruction.
    void leave_roots(const std::vector<Ref<GameObject>>& objects);
    void destroy_component_now(Component& c);
    void delete_object(GameObject& go);
    void leave_dispatch(Behaviour& b);
    void compact_behaviours();
    // Destroys every root of `scenes` (with callbacks), and whatever those callbacks spawn there.
    void clear_scenes(std::initializer_list<Scene*> scenes);
    // A detached copy of `original` with its fields copied, linked under `parent`; nullptr (error
    // line) when `original` is being destroyed.
    GameObject* copy_detached(const GameObject& original, Transform* parent);
    GameObject* clone(const GameObject& original, GameObject* parent, CloneMap& map,
                      std::vector<std::pair<const Component*, Component*>>& pairs);

    EngineConfig config_;
    bool own_profile_ = false;
    bool quit_requested_ = false;
    FrameProfile* profile_ = nullptr;
    Log log_;
    Time time_;
    Random random_;
    std::unique_ptr<Clock> clock_;
    RoutineScheduler routines_;

    std::unordered_map<GameObject*, std::unique_ptr<GameObject>> objects_;
    std::unique_ptr<Scene> active_scene_;
    std::unique_ptr<Scene> persistent_scene_;
    // Frame dispatch: one group a behaviour type, in the order the engine first met the types; a
    // pass calls them group by group, and each group's behaviours in the order they joined.
    std::vector<std::unique_ptr<DispatchGroup>> groups_;
    std::unordered_map<std::type_index, std::uint32_t> group_of_type_;
    std::uint64_t next_dispatch_serial_ = 0;
    bool groups_have_gaps_ = false;
    bool in_dispatch_ = false;  // a pass is walking the groups: compaction waits
    std::vector<Ref<Behaviour>> start_queue_;
    std::vector<Ref<GameObject>> destroy_queue_;
    std::vector<Ref<Component>> component_destroy_queue_;
    std::vector<std::unique_ptr<Service>> services_;
    std::unordered_map<std::type_index, Service*> services_by_type_;
};

}  // namespace viza
