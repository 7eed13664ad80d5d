/*
 * Finds objects by slash-separated names with a depth-first search that backs up from dead ends.
 * The two public functions differ only in where the candidates for the first step come from;
 * match_from then uses up one step a level.
 */
#include "engine/core/object_path.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"

namespace viza {

namespace {

// `go` against the first step of `path`, then its children against the rest.
GameObject* match_from(GameObject& go, std::string_view path, PathObjects which) {
    // For "A/B/C" the head is "A" and the rest "B/C". Without a slash, substr takes the whole path
    // as the last step.
    const auto slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    // Without the empty test, "A/" would match a child whose name is empty.
    if (head.empty() || go.name() != head || go.is_destroying() ||
        (which == PathObjects::active_only && !go.active_in_hierarchy())) {
        return nullptr;
    }
    if (slash == std::string_view::npos) {
        return &go;
    }
    const std::string_view rest = path.substr(slash + 1);
    for (Transform* c : go.transform().children()) {
        if (GameObject* found = match_from(c->game_object(), rest, which)) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace

GameObject* match_object_path(const std::vector<GameObject*>& candidates, std::string_view path,
                              PathObjects which) {
    for (GameObject* go : candidates) {
        if (GameObject* found = match_from(*go, path, which)) {
            return found;
        }
    }
    return nullptr;
}

GameObject* match_child_path(const Transform& parent, std::string_view path, PathObjects which) {
    for (Transform* c : parent.children()) {
        if (GameObject* found = match_from(c->game_object(), path, which)) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace viza
