#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/physics/collider_grid.h"

namespace viza {

// The pairs of a grid's items whose bounds meet, found by keeping the items in order along one
// ground axis and sweeping that list: an item can only meet those that start before it ends.
// The order is kept from one call to the next, so a crowd that moved a little since is put back
// in order by a few swaps, and each item is compared with the few whose extent along the axis
// overlaps its own, not with everything in the grid's cells around it (a 4 m cell holds several
// people who stand 0.6 m wide). The axis is the one along which the items spread more.
class PairSweep {
public:
    // Calls visit(a, b) once for every pair of the grid's items whose bounds meet (touching
    // counts), in no particular order.
    template <class Visit>
    void pairs(const ColliderGrid& grid, Visit&& visit) {
        refresh(grid);
        for (std::size_t i = 0; i < items_.size(); ++i) {
            const Item& a = items_[i];
            for (std::size_t j = i + 1; j < items_.size() && items_[j].lo <= a.hi; ++j) {
                if (items_[j].box.meets(a.box)) {
                    visit(a.handle, items_[j].handle);
                }
            }
        }
    }

    std::size_t size() const { return items_.size(); }

private:
    struct Item {
        float lo, hi;  // along the axis; +inf and -inf for bounds that are not numbers
        std::uint32_t handle;
        GridBox box;
    };

    // Brings the list up to the grid's items and their bounds, in order along the axis.
    void refresh(const ColliderGrid& grid);

    std::vector<Item> items_;
    std::vector<std::uint8_t> listed_;  // by handle: in items_
    int axis_ = 0;                      // 0 for x, 2 for z
};

}  // namespace viza
