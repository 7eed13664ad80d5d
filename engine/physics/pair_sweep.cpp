#include "engine/physics/pair_sweep.h"

#include <limits>

namespace viza {

void PairSweep::refresh(const ColliderGrid& grid) {
    // One pass: items gone from the grid leave, the rest take their new bounds, and the spread
    // of their centres along both axes is measured.
    float x0 = std::numeric_limits<float>::infinity(), x1 = -x0, z0 = x0, z1 = -x0;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const std::uint32_t h = items_[i].handle;
        if (!grid.contains(h)) {
            listed_[h] = 0;
            continue;
        }
        Item& item = items_[kept++];
        item.handle = h;
        item.box = grid.box(h);
        const float x = (item.box.x0 + item.box.x1) / 2, z = (item.box.z0 + item.box.z1) / 2;
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        z0 = std::min(z0, z);
        z1 = std::max(z1, z);
    }
    items_.resize(kept);
    // New ones join at the end.
    listed_.resize(grid.handle_end(), 0);
    if (items_.size() != grid.size()) {
        for (std::uint32_t h = 0; h < grid.handle_end(); ++h) {
            if (grid.contains(h) && !listed_[h]) {
                listed_[h] = 1;
                items_.push_back({0, 0, h, grid.box(h)});
            }
        }
    }
    // The axis along which the items spread more; a clear difference is needed to turn, so that
    // a crowd spread evenly does not flip between the two (each turn costs a full sort). (Bounds
    // that are not numbers count for nothing: their comparisons fail.)
    const float wide_x = x1 - x0, wide_z = z1 - z0;
    if ((axis_ == 0 && wide_z > 1.5f * wide_x) || (axis_ == 2 && wide_x > 1.5f * wide_z)) {
        axis_ = 2 - axis_;
    }
    for (Item& item : items_) {
        const float lo = axis_ == 0 ? item.box.x0 : item.box.z0;
        const float hi = axis_ == 0 ? item.box.x1 : item.box.z1;
        if (lo <= hi) {
            item.lo = lo;
            item.hi = hi;
        } else {
            // Bounds that are not numbers meet nothing: placed last, reaching nothing.
            item.lo = std::numeric_limits<float>::infinity();
            item.hi = -std::numeric_limits<float>::infinity();
        }
    }
    // Put back in order by insertion, which costs a few swaps when little moved; past a budget
    // of moves (many joined, or the axis turned) a full sort is cheaper.
    const auto before = [](const Item& a, const Item& b) { return a.lo < b.lo; };
    std::size_t moves = 0;
    const std::size_t budget = 8 * items_.size() + 64;
    for (std::size_t i = 1; i < items_.size() && moves <= budget; ++i) {
        std::size_t j = i;
        const Item item = items_[i];
        for (; j > 0 && before(item, items_[j - 1]) && moves <= budget; --j, ++moves) {
            items_[j] = items_[j - 1];
        }
        items_[j] = item;
    }
    if (moves > budget) {
        std::sort(items_.begin(), items_.end(), before);
    }
}

}  // namespace viza
