// Finding objects by name, path and tag.
#include "engine/core/engine.h"

#include "engine/core/object_path.h"

namespace viza {

namespace {
// A leading '/' names a scene root explicitly ("/UI Root/Gold").
GameObject* find_in(std::initializer_list<Scene*> scenes, std::string_view path,
                    PathObjects which) {
    // Just one slash is dropped, so "/UI Root/Gold" and "UI Root/Gold" search for the same path.
    if (!path.empty() && path.front() == '/') {
        path.remove_prefix(1);
    }
    // The order of `scenes` decides between equal paths: both callers pass the active scene first,
    // so its object hides a persistent one.
    for (Scene* s : scenes) {
        if (GameObject* found = match_object_path(s->roots, path, which)) {
            return found;
        }
    }
    return nullptr;
}
}  // namespace

GameObject* Engine::find_path(std::string_view path) {
    return find_in({active_scene_.get(), persistent_scene_.get()}, path, PathObjects::all);
}

GameObject* Engine::find(std::string_view name) {
    // Any '/' turns the name into a path, so an object whose own name contains a slash is not
    // matched by the plain comparison below.
    if (name.find('/') != std::string_view::npos) {
        return find_in({active_scene_.get(), persistent_scene_.get()}, name,
                       PathObjects::active_only);
    }
    GameObject* found = nullptr;
    for_each_object([&](GameObject& go) {
        // for_each_object cannot be stopped early; `!found` keeps the first match while the rest
        // of the walk passes by.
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
    // Filled in hierarchy order, the active scene's objects first; empty when nothing matches. The
    // pointers are plain ones and do not turn null when an object is destroyed later.
    std::vector<GameObject*> out;
    for_each_object([&](GameObject& go) {
        if (go.active_in_hierarchy_ && !go.destroying_ && go.tag_ == tag) {
            out.push_back(&go);
        }
    });
    return out;
}

}  // namespace viza
