#pragma once

#include <string_view>
#include <vector>

namespace viza {

class GameObject;
class Transform;

// Object paths: names joined by '/' ("UI Root/PauseMenu/Resume"), one name a step, each step a
// child of the one before. The one matcher behind Engine::find and find_path, Transform::find and
// the references of scene files.
//
// A path matches the first object in hierarchy order along which the names agree, trying every
// object of a matching name at each step (so "A/B" is found under the second "A" when the first
// has no "B"). An object being destroyed never matches. With `active_only` an inactive object is
// passed over as if absent, so it does not hide an active one of the same path. An empty path, or
// one with an empty step ("A//B", "A/"), matches nothing.
enum class PathObjects { all, active_only };

// `path` from `candidates` (its first step names one of them), in their order.
GameObject* match_object_path(const std::vector<GameObject*>& candidates, std::string_view path,
                              PathObjects which = PathObjects::all);
// `path` below `parent` (its first step names one of the children).
GameObject* match_child_path(const Transform& parent, std::string_view path,
                             PathObjects which = PathObjects::all);

}  // namespace viza
