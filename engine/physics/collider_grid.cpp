/*
 * Files slots under ground-plane cells, or in one shared list when large, and counts them. Each
 * slot records its key and its index in the list, so unfiling needs no search through the list's
 * entries.
 */
#include "engine/physics/collider_grid.h"

namespace viza {

ColliderGrid::ColliderGrid(float cell_size) : cell_(cell_size), inv_(1.0f / cell_size) {}

void ColliderGrid::insert(GridSlot& slot, float x, float z, float bound) {
    if (slot.filed()) {
        refile(slot, x, z, bound);
        return;
    }
    // The negated test sends a NaN bound to the large list too; with 4 m cells, 2 is small and 2.1
    // large.
    file(slot, key_of(cell_of(x), cell_of(z)), !(bound <= cell_ / 2));
    ++count_;
}

void ColliderGrid::refile(GridSlot& slot, float x, float z, float bound) {
    const bool large = !(bound <= cell_ / 2);
    const std::uint64_t key = key_of(cell_of(x), cell_of(z));
    if (!slot.filed() || large != slot.large || (!large && key != slot.key)) {
        if (slot.filed()) {
            unfile(slot);
        } else {
            ++count_;
        }
        file(slot, key, large);
    }
}

void ColliderGrid::remove(GridSlot& slot) {
    if (slot.filed()) {
        unfile(slot);
        --count_;
    }
}

void ColliderGrid::file(GridSlot& slot, std::uint64_t key, bool large) {
    std::vector<GridSlot*>& list = large ? large_ : cells_[key];
    slot.key = key;
    slot.large = large;
    slot.index = static_cast<int>(list.size());
    list.push_back(&slot);
}

void ColliderGrid::unfile(GridSlot& slot) {
    const auto it = slot.large ? cells_.end() : cells_.find(slot.key);
    std::vector<GridSlot*>& list = slot.large ? large_ : it->second;
    const auto i = static_cast<std::size_t>(slot.index);
    // The last entry fills the gap and takes over its index. The slot may itself be last, so its
    // own index is cleared only at the end.
    list[i] = list.back();
    list[i]->index = slot.index;
    list.pop_back();
    if (!slot.large && list.empty()) {
        cells_.erase(it);  // a crowd that wanders off leaves no trail of empty cells
    }
    slot.index = -1;
}

}  // namespace viza
