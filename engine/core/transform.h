#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/math.h"

namespace viza {

enum class Space { self, world };

class Transform;

// Which watched transforms were written since the list was last cleared: a service that follows
// many objects (the physics) watches their transforms and, each step, visits only those listed
// here instead of reading every one to see whether it moved. A watched transform puts its tag
// (the watcher's number for it) on the list at its first write after a clear: a write to its own
// local values or its parent, not to an ancestor's (a watcher follows the descendants it cares
// about by Transform::change_stamp). A transform destroyed while listed leaves its tag behind, a
// number, never a pointer: the watcher checks a tag against what it still knows. One watcher to
// a transform; the watcher unwatches its transforms before the list goes.
class TransformChanges {
public:
    TransformChanges() = default;
    TransformChanges(const TransformChanges&) = delete;
    TransformChanges& operator=(const TransformChanges&) = delete;

    void watch(Transform& t, std::uint32_t tag);
    void unwatch(Transform& t);
    static bool watched(const Transform& t);
    // Tags in the order of the transforms' first writes since the last clear, each once.
    const std::vector<std::uint32_t>& tags() const { return tags_; }
    void clear() {
        tags_.clear();
        // Every listed mark goes stale at once. (A transform left unwritten for 2^32 clears
        // could read as listed: over two years of physics steps.)
        if (++round_ == 0) {
            round_ = 1;
        }
    }

private:
    friend class Transform;
    std::vector<std::uint32_t> tags_;
    std::uint32_t round_ = 1;
};

// Position, rotation and scale of a GameObject, and its place in the hierarchy. Every GameObject
// has exactly one, created with it. Children are kept in sibling order. World values are kept
// from the last read and recomputed only after this transform or one of its parents changed; a
// kept value is the very value a fresh computation would give (the same operations in the same
// order), so caching never changes a result.
class Transform : public Component {
public:
    Transform* parent() const { return parent_; }
    // Re-parents (nullptr: becomes a root of its scene). With `keep_world` the world position,
    // rotation and scale stay as they were. Refused (error line) when `parent` is this transform
    // or one of its descendants.
    void set_parent(Transform* parent, bool keep_world = true);
    Transform& root();
    bool is_child_of(const Transform& ancestor) const;

    const std::vector<Transform*>& children() const { return children_; }
    int child_count() const { return static_cast<int>(children_.size()); }
    // nullptr when out of range.
    Transform* child(int index) const;
    int sibling_index() const;
    void set_sibling_index(int index);
    // Descendant by a path of names separated by '/', inactive objects included ("Panel/Dialog").
    Transform* find(std::string_view path) const;

    Vec3 local_position() const { return local_position_; }
    void set_local_position(Vec3 p) {
        local_position_ = p;
        invalidate(stale_matrix | stale_inverse);
    }
    Quat local_rotation() const { return local_rotation_; }
    void set_local_rotation(Quat q) {
        local_rotation_ = glm::normalize(q);
        invalidate(stale_matrix | stale_inverse | stale_rotation);
    }
    Vec3 local_scale() const { return local_scale_; }
    void set_local_scale(Vec3 s) {
        local_scale_ = s;
        invalidate(stale_matrix | stale_inverse | stale_scale);
    }
    Vec3 local_euler_angles() const { return math::euler_angles(local_rotation_); }
    void set_local_euler_angles(Vec3 degrees) {
        local_rotation_ = math::euler(degrees);
        invalidate(stale_matrix | stale_inverse | stale_rotation);
    }

    Vec3 position() const;
    void set_position(Vec3 world);
    Quat rotation() const;
    void set_rotation(Quat world);
    Vec3 euler_angles() const { return math::euler_angles(rotation()); }
    void set_euler_angles(Vec3 degrees) { set_rotation(math::euler(degrees)); }
    Vec3 lossy_scale() const;

    Vec3 forward() const { return rotation() * vec3::forward; }
    Vec3 right() const { return rotation() * vec3::right; }
    Vec3 up() const { return rotation() * vec3::up; }

