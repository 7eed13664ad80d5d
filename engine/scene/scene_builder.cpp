#include "engine/scene/scene_builder.h"

#include "engine/core/engine.h"
#include "engine/core/object_path.h"
#include "engine/core/scene_loading.h"
#include "engine/core/type_registry.h"

namespace viza {

namespace {

constexpr std::string_view prefab_prefix = "prefab:";

class SceneRefs : public RefResolver {
public:
    SceneRefs(Engine& engine, const std::vector<GameObject*>& roots,
              const std::vector<GameObject*>& prefabs)
        : engine_(engine), roots_(roots), prefabs_(prefabs) {}

    // Tried in a fixed order: relative steps, then the prefab prefix, then the new scene's roots,
    // then the persistent scene. A new object therefore hides a persistent one with the same path.
    GameObject* resolve(std::string_view path, GameObject& owner) override {
        if (path == "." || path.starts_with("./") || path.starts_with("../") || path == "..") {
            return relative(path, owner);
        }
        if (path.starts_with(prefab_prefix)) {
            path.remove_prefix(prefab_prefix.size());
            return match_object_path(prefabs_, path);
        }
        if (GameObject* found = match_object_path(roots_, path)) {
            return found;
        }
        return match_object_path(engine_.persistent_scene().roots, path);
    }

private:
    // "." and ".." steps from `owner`, then the rest of the path below where they lead.
    static GameObject* relative(std::string_view path, GameObject& owner) {
        // From `owner`, "../Door/Handle" climbs to the parent and then looks up "Door/Handle"
        // below it. Steps that use up the path give the object reached; climbing above a root
        // gives nullptr.
        Transform* at = &owner.transform();
        while (at && !path.empty()) {
            const auto slash = path.find('/');
            const std::string_view step = path.substr(0, slash);
            if (step != "." && step != "..") {
                return match_child_path(*at, path);
            }
            if (step == "..") {
                at = at->parent();
            }
            path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        }
        return at ? &at->game_object() : nullptr;
    }

    Engine& engine_;
    const std::vector<GameObject*>& roots_;
    const std::vector<GameObject*>& prefabs_;
};

struct Pending {
    Component* component;
    const ComponentDesc* desc;
};

// The path a message names a built object by: its names from the root down, a prefab's after
// "prefab:". Made only for a message, not for every object built.
std::string path_of(const GameObject& go, bool prefab) {
    std::vector<const std::string*> names;
    for (const Transform* t = &go.transform(); t; t = t->parent()) {
        names.push_back(&t->game_object().name());
    }
    std::string path = prefab ? std::string(prefab_prefix) : std::string();
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (it != names.rbegin()) {
            path += '/';
        }
        path += **it;
    }
    return path;
}

GameObject* create(Engine& engine, const ObjectDesc& d, GameObject* parent,
                   std::vector<Pending>& pending) {
    GameObject* go = SceneLoading(engine).create_detached(d.name, parent);
    go->set_tag(d.tag);
    go->set_layer(d.layer);
    go->set_active(d.active);
    go->transform().set_local_position(d.position);
    go->transform().set_local_euler_angles(d.rotation);
    go->transform().set_local_scale(d.scale);
    for (const ComponentDesc& c : d.components) {
        Component& made = go->attach(c.type->create());
        if (auto* b = as_behaviour(&made)) {
            b->set_enabled(c.enabled);
        }
        pending.push_back({&made, &c});
    }
    for (const ObjectDesc& child : d.children) {
        create(engine, child, go, pending);
    }
    return go;
}

}  // namespace

std::vector<GameObject*> build_scene(Engine& engine, const SceneDesc& desc,
                                     std::vector<GameObject*>* prefabs_out) {
    std::vector<GameObject*> roots;
    std::vector<GameObject*> prefabs;
    std::vector<Pending> pending;
    for (const ObjectDesc& d : desc.objects) {
        roots.push_back(create(engine, d, nullptr, pending));
    }
    const std::size_t first_prefab_component = pending.size();
    for (const ObjectDesc& d : desc.prefabs) {
        prefabs.push_back(create(engine, d, nullptr, pending));
    }
    const auto discard = [&engine](const std::vector<GameObject*>& list) {
        for (GameObject* r : list) {
            SceneLoading(engine).discard_detached(*r);
        }
    };
    SceneRefs refs(engine, roots, prefabs);
    try {
        for (std::size_t i = 0; i < pending.size(); ++i) {
            const Pending& p = pending[i];
            const TypeInfoBase& type = *p.desc->type;
            for (const FieldValue& fv : p.desc->fields) {
                const FieldInfo* f = fv.field;
                try {
                    f->read(*p.component, *fv.value, refs);
                } catch (const FieldError& e) {
                    const bool prefab = i >= first_prefab_component;
                    throw SceneError(desc.file + ": object \"" +
                                     path_of(p.component->game_object(), prefab) + "\": field \"" +
                                     type.name + "." + f->name + "\" (" + f->kind +
                                     "): " + e.what());
                }
            }
        }
    } catch (...) {
        discard(roots);
        discard(prefabs);
        throw;
    }
    if (prefabs_out) {
        *prefabs_out = std::move(prefabs);
    } else {
        discard(prefabs);
    }
    return roots;
}

}  // namespace viza
