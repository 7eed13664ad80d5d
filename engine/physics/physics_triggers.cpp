// Trigger pairs: which trigger volumes overlap what after a step, and the enter / stay / exit
// reports that follow.
#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include "engine/physics/physics_proxy.h"
#include "engine/physics/shape_overlap.h"

namespace viza {

using namespace physics_detail;

namespace {

using Overlap = PhysicsWorld::Bullet::Overlap;

// The collider's shape for the overlap tests where it stands: from its state, at the pose its
// Bullet object is given when it is needed (physics_detail::pose), without writing that; a
// dynamic body's from its Bullet object, where the last step left it. Meshes are level geometry,
// never tested, so `other` (GJK's) is only ever a shape the closed forms lack.
[[gnu::noinline]] void shape_from_state(const PhysicsWorld::State& st, const PhysicsWorld::Proxy& p,
                                        OverlapShape& out) {
    const bool body = st.dynamic();
    const btTransform* at = body ? &p.object->getWorldTransform() : nullptr;
    const btVector3 origin = body ? at->getOrigin() : bt(st.pos + st.rot * st.offset);
    if (st.shape_type == SPHERE_SHAPE_PROXYTYPE) {
        sphere_shape(origin, st.bound, out);
        return;
    }
    if (st.shape_type == CAPSULE_SHAPE_PROXYTYPE) {
        const btVector3 along =
            body ? at->getBasis().getColumn(st.axis) : rotation_column(bt(st.rot), st.axis);
        capsule_shape(along, origin, st.extent.y, st.extent.x, out);
    } else if (st.shape_type == BOX_SHAPE_PROXYTYPE) {
        btMatrix3x3 basis;
        if (body) {
            basis = at->getBasis();
        } else {
            basis.setRotation(bt(st.rot));
        }
        const auto& box = static_cast<const btBoxShape&>(*p.shape);
        box_shape(btTransform(basis, origin), box.getHalfExtentsWithoutMargin(), box.getMargin(),
                  out);
    } else {
        out.kind = OverlapShape::Kind::other;
        out.object = p.object.get();
    }
}

// Puts the overlaps from `from` on in the order of their keys: by digits of eleven bits from
// the lowest (a counting pass each), taking only the bits in which some keys differ (the low
// bits of each of the two ids), so a crowd's few thousand pairs cost two or three passes, not a
// comparison sort's dozen rounds of hard-to-guess branches.
void sort_by_key(std::vector<Overlap>& v, std::size_t from, std::vector<Overlap>& scratch) {
    const std::size_t n = v.size() - from;
    const auto by_key = [](const Overlap& x, const Overlap& y) { return x.key < y.key; };
    if (n < 64) {
        std::sort(v.begin() + static_cast<std::ptrdiff_t>(from), v.end(), by_key);
        return;
    }
    std::uint64_t differ = 0;  // the bits in which some key differs from the first
    for (std::size_t i = from; i < v.size(); ++i) {
        differ |= v[i].key ^ v[from].key;
    }
    scratch.resize(n);
    Overlap* src = v.data() + from;
    Overlap* dst = scratch.data();
    constexpr unsigned digit = 11;
    const auto pass = [&](unsigned shift, unsigned bits) {
        const std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
        std::array<std::uint32_t, std::size_t{1} << digit> count{};
        for (std::size_t i = 0; i < n; ++i) {
            ++count[(src[i].key >> shift) & mask];
        }
        std::uint32_t at = 0;
        for (std::size_t k = 0; k <= mask; ++k) {
            const std::uint32_t here = count[k];
            count[k] = at;
            at += here;
        }
        for (std::size_t i = 0; i < n; ++i) {
            dst[count[(src[i].key >> shift) & mask]++] = src[i];
        }
        std::swap(src, dst);
    };
    // The larger id, then the smaller: up to the highest bit that differs in each.
    for (const unsigned half : {0u, 32u}) {
        const auto varying =
            static_cast<unsigned>(std::bit_width(static_cast<std::uint32_t>(differ >> half)));
        for (unsigned shift = 0; shift < varying; shift += digit) {
            pass(half + shift, std::min(digit, varying - shift));
        }
    }
    if (src != v.data() + from) {
        std::copy(src, src + n, v.data() + from);
    }
}

// Reports go out in the order of the pairs' ids, whatever order the grid found them in: the
// overlaps from `taken_over` on (those tested) are put in order and merged with those before
// (taken over from the last step, in order already). Each pair is found once, so keys do not
// repeat.
void sort_overlaps(PhysicsWorld::Bullet& d, std::size_t taken_over) {
    sort_by_key(d.overlapping, taken_over, d.sorting);
    if (taken_over > 0 && taken_over < d.overlapping.size()) {
        d.sorting.resize(d.overlapping.size());
        const auto mid = d.overlapping.begin() + static_cast<std::ptrdiff_t>(taken_over);
        std::merge(d.overlapping.begin(), mid, mid, d.overlapping.end(), d.sorting.begin(),
                   [](const Overlap& x, const Overlap& y) { return x.key < y.key; });
        d.overlapping.swap(d.sorting);
    }
}

}  // namespace

// Tests the pair by its shapes, the trigger first (of two triggers, the one with the smaller
// id), and files it when it overlaps. A collider's shape is worked out at its first test since it
// last changed (`changed`), from its state, and kept for its other tests: a walker's once a step,
// a still volume's once.
// (Inline in the searches and the sweep, which make a crowd's thousands of tests a step.)
[[gnu::always_inline]] inline void PhysicsWorld::test_pair(std::size_t a, std::size_t b) {
    const State& t = states_[a];
    const State& c = states_[b];
    ++trigger_tests_;
    auto& d = *bt_;
    const auto shape = [&](std::size_t s, const State& st) -> OverlapShape& {
        OverlapShape& at = d.shapes[s];
        if (at.id != st.id || at.step < st.changed) {
            shape_from_state(st, *proxies_[s], at);
            at.id = st.id;
            at.step = step_;
        }
        return at;
    };
    OverlapShape& ts = shape(a, t);
    OverlapShape& cs = shape(b, c);
    const bool t_first = !c.trigger || t.id < c.id;
    const OverlapShape& first = t_first ? ts : cs;
    const OverlapShape& second = t_first ? cs : ts;
    using Kind = OverlapShape::Kind;
    if (first.kind == Kind::other || second.kind == Kind::other) [[unlikely]] {
        // GJK reads the Bullet objects themselves, both where they stand now.
        pose(states_[a], *proxies_[a]);
        pose(states_[b], *proxies_[b]);
        ts.object = proxies_[a]->object.get();
        cs.object = proxies_[b]->object.get();
    }
    if (shapes_overlap(first, second)) {
        const bool t_less = t.id < c.id;
        d.overlapping.push_back({pair_key(t.id, c.id), static_cast<std::uint32_t>(t_less ? a : b),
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
    if (d.shapes.size() < states_.size()) {
        d.shapes.resize(states_.size());
    }
    const auto still = [this](const State& st) { return st.changed < step_; };
    // (In the order of their keys, as the pairs are kept.) Both sides' states are fetched a few
    // pairs ahead: a crowd's pairs name states all over the array.
    constexpr std::size_t ahead = 8;
    const Bullet::Pair* pairs = d.pairs.data();
    const std::size_t pair_count = d.pairs.size();
    for (std::size_t i = 0; i < pair_count; ++i) {
        if (i + ahead < pair_count) {
            __builtin_prefetch(&states_[slot_of(pairs[i + ahead].ha)].changed);
            __builtin_prefetch(&states_[slot_of(pairs[i + ahead].hb)].changed);
        }
        const Bullet::Pair& pair = pairs[i];
        const std::size_t a = slot_of(pair.ha), b = slot_of(pair.hb);
        if (pair.step + 1 == step_ && still(states_[a]) && still(states_[b])) {
            d.overlapping.push_back(
                {pair.key, static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)});
        }
    }
    const std::size_t taken_over = d.overlapping.size();
    // What a search reads of a slot; of a collider a trigger's search meets, only what sits in
    // the first line of its state (the owner is read when the trigger has one, see `may`).
    const auto meet_of = [&](std::size_t s) {
        const State& st = states_[s];
        return Bullet::Meet{st.transform, st.owner, st.id, st.trigger, !still(st), st.broken};
    };
    const auto met = [&](std::size_t s) {
        const State& st = states_[s];
        return Bullet::Meet{st.transform, nullptr, st.id, st.trigger, !still(st), st.broken};
    };
    std::size_t still_triggers = 0;
    for (const std::uint32_t handle : d.triggers) {
        still_triggers += still(states_[slot_of(handle)]) ? 1 : 0;
    }
    // Whether trigger `t` and collider `c` in slot `cs` (not the same slot) may meet at all.
    const auto may = [this](const Bullet::Meet& t, const Bullet::Meet& c, std::size_t cs) {
        return !c.broken && c.object != t.object && (!t.owner || t.owner != states_[cs].owner);
    };
    // (The sync stops gathering moved solids at as many as there are triggers.)
    const bool from_movers = !d.many_moved && d.moved_solids.size() < still_triggers;
    // When the searches below would be many for what is filed (a crowd whose members are each a
    // trigger on the move, or a level's many fixed volumes each looking for what moved), one
    // sweep over all the pairs that meet (PairSweep) costs less; it tests the same pairs, each
    // from the side a search would have tested it from.
    const std::size_t moved_triggers = d.triggers.size() - still_triggers;
    const std::size_t searches =
        moved_triggers + (from_movers ? d.moved_solids.size() : still_triggers);
    if (4 * searches > d.grid.size()) {
        // What the sweep reads of each slot, side by side (it meets most of them).
        auto& meet = d.meet;
        meet.resize(states_.size());
        for (std::size_t s = 0; s < states_.size(); ++s) {
            meet[s] = meet_of(s);
        }
        d.sweep.pairs(d.grid, [&](std::uint32_t hp, std::uint32_t hq) {
            std::size_t ps = slot_of(hp), qs = slot_of(hq);
            const Bullet::Meet* p = &meet[ps];
            const Bullet::Meet* q = &meet[qs];
            if (!p->moved && !q->moved) {
                return;  // taken over from the last step
            }
            // The trigger whose search would test it: of two, the one that moved, or the
            // smaller id of two that moved.
            if (p->trigger && q->trigger ? !p->moved || (q->moved && q->id < p->id) : !p->trigger) {
                std::swap(ps, qs);
                std::swap(p, q);
            }
            if (p->trigger && may(*p, *q, qs)) {
                test_pair(ps, qs);
            }
        });
        sort_overlaps(d, taken_over);
        return;
    }
    for (const std::uint32_t handle : d.triggers) {
        const std::size_t ts = slot_of(handle);
        const Bullet::Meet t = meet_of(ts);
        if (!t.moved && from_movers) {
            continue;
        }
        // The search's finds first, then their states, fetched a few ahead.
        auto& hits = d.hits;
        hits.clear();
        d.grid.query(d.grid.box(handle),
                     [&](std::uint32_t near) { hits.push_back(slot_of(near)); });
        for (std::size_t i = 0; i < hits.size(); ++i) {
            if (i + ahead < hits.size()) {
                __builtin_prefetch(&states_[hits[i + ahead]]);
            }
            const std::size_t cs = hits[i];
            const Bullet::Meet c = met(cs);
            if (c.trigger) {
                // Two triggers meet once: from the one that moved, or the smaller id of two (a
                // moved trigger's own search finds a still one).
                if (!t.moved || (c.moved && c.id <= t.id)) {
                    continue;
                }
            } else if (!t.moved && !c.moved) {
                continue;  // taken over from the last step
            }
            if (cs != ts && may(t, c, cs)) {
                test_pair(ts, cs);
            }
        }
    }
    if (from_movers) {
        for (const std::uint32_t handle : d.moved_solids) {
            const std::size_t cs = slot_of(handle);
            d.grid.query(d.grid.box(handle), [&](std::uint32_t near) {
                const std::size_t ts = slot_of(near);
                const Bullet::Meet t = meet_of(ts);
                if (t.trigger && !t.moved && ts != cs && may(t, met(cs), cs)) {
                    test_pair(ts, cs);
                }
            });
        }
    }
    sort_overlaps(d, taken_over);
}

void PhysicsWorld::report_triggers(std::uint64_t step) {
    // This step's overlaps and the pairs kept from before are both in the order of their keys:
    // one walk through the two makes the enters and stays (in the overlaps' order), then the
    // exits (in the pairs' order), and the pairs kept for the next step. Both lists are written
    // in place, grown only when a step needs more than any before it.
    auto& d = *bt_;
    const std::vector<Overlap>& overlapping = d.overlapping;
    const std::vector<Bullet::Pair>& pairs = d.pairs;
    auto& next = d.next_pairs;
    auto& events = d.events;
    const std::size_t n = overlapping.size();
    if (next.size() < n) {
        next.resize(n);
    }
    if (events.size() < n + pairs.size()) {
        events.resize(n + pairs.size());
    }
    Bullet::Pair* kept = next.data();
    Bullet::Event* event = events.data();
    Bullet::Event* exit = event + n;  // after every enter and stay
    const auto leaves = [&exit](const Bullet::Pair& p) {
        *exit++ = {p.ca, p.cb, p.a, p.b, Engine::TriggerPhase::exit};
    };
    std::size_t old = 0;
    for (const Overlap& o : overlapping) {
        for (; old < pairs.size() && pairs[old].key < o.key; ++old) {
            leaves(pairs[old]);
        }
        if (old < pairs.size() && pairs[old].key == o.key) {
            const Bullet::Pair& p = pairs[old++];
            *kept++ = {p.key, p.a, p.b, step, p.ca, p.cb, p.ha, p.hb};
            *event++ = {p.ca, p.cb, p.a, p.b, Engine::TriggerPhase::stay};
        } else {
            const State& a = states_[o.a];
            const State& b = states_[o.b];
            *kept++ = {o.key, a.id, b.id, step, a.collider, b.collider, a.handle, b.handle};
            *event++ = {a.collider, b.collider, a.id, b.id, Engine::TriggerPhase::enter};
        }
    }
    for (; old < pairs.size(); ++old) {
        leaves(pairs[old]);
    }
    next.resize(n);
    events.resize(static_cast<std::size_t>(exit - events.data()));
    d.pairs.swap(next);
    // Callbacks may switch colliders off or on (a side switched off hears nothing more, and a
    // collider that left is never reached again: its id is in `gone`) or destroy objects (a side
    // being destroyed hears nothing more either). While nothing has left, which is nearly
    // always, a report costs its two objects' flags.
    const auto& gone = d.gone;
    const auto left = [&gone](std::uint32_t id) {
        return std::find(gone.begin(), gone.end(), id) != gone.end();
    };
    // (Only a collider leaving, which joins `gone`, drops pairs.)
    const auto dropped = [&d](const Bullet::Event& e) {
        const std::uint64_t key = pair_key(e.ida, e.idb);
        const auto it =
            std::lower_bound(d.pairs.begin(), d.pairs.end(), key,
                             [](const Bullet::Pair& p, std::uint64_t k) { return p.key < k; });
        return e.phase != Engine::TriggerPhase::exit && (it == d.pairs.end() || it->key != key);
    };
    const auto heard = [&](const Bullet::Event& e) {
        if (!gone.empty() && (left(e.ida) || left(e.idb) || dropped(e))) {
            return false;
        }
        return !e.a->game_object().is_destroying() && !e.b->game_object().is_destroying();
    };
    auto& batch = d.batch;
    batch.swap(events);
    d.reporting = true;
    d.gone.clear();
    for (const Bullet::Event& e : batch) {
        if (heard(e)) {
            engine_.notify_trigger(e.a->game_object(), e.phase, *e.b);
            if (heard(e)) {
                engine_.notify_trigger(e.b->game_object(), e.phase, *e.a);
            }
        }
    }
    d.reporting = false;
    d.gone.clear();
}

void PhysicsWorld::drop_pairs(std::uint32_t id) {
    std::erase_if(bt_->pairs, [id](const Bullet::Pair& p) { return p.a == id || p.b == id; });
}

int PhysicsWorld::trigger_pair_count() const {
    return static_cast<int>(bt_->pairs.size());
}

}  // namespace viza
