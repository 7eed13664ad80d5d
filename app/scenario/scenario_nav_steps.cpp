#include "app/scenario/scenario_nav_steps.h"

#include <cmath>
#include <sstream>

#include "app/scenario/scenario_runner.h"
#include "app/scenario/scenario_values.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_world.h"

namespace viza {

namespace {

using Args = ScenarioRunner::Args;

bool read_point(const Args& a, std::size_t first, Vec3& p) {
    double v[3];
    for (int i = 0; i < 3; ++i) {
        if (!scenario_number(a[first + i].text, v[i])) {
            return false;
        }
    }
    p = Vec3(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]));
    return true;
}

// The object at PATH of the running game, or null with what went wrong in error.
GameObject* object_in_game(ScenarioRunner& runner, const std::string& path, std::string& error) {
    error = runner.need_engine();
    return error.empty() ? runner.object_at(path, error) : nullptr;
}

}  // namespace

void add_nav_steps(ScenarioRunner& runner) {
    runner.add_step("warp", [&runner](const Args& a) -> std::string {
        Vec3 p;
        if (a.size() != 4 || !read_point(a, 1, p))
            return "usage: warp PATH X Y Z";
        std::string error;
        GameObject* go = object_in_game(runner, a[0].text, error);
        if (!go)
            return error;
        auto* agent = go->get_component<NavMeshAgent>();
        if (!agent)
            return "\"" + a[0].text + "\" has no NavMeshAgent";
        if (!agent->warp(p))
            return "the warp failed: no navigation mesh point near there";
        return "";
    });
    runner.add_step("place", [&runner](const Args& a) -> std::string {
        Vec3 p;
        double yaw = 0;
        if ((a.size() != 4 && a.size() != 5) || !read_point(a, 1, p) ||
            (a.size() == 5 && !scenario_number(a[4].text, yaw)))
            return "usage: place PATH X Y Z [YAW]";
        std::string error;
        GameObject* go = object_in_game(runner, a[0].text, error);
        if (!go)
            return error;
        // A rigid body follows: moving the transform from outside teleports it.
        go->transform().set_position(p);
        if (a.size() == 5)
            go->transform().set_euler_angles(Vec3(0, static_cast<float>(yaw), 0));
        return "";
    });
    auto nearest = [&runner](const Args& a, Vec3& p, std::optional<Vec3>& at) -> std::string {
        if (std::string error = runner.need_engine(); !error.empty())
            return error;
        if (a.size() < 3 || !read_point(a, 0, p))
            return "expected X Y Z";
        at = NavWorld::of(*runner.engine()).nearest_point(p, {1.0f, 2.0f, 1.0f});
        return "";
    };
    runner.add_check("navmesh", [nearest](const Args& a) -> std::string {
        if (a.size() != 3 && a.size() != 4)
            return "usage: expect navmesh X Y Z [TOL]";
        Vec3 p;
        std::optional<Vec3> at;
        if (std::string error = nearest(a, p, at); !error.empty())
            return error;
        double tol = 0.05;
        if (a.size() == 4 && !scenario_number(a[3].text, tol))
            return "expected a tolerance, got " + a[3].text;
        if (!at)
            return "no navigation mesh point within 1 m";
        const double across = std::hypot(at->x - p.x, at->z - p.z);
        if (across > tol) {
            std::ostringstream s;
            s << "the nearest mesh point is " << across << " m across, at " << at->x << ", "
              << at->y << ", " << at->z;
            return s.str();
        }
        return "";
    });
    runner.add_check("navmesh_none", [nearest](const Args& a) -> std::string {
        if (a.size() != 3)
            return "usage: expect navmesh_none X Y Z";
        Vec3 p;
        std::optional<Vec3> at;
        if (std::string error = nearest(a, p, at); !error.empty())
            return error;
        if (at) {
            std::ostringstream s;
            s << "a mesh point at " << at->x << ", " << at->y << ", " << at->z;
            return s.str();
        }
        return "";
    });
}

}  // namespace viza
