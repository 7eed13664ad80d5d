#include "engine/physics/pair_sweep.h"

#include <cmath>
#include <limits>

namespace viza {

void PairSweep::set_extent(Item& item) const {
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

void PairSweep::refresh(const ColliderGrid& grid) {
    // Items gone from the grid leave; new ones join at the end.
    std::erase_if(items_, [&](const Item& item) {
        if (grid.contains(item.handle)) {
            return false;
        }
        listed_[item.handle] = 0;
        return true;
    });
    listed_.resize(grid.handle_end(), 0);
    if (items_.size() != grid.size()) {
        for (std::uint32_t h = 0; h < grid.handle_end(); ++h) {
            if (grid.contains(h) && !listed_[h]) {
                listed_[h] = 1;
                items_.push_back({0, 0, h, {}});
            }
        }
    }
    // The axis along which the centres spread more (compared by their variance).
    double sx = 0, sz = 0, sxx = 0, szz = 0;
    for (Item& item : items_) {
        item.box = grid.box(item.handle);
        const double x = (static_cast<double>(item.box.x0) + item.box.x1) / 2;
        const double z = (static_cast<double>(item.box.z0) + item.box.z1) / 2;
        if (std::isfinite(x) && std::isfinite(z)) {
            sx += x;
            sz += z;
            sxx += x * x;
            szz += z * z;
        }
    }
    const double n = static_cast<double>(std::max<std::size_t>(items_.size(), 1));
    const double vx = sxx / n - (sx / n) * (sx / n), vz = szz / n - (sz / n) * (sz / n);
    // A clear difference is needed to turn, so that a crowd spread evenly does not flip between
    // the two (each turn costs a full sort).
    if ((axis_ == 0 && vz > 1.5 * vx) || (axis_ == 2 && vx > 1.5 * vz)) {
        axis_ = 2 - axis_;
    }
    for (Item& item : items_) {
        set_extent(item);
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
