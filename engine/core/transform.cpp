#include "engine/core/transform.h"

#include "engine/core/object_path.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/engine.h"
#include "engine/core/field_traits.h"

namespace viza {

void TransformChanges::watch(Transform& t, std::uint32_t tag) {
    t.changes_ = this;
    t.watch_tag_ = tag;
    t.listed_ = 0;
}

void TransformChanges::unwatch(Transform& t) {
    if (t.changes_ == this) {
        t.changes_ = nullptr;
        t.watch_tag_ = 0;
    }
}

bool TransformChanges::watched(const Transform& t) {
    return t.changes_ != nullptr;
}

void Transform::set_parent(Transform* parent, bool keep_world) {
    if (parent == parent_) {
        return;
    }
    if (parent && (parent == this || parent->is_child_of(*this))) {
        engine().log().error("set_parent: \"" + object_path(game_object()) +
                             "\" cannot become a child of itself or of its own descendant");
        return;
    }
    const Vec3 world_pos = position();
    const Quat world_rot = rotation();
    const Vec3 world_scale = lossy_scale();
    Transform* old = parent_;
    if (old) {
        std::erase(old->children_, this);
    }
    parent_ = parent;
    if (parent) {
        parent->children_.push_back(this);
    }
    ++GameObject::tree_serial_;
    invalidate(stale_all);
    if (keep_world) {
        set_position(world_pos);
        set_rotation(world_rot);
        const Vec3 ps = parent ? parent->lossy_scale() : Vec3{1, 1, 1};
        auto safe = [](float a, float b) { return std::abs(b) > 1e-12f ? a / b : a; };
        local_scale_ = {safe(world_scale.x, ps.x), safe(world_scale.y, ps.y),
                        safe(world_scale.z, ps.z)};
        invalidate(stale_all);
    }
    engine().hierarchy_changed(game_object(), old);
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) {
        t = t->parent_;
    }
    return *t;
}

bool Transform::is_child_of(const Transform& ancestor) const {
    for (const Transform* t = parent_; t; t = t->parent_) {
        if (t == &ancestor) {
            return true;
        }
    }
    return false;
}

Transform* Transform::child(int index) const {
    if (index < 0 || index >= child_count()) {
        return nullptr;
    }
    return children_[static_cast<std::size_t>(index)];
}

int Transform::sibling_index() const {
    if (!parent_) {
        const Scene* scene = game_object().scene();
        if (!scene) {
            return 0;
        }
        auto it = std::find(scene->roots.begin(), scene->roots.end(), &game_object());
        return it == scene->roots.end() ? 0 : static_cast<int>(it - scene->roots.begin());
    }
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return static_cast<int>(it - parent_->children_.begin());
}

void Transform::set_sibling_index(int index) {
    auto move_in = [index](auto& list, auto* item) {
        auto it = std::find(list.begin(), list.end(), item);
        if (it == list.end()) {
            return;
        }
        list.erase(it);
        const int clamped = std::clamp(index, 0, static_cast<int>(list.size()));
        list.insert(list.begin() + clamped, item);
        ++GameObject::tree_serial_;
    };
    if (parent_) {
        move_in(parent_->children_, this);
    } else if (Scene* scene = game_object().scene()) {
        move_in(scene->roots, &game_object());
    }
}

Transform* Transform::find(std::string_view path) const {
    GameObject* found = match_child_path(*this, path);
    return found ? &found->transform() : nullptr;
}

void Transform::mark_stale(std::uint8_t what) {
    if ((stale_ & what) == what) {
        return;
    }
    stale_ |= what;
    for (Transform* c : children_) {
        c->mark_stale(what);
    }
}

const glm::mat4& Transform::local_to_world() const {
    if (stale_ & stale_matrix) {
        glm::mat4 m = glm::translate(glm::mat4(1.0f), local_position_) *
                      glm::mat4_cast(local_rotation_) * glm::scale(glm::mat4(1.0f), local_scale_);
        world_matrix_ = parent_ ? parent_->local_to_world() * m : m;
        stale_ &= static_cast<std::uint8_t>(~stale_matrix);
    }
    return world_matrix_;
}

const glm::mat4& Transform::world_to_local() const {
    if (stale_ & stale_inverse) {
        inverse_world_matrix_ = glm::inverse(local_to_world());
        stale_ &= static_cast<std::uint8_t>(~stale_inverse);
    }
    return inverse_world_matrix_;
}

// Needs only the parent's matrix: local (1, 0, 0) under an unrotated parent at (10, 0, 0) with
// scale 2 gives (12, 0, 0).
Vec3 Transform::position() const {
    return parent_ ? parent_->transform_point(local_position_) : local_position_;
}

void Transform::set_position(Vec3 world) {
    local_position_ = parent_ ? parent_->inverse_transform_point(world) : world;
    invalidate(stale_matrix | stale_inverse);
}

Quat Transform::rotation() const {
    if (!parent_) {
        // Fresh from now on, though nothing is kept: descendants refreshed from it rely on that.
        stale_ &= static_cast<std::uint8_t>(~stale_rotation);
        return local_rotation_;
    }
    if (stale_ & stale_rotation) {
        world_rotation_ = parent_->rotation() * local_rotation_;
        stale_ &= static_cast<std::uint8_t>(~stale_rotation);
    }
    return world_rotation_;
}

void Transform::set_rotation(Quat world) {
    world = glm::normalize(world);
    local_rotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * world) : world;
    invalidate(stale_matrix | stale_inverse | stale_rotation);
}

Vec3 Transform::lossy_scale() const {
    if (!parent_) {
        // If this bit stayed set, a later set_local_scale on the root could find everything stale
        // already and stop, leaving old world_scale_ values in its children.
        stale_ &= static_cast<std::uint8_t>(~stale_scale);
        return local_scale_;
    }
    if (stale_ & stale_scale) {
        world_scale_ = parent_->lossy_scale() * local_scale_;
        stale_ &= static_cast<std::uint8_t>(~stale_scale);
    }
    return world_scale_;
}

Vec3 Transform::transform_point(Vec3 local) const {
    return Vec3(local_to_world() * Vec4(local, 1.0f));
}

Vec3 Transform::inverse_transform_point(Vec3 world) const {
    return Vec3(world_to_local() * Vec4(world, 1.0f));
}

void Transform::look_at(Vec3 target, Vec3 world_up) {
    const Vec3 dir = target - position();
    if (math::magnitude(dir) < math::epsilon) {
        return;
    }
    set_rotation(math::look_rotation(dir, world_up));
}

void Transform::rotate(Vec3 axis, float degrees, Space space) {
    const Quat q = math::angle_axis(degrees, axis);
    if (space == Space::self) {
        local_rotation_ = glm::normalize(local_rotation_ * q);
        invalidate(stale_matrix | stale_inverse | stale_rotation);
    } else {
        set_rotation(q * rotation());
    }
}

void Transform::rotate(Vec3 euler_degrees, Space space) {
    const Quat q = math::euler(euler_degrees);
    if (space == Space::self) {
        local_rotation_ = glm::normalize(local_rotation_ * q);
        invalidate(stale_matrix | stale_inverse | stale_rotation);
    } else {
        set_rotation(q * rotation());
    }
}

void Transform::translate(Vec3 delta, Space space) {
    if (space == Space::self) {
        // Turned by the rotation but not scaled: with yaw 90 and scale 2, (0, 0, 3) moves 3 units
        // along world X.
        set_position(position() + transform_direction(delta));
    } else {
        set_position(position() + delta);
    }
}

}  // namespace viza
