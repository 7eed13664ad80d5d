#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/math.h"

namespace viza {

class NavMeshAgent;
class Transform;

// Names one agent of the navigation service for as long as it is registered: an index into the
// service's handle table and that entry's generation, so a handle kept after its agent left reads
// as no agent, even once the entry names another.
struct NavAgentHandle {
    static constexpr std::uint32_t none = 0xffffffffu;
    std::uint32_t index = none;
    std::uint32_t generation = 0;
    bool valid() const { return index != none; }
};

// What moving an agent reads and writes every frame, in one cache line: the service walks these
// one after another in memory order, and a frame of a walking agent touches nothing else of its
// own beyond its component (its settings, and what it leaves there for scripts: the velocity and
// the distance left) and its transform.
struct alignas(64) NavAgentState {
    Vec3 pos{0, 0, 0};  // where the agent stands on the mesh
    float speed_now = 0;
    Vec3 corner{0, 0, 0};  // the path corner being walked to
    float rest = 0;        // the length of the path from that corner to its end
    // With a path and short of its end: the distance from `pos` to `corner`, worked out when
    // either last changed, so the next step starts from it.
    float leg = 0;
    // Whether the component's velocity is not zero: an agent that stands still is told so once.
    std::uint32_t moving = 0;
    std::uint32_t poly = 0;  // the mesh polygon under it (a Detour polygon ref); 0 off the mesh
    // A clear stretch: toward the current corner, from inside the current polygon, the agent
    // can walk `clear` metres more and still be well inside it (see NavWorld::step_to).
    // Negative: none measured since the polygon or the corner last changed.
    float clear = -1;
    std::uint32_t next : 15 = 0;     // the corner being walked to
    std::uint32_t corners : 15 = 0;  // corners of the path; 0 with no path
    // Whether the clear stretch's polygon is level: then every step within the stretch keeps
    // the height the agent stands at, to the last bit.
    std::uint32_t clear_level : 1 = 0;
    // Whether the agent faced its way at the end of its last move, which went straight toward
    // its corner, and nobody has written its transform since: a next step straight on toward
    // the same corner needs no turn.
    std::uint32_t facing : 1 = 0;
    // Its transform's change stamp after the agent last put it at `pos`: while it holds, nobody
    // has moved the object from outside.
    std::uint64_t stamp = 0;

    bool has_path() const { return corners != 0; }
    bool at_end() const { return next >= corners; }
};
static_assert(sizeof(NavAgentState) == 64);

// The rest of an agent's walk, read when it sets out and at each corner.
struct NavAgentPath {
    std::vector<Vec3> corners;  // path corners after the start, the last being the end
    std::vector<float> rest;    // length of the path from corner i to the end
};

// The navigation service's agents, densely: their states in one array and, beside it, their
// paths, their components and their transforms, all in the same slot order. Handles stay put
// while slots move: removing an agent moves the last one into its slot, and the handle table
// says where each now is.
class NavAgents {
public:
    NavAgentHandle add(NavMeshAgent& owner, Transform& transform);
    // Takes the agent out; its handle names no agent from then on. Returns whether it was in.
    bool remove(NavAgentHandle handle);
    // The slot of a registered agent, or -1.
    int slot(NavAgentHandle handle) const {
        if (handle.index >= table_.size()) {
            return -1;
        }
        const Entry& e = table_[handle.index];
        return e.generation == handle.generation && e.slot >= 0 ? e.slot : -1;
    }
    std::size_t size() const { return states_.size(); }

    // Asks the cache for what moving the agent in `slot` reads and writes of its transform,
    // which keeps its stamp and local pose within its first 96 bytes: two lines or three, as the
    // object lies.
    void prefetch_transform(std::size_t slot) const {
        const auto* t = reinterpret_cast<const char*>(transforms_[slot]);
        __builtin_prefetch(t);
        __builtin_prefetch(t + 64);
        __builtin_prefetch(t + 95);
    }

    NavAgentState& state(std::size_t slot) { return states_[slot]; }
    // The arrays by slot, for a loop over every agent that adds and removes none.
    NavAgentState* states() { return states_.data(); }
    NavMeshAgent* const* owners() const { return owners_.data(); }
    Transform* const* transforms() const { return transforms_.data(); }
    const NavAgentState& state(std::size_t slot) const { return states_[slot]; }
    NavAgentPath& path(std::size_t slot) { return paths_[slot]; }
    NavMeshAgent& owner(std::size_t slot) const { return *owners_[slot]; }
    Transform& transform(std::size_t slot) const { return *transforms_[slot]; }

private:
    struct Entry {
        int slot = -1;
        std::uint32_t generation = 0;
    };
    std::vector<NavAgentState> states_;
    std::vector<NavAgentPath> paths_;
    std::vector<NavMeshAgent*> owners_;
    std::vector<Transform*> transforms_;
    std::vector<std::uint32_t> handle_of_;  // slot -> handle index
    std::vector<Entry> table_;              // handle index -> slot
    std::vector<std::uint32_t> free_;       // handle indices no agent holds
};

}  // namespace viza
