#include "engine/nav/nav_mesh_agent.h"

#include "engine/core/engine.h"
#include "engine/nav/nav_world.h"

namespace viza {

void NavMeshAgent::describe(TypeInfo<NavMeshAgent>& t) {
    t.field("speed", &NavMeshAgent::speed)
        .field("acceleration", &NavMeshAgent::acceleration)
        .field("angular_speed", &NavMeshAgent::angular_speed)
        .field("stopping_distance", &NavMeshAgent::stopping_distance)
        .field("auto_braking", &NavMeshAgent::auto_braking)
        .field("radius", &NavMeshAgent::radius)
        .not_negative()
        .field("height", &NavMeshAgent::height)
        .not_negative();
}

void NavMeshAgent::on_enable() {
    NavWorld::of(engine()).add(*this);
}

void NavMeshAgent::on_disable() {
    // Null when the world was destroyed first, since its destructor detaches the agents.
    if (world_) {
        world_->remove(*this);
    }
}

bool NavMeshAgent::set_destination(Vec3 goal) {
    if (world_ && world_->plan(*this, goal)) {
        return true;
    }
    // Logged once per agent, so a behaviour retrying every frame does not flood the log.
    if (!warned_) {
        warned_ = true;
        engine().log().error("NavMeshAgent on \"" + object_path(game_object()) +
                             "\" has no path: " +
                             (!world_               ? "it is switched off"
                              : !world_->has_mesh() ? "the scene has no navigation mesh"
                                                    : "it is not on the navigation mesh"));
    }
    return false;
}

void NavMeshAgent::reset_path() {
    if (world_) {
        world_->reset_path(*this);
    }
}

bool NavMeshAgent::warp(Vec3 position) {
    return world_ && world_->warp(*this, position);
}

}  // namespace viza
