#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/type_registry.h"
#include "engine/math/math.h"
#include "engine/nav/nav_agents.h"

namespace viza {

class NavWorld;

// Walks its object over the navigation mesh (see NavWorld). The path is computed when the
// destination is set; the agent then moves along it in the update phase (after the behaviours'
// update) by the frame's scaled time, so it stands still at time scale 0, and stays on the mesh.
// While it is enabled it owns its object's position: moving the transform from outside (placing
// it, or moving a parent) puts the agent at the nearest point of the mesh there and plans again
// to its destination, in the navigation update of that frame (of the next one when the move
// comes after it); the transform's change stamp tells it, so an agent nobody moved costs no
// position read. The walk itself (where it stands on the mesh, its path, its speed) is kept by
// the navigation service under a handle; the component keeps its settings and that handle, and
// the service leaves in it what scripts ask about every frame (the distance left, the velocity).
//
// Steering: the agent accelerates towards `speed` at `acceleration`, slows down so as to stop
// at the end when `auto_braking` is on (otherwise it keeps full speed to the end), stops once the
// distance left is at most `stopping_distance`, and turns its object (about the vertical axis)
// toward its motion at `angular_speed`. Agents do not avoid each other.
//
// Bad input: a speed of 0, negative or not finite holds the agent still; an acceleration of 0 or
// less (or not finite) reaches the wanted speed at once; an angular speed of 0 or less never
// turns. On a scene without a mesh, or off the mesh, set_destination returns false (one error line
// per agent) and the agent has no path.
class NavMeshAgent : public Behaviour {
public:
    static void describe(TypeInfo<NavMeshAgent>& t);

    // The settings the navigation update reads every frame come first, beside what it leaves
    // here for scripts (remaining_distance): one or two cache lines of the component.
    float speed = 3.5f;            // m/s
    float acceleration = 8.0f;     // m/s^2
    float angular_speed = 120.0f;  // degrees per second
    float stopping_distance = 0.0f;
    bool auto_braking = true;

private:
    // Metres left along the path, as remaining_distance() says: the navigation service writes it
    // whenever the walk changes (a move, a new path, a warp, a dropped path), so a script that
    // asks every frame reads its own component only, not the service's arrays.
    float remaining_ = 0;
    // The last update's step and its time, written by the service likewise: velocity() divides
    // them when asked, so a frame that moves the agent pays no division for it.
    Vec3 step_{0, 0, 0};
    float step_time_ = 1;

public:
    float radius = 0.5f;  // metres; documents the agent, the mesh uses the scene's agent radius
    float height = 2.0f;

    // Plans a path from where the agent is to `goal`, or to the nearest reachable point of the mesh
    // when `goal` is off the mesh or cannot be reached. False (and no path) when there is no mesh
    // or the agent is not on it.
    bool set_destination(Vec3 goal);
    // The end of the current path (the reachable point chosen for the goal).
    Vec3 destination() const { return destination_; }
    // Metres left along the path: 0 with no path, and 0 once the agent stands at its end.
    float remaining_distance() const { return remaining_; }
    void reset_path();
    // m/s over the last update.
    Vec3 velocity() const { return step_ / step_time_; }
    bool has_path() const {
        const NavAgentState* s = state();
        return s && s->has_path();
    }
    // Teleports onto the mesh at the nearest point to `position` (within 1 m across, and the
    // scene's agent height up or down); the path is dropped. False, and no move, when no mesh
    // point is that near (a point inside a thick wall, off the level, no mesh).
    bool warp(Vec3 position);
    bool is_on_nav_mesh() const {
        const NavAgentState* s = state();
        return s && s->poly != 0;
    }

protected:
    void on_enable() override;
    void on_disable() override;

private:
    friend class NavWorld;
    // Where the navigation service keeps this agent's walk while it is registered, else null.
    const NavAgentState* state() const {
        const int slot = agents_ ? agents_->slot(handle_) : -1;
        return slot < 0 ? nullptr : &agents_->state(static_cast<std::size_t>(slot));
    }
    NavAgentHandle handle_;
    NavWorld* world_ = nullptr;
    const NavAgents* agents_ = nullptr;  // world_'s
    Vec3 destination_{0, 0, 0};
    bool warned_ = false;
};

}  // namespace viza
