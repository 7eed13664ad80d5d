#pragma once

#include <vector>

#include "engine/scene/scene_file.h"

namespace viza {

class Engine;
class GameObject;

// Creates the objects of a parsed scene, detached: in no scene, no callback run yet. Sets every
// field, resolving "@path" references among the new objects (then among persistent ones) and
// "@prefab:Name" (or "@prefab:Name/Child") among the scene's prefabs. Returns the roots.
// Throws SceneError naming the file, object path and field when a value does not fit or a
// reference leads nowhere; nothing is left behind then. Main thread only.
//
// The prefabs are built too, detached like the rest but never to be placed: they are handed to
// `prefabs` (their roots, in file order), and belong to the caller, who discards them with
// SceneLoading::discard_detached when their scene goes. Without `prefabs` they are discarded before
// returning, and fields that referred to them read null.
std::vector<GameObject*> build_scene(Engine& engine, const SceneDesc& desc,
                                     std::vector<GameObject*>* prefabs = nullptr);

}  // namespace viza
