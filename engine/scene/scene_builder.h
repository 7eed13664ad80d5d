#pragma once

#include <vector>

#include "engine/scene/scene_file.h"

namespace viza {

class Engine;
class GameObject;

// Creates the objects of a parsed scene, detached: in no scene, no callback run yet. Sets every
// field, resolving "@path" references among the new objects (then among persistent ones).
// Throws SceneError naming the file, object path and field when a value does not fit or a
// reference leads nowhere; nothing is left behind then. Main thread only.
std::vector<GameObject*> build_scene(Engine& engine, const SceneDesc& desc);

}  // namespace viza
