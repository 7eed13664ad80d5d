// Trigger pairs: which trigger volumes overlap what after a step, and the enter / stay / exit
// reports that follow.
#include <algorithm>
#include <vector>

#include "engine/physics/physics_proxy.h"
#include "engine/physics/shape_overlap.h"

namespace viza {

using namespace physics_detail;

void PhysicsWorld::find_trigger_pairs() {
    auto& d = *bt_;
    d.overlapping.clear();
    for (const std::uint32_t handle : d.triggers) {
        const std::size_t ts = slot_of(handle);
        if (states_[ts].broken || !proxies_[ts]->object) {
            continue;
        }
        const GridBox box = d.grid.box(handle);
        const btVector3 lo(box.x0, box.y0, box.z0), hi(box.x1, box.y1, box.z1);
        for (const std::uint32_t cs : near(lo, hi)) {
            State& t = states_[ts];
            State& c = states_[cs];
            // Two triggers meet once, from the side with the smaller id.
            if (cs == ts || (c.trigger && c.id < t.id) || c.broken || c.go == t.go ||
                (t.owner && t.owner == c.owner)) {
                continue;
            }
            bool overlap;
            if (t.changed < step_ && c.changed < step_) {
                // Neither has moved or changed since the last step's test: the same answer.
                const auto it = d.pairs.find(pair_key(t.id, c.id));
                overlap = it != d.pairs.end() && it->second.step + 1 == step_;
            } else {
                ++trigger_tests_;
                pose(t, *proxies_[ts]);
                pose(c, *proxies_[cs]);
                overlap = shapes_overlap(*proxies_[ts]->object, *proxies_[cs]->object);
            }
            if (overlap) {
                d.overlapping.emplace_back(t.id < c.id ? ts : cs, t.id < c.id ? cs : ts);
            }
        }
    }
    // Reports go out in the order of the pairs' ids, whatever order the grid found them in.
    std::sort(d.overlapping.begin(), d.overlapping.end(), [this](const auto& x, const auto& y) {
        return pair_key(states_[x.first].id, states_[x.second].id) <
               pair_key(states_[y.first].id, states_[y.second].id);
    });
}

void PhysicsWorld::report_triggers(std::uint64_t step) {
    auto& pairs = bt_->pairs;
    auto& events = bt_->events;
    events.clear();
    for (const auto& [sa, sb] : bt_->overlapping) {
        const State& a = states_[sa];
        const State& b = states_[sb];
        auto [it, inserted] = pairs.try_emplace(
            pair_key(a.id, b.id), Bullet::Pair{a.id, b.id, step, a.collider, b.collider});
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
