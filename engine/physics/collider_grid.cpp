#include "engine/physics/collider_grid.h"

namespace viza {

ColliderGrid::ColliderGrid(float cell_size) : cell_(cell_size), inv_(1.0f / cell_size) {}

void ColliderGrid::insert(std::uint32_t handle, const GridBox& box) {
    if (handle >= places_.size()) {
        places_.resize(static_cast<std::size_t>(handle) + 1);
    }
    Place& p = places_[handle];
    const bool large = !fits(box);
    const std::uint64_t key = large ? 0 : key_of(box);
    if (p.list && p.large == large && (large || p.key == key)) {
        (*p.list)[static_cast<std::size_t>(p.index)].box = box;
        return;
    }
    if (p.list) {
        unfile(p);
    } else {
        ++count_;
    }
    std::vector<Entry>& list = large ? large_ : cells_[key];
    p.list = &list;
    p.key = key;
    p.large = large;
    p.index = static_cast<std::int32_t>(list.size());
    list.push_back({box, handle});
}

void ColliderGrid::remove(std::uint32_t handle) {
    if (!contains(handle)) {
        return;
    }
    unfile(places_[handle]);
    --count_;
}

void ColliderGrid::unfile(Place& p) {
    std::vector<Entry>& list = *p.list;
    const auto i = static_cast<std::size_t>(p.index);
    if (i + 1 != list.size()) {
        list[i] = list.back();
        places_[list[i].handle].index = p.index;
    }
    list.pop_back();
    if (!p.large && list.empty()) {
        cells_.erase(p.key);  // a crowd that wanders off leaves no trail of empty cells
    }
    p.list = nullptr;
    p.index = -1;
}

}  // namespace viza
