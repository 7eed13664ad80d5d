// Trigger pairs: which trigger volumes overlap what after a step, and the enter / stay / exit
// reports that follow.
#include <algorithm>
#include <vector>

#include "engine/physics/physics_proxy.h"
#include "engine/physics/shape_overlap.h"

namespace viza {

using namespace physics_detail;

// Whether the pair of slots `a` (a trigger) and `b` may meet at all.
bool PhysicsWorld::may_meet(std::size_t a, std::size_t b) const {
    const State& t = states_[a];
    const State& c = states_[b];
    return a != b && !c.broken && c.go != t.go && (!t.owner || t.owner != c.owner);
}

// Tests the pair by its shapes, the trigger first (of two triggers, the one with the smaller
// id), and files it when it overlaps.
void PhysicsWorld::test_pair(std::size_t a, std::size_t b) {
    State& t = states_[a];
    State& c = states_[b];
    const bool t_first = !c.trigger || t.id < c.id;
    const std::size_t first = t_first ? a : b, second = t_first ? b : a;
    ++trigger_tests_;
    pose(states_[first], *proxies_[first]);
    pose(states_[second], *proxies_[second]);
    if (shapes_overlap(*proxies_[first]->object, *proxies_[second]->object)) {
        const bool t_less = t.id < c.id;
        bt_->overlapping.push_back({pair_key(t.id, c.id),
                                    static_cast<std::uint32_t>(t_less ? a : b),
                                    static_cast<std::uint32_t>(t_less ? b : a)});
    }
}

// Every trigger pair is decided by whichever of three ways costs least, with the same answer:
// - two colliders that both stand as they did at the last step's test overlap exactly when they
//   did then, so last step's pairs of two such colliders are taken over untested;
// - a trigger that moved or changed looks for everything near it in the grid;
// - a trigger that did not pairs only with colliders that did (the rest were taken over): it
//   looks for them near itself, or, when fewer colliders than such triggers changed, each of
//   those colliders looks for it instead (a school's few walking bodies past its many fixed
//   volumes; a crowd walking past a few volumes goes the other way).
void PhysicsWorld::find_trigger_pairs() {
    auto& d = *bt_;
    d.overlapping.clear();
    const auto still = [this](const State& st) { return st.changed < step_; };
    for (const auto& [key, pair] : d.pairs) {
        const std::size_t a = slot_of(pair.ca->handle_), b = slot_of(pair.cb->handle_);
        if (pair.step + 1 == step_ && still(states_[a]) && still(states_[b])) {
            d.overlapping.push_back(
                {key, static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)});
        }
    }
    std::size_t still_triggers = 0;
    for (const std::uint32_t handle : d.triggers) {
        still_triggers += still(states_[slot_of(handle)]) ? 1 : 0;
    }
    // (The sync stops gathering moved solids at as many as there are triggers.)
    const bool from_movers = d.moved_solids.size() < still_triggers;
    for (const std::uint32_t handle : d.triggers) {
        const std::size_t ts = slot_of(handle);
        const bool moved = !still(states_[ts]);
        if (!moved && from_movers) {
            continue;
        }
        const GridBox box = d.grid.box(handle);
        const btVector3 lo(box.x0, box.y0, box.z0), hi(box.x1, box.y1, box.z1);
        for (const std::uint32_t cs : near(lo, hi)) {
            const State& c = states_[cs];
            if (!may_meet(ts, cs)) {
                continue;
            }
            if (c.trigger) {
                // Two triggers meet once: from the one that moved, or the smaller id of two.
                const bool c_moved = !still(c);
                if (!moved && !c_moved) {
                    continue;
                }
                if (moved == c_moved && c.id < states_[ts].id) {
                    continue;
                }
                if (!moved && c_moved) {
                    continue;  // the moved trigger's own search finds it
                }
            } else if (!moved && still(c)) {
                continue;  // taken over from the last step
            }
            test_pair(ts, cs);
        }
    }
    if (from_movers) {
        for (const std::uint32_t handle : d.moved_solids) {
            const std::size_t cs = slot_of(handle);
            const GridBox box = d.grid.box(handle);
            const btVector3 lo(box.x0, box.y0, box.z0), hi(box.x1, box.y1, box.z1);
            for (const std::uint32_t ts : near(lo, hi)) {
                const State& t = states_[ts];
                if (t.trigger && still(t) && may_meet(ts, cs)) {
                    test_pair(ts, cs);
                }
            }
        }
    }
    // Reports go out in the order of the pairs' ids, whatever order the grid found them in.
    // (Each pair is found once, so keys do not repeat.)
    std::sort(d.overlapping.begin(), d.overlapping.end(),
              [](const Bullet::Overlap& x, const Bullet::Overlap& y) { return x.key < y.key; });
}

void PhysicsWorld::report_triggers(std::uint64_t step) {
    auto& pairs = bt_->pairs;
    auto& events = bt_->events;
    events.clear();
    for (const Bullet::Overlap& o : bt_->overlapping) {
        const State& a = states_[o.a];
        const State& b = states_[o.b];
        auto [it, inserted] =
            pairs.try_emplace(o.key, Bullet::Pair{a.id, b.id, step, a.collider, b.collider});
        if (inserted) {
            events.push_back({a.collider, b.collider, a.id, b.id, Engine::TriggerPhase::enter});
        } else if (it->second.step != step) {
            it->second.step = step;
            events.push_back({a.collider, b.collider, a.id, b.id, Engine::TriggerPhase::stay});
        }
    }
    const std::size_t first_exit = events.size();
    for (auto it = pairs.begin(); it != pairs.end();) {
        if (it->second.step != step) {
            events.push_back({it->second.ca, it->second.cb, it->second.a, it->second.b,
                              Engine::TriggerPhase::exit});
            it = pairs.erase(it);
        } else {
            ++it;
        }
    }
    std::sort(events.begin() + static_cast<std::ptrdiff_t>(first_exit), events.end(),
              [](const Bullet::Event& x, const Bullet::Event& y) {
                  return pair_key(x.ida, x.idb) < pair_key(y.ida, y.idb);
              });
    // Callbacks may switch colliders off or on; a side switched off hears nothing more.
    auto alive = [this](const Collider* c, std::uint32_t id) {
        const auto& gone = bt_->gone;
        return std::find(gone.begin(), gone.end(), id) == gone.end() &&
               !c->game_object().is_destroying();
    };
    auto& batch = bt_->batch;
    batch.swap(events);
    events.clear();
    bt_->reporting = true;
    bt_->gone.clear();
    for (const auto& e : batch) {
        for (int side = 0; side < 2; ++side) {
            if (!alive(e.a, e.ida) || !alive(e.b, e.idb)) {
                break;
            }
            if (e.phase != Engine::TriggerPhase::exit && !pairs.contains(pair_key(e.ida, e.idb))) {
                break;
            }
            Collider& self = side == 0 ? *e.a : *e.b;
            Collider& other = side == 0 ? *e.b : *e.a;
            engine_.notify_trigger(self.game_object(), e.phase, other);
        }
    }
    bt_->reporting = false;
    bt_->gone.clear();
    batch.clear();
}

void PhysicsWorld::drop_pairs(std::uint32_t id) {
    std::erase_if(bt_->pairs,
                  [id](const auto& kv) { return kv.second.a == id || kv.second.b == id; });
}

int PhysicsWorld::trigger_pair_count() const {
    return static_cast<int>(bt_->pairs.size());
}

}  // namespace viza
