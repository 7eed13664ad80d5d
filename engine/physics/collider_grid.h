#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace viza {

// Where an item is filed in a ColliderGrid; owned by the item, which must remove it before it
// dies (the grid keeps a pointer to the slot).
struct GridSlot {
    void* owner = nullptr;  // what queries hand back
    std::uint64_t key = 0;  // the cell, while filed in one
    int index = -1;         // place in that cell's list, or in the list of large items
    bool large = false;
    bool filed() const { return index >= 0; }
};

// A uniform grid over the ground plane (x, z) for many small moving colliders: each is filed by
// the cell of its centre, so a walking agent changes cells once every few metres and costs
// nothing in between, however many others there are. Items whose bounding radius exceeds half a
// cell are kept in one list that every query sees. Heights are not filed: a query hands back
// everything above or below the box too, and the caller compares bounds.
class ColliderGrid {
public:
    explicit ColliderGrid(float cell_size = 4.0f);

    // `bound`: the item's bounding radius about its centre (x, z), in metres.
    void insert(GridSlot& slot, float x, float z, float bound);
    // After the item moved or changed size; refiles it only when its cell changed.
    void move(GridSlot& slot, float x, float z, float bound) {
        if (slot.filed() && !slot.large && bound <= cell_ / 2 &&
            slot.key == key_of(cell_of(x), cell_of(z))) {
            return;  // the common case: a step within its cell
        }
        refile(slot, x, z, bound);
    }
    void remove(GridSlot& slot);

    // Calls visit(owner) for every item that may meet the box [x0, x1] x [z0, z1] on the ground
    // plane: the items of the cells within half a cell of it, and every large item.
    template <class Visit>
    void query(float x0, float z0, float x1, float z1, Visit&& visit) const {
        for (const GridSlot* s : large_) {
            visit(s->owner);
        }
        const float pad = cell_ / 2;
        const std::int64_t ix0 = cell_of(x0 - pad), ix1 = cell_of(x1 + pad);
        const std::int64_t iz0 = cell_of(z0 - pad), iz1 = cell_of(z1 + pad);
        if (static_cast<double>(ix1 - ix0 + 1) * static_cast<double>(iz1 - iz0 + 1) >
            static_cast<double>(cells_.size())) {
            // A box wider than the crowd (a long cast): go through the cells there are instead.
            for (const auto& [key, list] : cells_) {
                const auto ix = static_cast<std::int32_t>(key >> 32);
                const auto iz = static_cast<std::int32_t>(key & 0xffffffffu);
                if (ix >= ix0 && ix <= ix1 && iz >= iz0 && iz <= iz1) {
                    for (const GridSlot* s : list) {
                        visit(s->owner);
                    }
                }
            }
            return;
        }
        for (std::int64_t ix = ix0; ix <= ix1; ++ix) {
            for (std::int64_t iz = iz0; iz <= iz1; ++iz) {
                const auto it = cells_.find(key_of(ix, iz));
                if (it == cells_.end()) {
                    continue;
                }
                for (const GridSlot* s : it->second) {
                    visit(s->owner);
                }
            }
        }
    }

    std::size_t size() const { return count_; }

private:
    std::int64_t cell_of(float v) const {
        // Far-off and non-finite positions share the outermost cells rather than overflow a key.
        constexpr float limit = 1e9f;
        const float c = v * inv_;
        if (!(c > -limit)) {
            return static_cast<std::int64_t>(-limit);
        }
        if (!(c < limit)) {
            return static_cast<std::int64_t>(limit);
        }
        const auto i = static_cast<std::int64_t>(c);  // toward zero; floor below
        return static_cast<float>(i) > c ? i - 1 : i;
    }
    void refile(GridSlot& slot, float x, float z, float bound);
    static std::uint64_t key_of(std::int64_t ix, std::int64_t iz) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(ix)) << 32) |
               static_cast<std::uint32_t>(iz);
    }
    void file(GridSlot& slot, std::uint64_t key, bool large);
    void unfile(GridSlot& slot);

    float cell_;
    float inv_;
    std::unordered_map<std::uint64_t, std::vector<GridSlot*>> cells_;
    std::vector<GridSlot*> large_;
    std::size_t count_ = 0;
};

}  // namespace viza