    // Turns forward toward `target`, keeping up as close to `world_up` as it can.
    void look_at(Vec3 target, Vec3 world_up = vec3::up);
    void look_at(const Transform& target, Vec3 world_up = vec3::up) {
        look_at(target.position(), world_up);
    }
    // Space::self multiplies on the right (about the local axis), Space::world on the left.
    void rotate(Vec3 axis, float degrees, Space space = Space::self);
    void rotate(Vec3 euler_degrees, Space space = Space::self);
    void translate(Vec3 delta, Space space = Space::self);

    const glm::mat4& local_to_world() const;
    const glm::mat4& world_to_local() const;
    Vec3 transform_point(Vec3 local) const;
    Vec3 inverse_transform_point(Vec3 world) const;
    Vec3 transform_direction(Vec3 local) const { return rotation() * local; }
    Vec3 inverse_transform_direction(Vec3 world) const { return glm::inverse(rotation()) * world; }

    // A change counter for the world pose: a number that grows whenever this transform's world
    // position, rotation or scale may have changed (a write to its own local values or to an
    // ancestor's, or a new parent), and stays put otherwise, reads included. A service keeps the
    // value it saw and compares, instead of reading and comparing the pose itself: one load for a
    // root, one for each ancestor otherwise. Values are unique across every transform of the
    // process, so a new parent can never hand back a value already seen.
    std::uint64_t change_stamp() const {
        std::uint64_t s = stamp_;
        for (const Transform* t = parent_; t; t = t->parent_) {
            s = t->stamp_ > s ? t->stamp_ : s;
        }
        return s;
    }

private:
    friend class Engine;
    friend class GameObject;
    friend class TransformChanges;

    // Which kept world values no longer hold. A stale bit here is stale in every descendant too
    // (a value is refreshed from its parent's, so a fresh one has fresh parents), which lets
    // invalidate stop at the first transform that is already stale.
    static constexpr std::uint8_t stale_matrix = 1;
    static constexpr std::uint8_t stale_rotation = 2;
    static constexpr std::uint8_t stale_scale = 4;
    static constexpr std::uint8_t stale_inverse = 8;
    static constexpr std::uint8_t stale_all =
        stale_matrix | stale_rotation | stale_scale | stale_inverse;
    // Marks `what` stale here and below and moves the change stamp on. Whoever writes the local
    // values or parent_ calls it.
    void invalidate(std::uint8_t what) {
        stamp_ = ++last_stamp_;
        mark_stale(what);
        if (changes_ && listed_ != changes_->round_) {
            listed_ = changes_->round_;
            changes_->tags_.push_back(watch_tag_);
        }
    }
    void mark_stale(std::uint8_t what);

    // The last stamp handed out, to any transform (the engine's objects live on one thread).
    static inline std::uint64_t last_stamp_ = 0;
    // What a service that moves the object every frame reads and writes (the stamp, the parent,
    // the watcher, the stale bits, the local pose) first and together: in one or two cache lines.
    std::uint64_t stamp_ = ++last_stamp_;
    Transform* parent_ = nullptr;
    TransformChanges* changes_ = nullptr;  // whoever watches it, or null
    mutable std::uint8_t stale_ = stale_all;
    // The watcher's tag and the round of TransformChanges it was last listed in.
    std::uint32_t watch_tag_ = 0;
    std::uint32_t listed_ = 0;
    Vec3 local_position_{0, 0, 0};
    Quat local_rotation_{1, 0, 0, 0};
    Vec3 local_scale_{1, 1, 1};
    mutable Quat world_rotation_{1, 0, 0, 0};
    mutable Vec3 world_scale_{1, 1, 1};
    mutable glm::mat4 world_matrix_{1.0f};
    mutable glm::mat4 inverse_world_matrix_{1.0f};
    std::vector<Transform*> children_;
};

}  // namespace viza
