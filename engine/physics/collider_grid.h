#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace viza {

// An item's bounds in world space (metres).
struct GridBox {
    float x0 = 0, y0 = 0, z0 = 0;
    float x1 = 0, y1 = 0, z1 = 0;

    bool meets(const GridBox& o) const {
        return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1 && z0 <= o.z1 && o.z0 <= z1;
    }
};

// A uniform grid over the ground plane (x, z) for many small moving colliders, each known by a
// handle (a small number the caller hands out and reuses). Each item is filed by the cell of its
// centre, with its bounds kept beside it in that cell's list, so a query reads the cells' lists
// front to back and never reaches into the items; a walking agent changes cells once every few
// metres and otherwise costs a write of its bounds. Items reaching more than half a cell from
// their centre are kept in one list that every query reads.
class ColliderGrid {
public:
    explicit ColliderGrid(float cell_size = 4.0f);

    // Files the item (or refiles it, when it is filed already).
    void insert(std::uint32_t handle, const GridBox& box);
    // After the item moved or changed size; refiles it only when its cell changed.
    void move(std::uint32_t handle, const GridBox& box) {
        Place& p = places_[handle];
        if (p.list && !p.large && fits(box) && p.key == key_of(box)) {
            (*p.list)[static_cast<std::size_t>(p.index)].box = box;  // a step within its cell
            return;
        }
        insert(handle, box);
    }
    void remove(std::uint32_t handle);
    bool contains(std::uint32_t handle) const {
        return handle < places_.size() && places_[handle].list;
    }
    // The bounds the item was last filed with; only for a filed item.
    const GridBox& box(std::uint32_t handle) const {
        const Place& p = places_[handle];
        return (*p.list)[static_cast<std::size_t>(p.index)].box;
    }

    // Calls visit(handle) for every item whose bounds meet `box` (touching counts), each once,
    // large items first, then cell by cell.
    template <class Visit>
    void query(const GridBox& box, Visit&& visit) const {
        for (const Entry& e : large_) {
            if (e.box.meets(box)) {
                visit(e.handle);
            }
        }
        const auto visit_list = [&](const std::vector<Entry>& list) {
            for (const Entry& e : list) {
                if (e.box.meets(box)) {
                    visit(e.handle);
                }
            }
        };
        const float pad = cell_ / 2;
        const std::int64_t ix0 = cell_of(box.x0 - pad), ix1 = cell_of(box.x1 + pad);
        const std::int64_t iz0 = cell_of(box.z0 - pad), iz1 = cell_of(box.z1 + pad);
        if (static_cast<double>(ix1 - ix0 + 1) * static_cast<double>(iz1 - iz0 + 1) >
            static_cast<double>(cells_.size())) {
            // A box wider than the crowd (a long cast): go through the cells there are instead.
            for (const auto& [key, list] : cells_) {
                const auto ix = static_cast<std::int32_t>(key >> 32);
                const auto iz = static_cast<std::int32_t>(key & 0xffffffffu);
                if (ix >= ix0 && ix <= ix1 && iz >= iz0 && iz <= iz1) {
                    visit_list(list);
                }
            }
            return;
        }
        for (std::int64_t ix = ix0; ix <= ix1; ++ix) {
            for (std::int64_t iz = iz0; iz <= iz1; ++iz) {
                const auto it = cells_.find(key_of(ix, iz));
                if (it != cells_.end()) {
                    visit_list(it->second);
                }
            }
        }
    }

    std::size_t size() const { return count_; }

private:
    struct Entry {
        GridBox box;
        std::uint32_t handle;
    };
    // Where a handle's item is filed: the list (a cell's or the large one) and its index there.
    struct Place {
        std::vector<Entry>* list = nullptr;
        std::uint64_t key = 0;
        std::int32_t index = -1;
        bool large = false;
    };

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
    static std::uint64_t key_of(std::int64_t ix, std::int64_t iz) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(ix)) << 32) |
               static_cast<std::uint32_t>(iz);
    }
    std::uint64_t key_of(const GridBox& b) const {
        return key_of(cell_of((b.x0 + b.x1) / 2), cell_of((b.z0 + b.z1) / 2));
    }
    // Whether the box reaches no more than half a cell from its centre (NaN bounds do not fit).
    bool fits(const GridBox& b) const { return b.x1 - b.x0 <= cell_ && b.z1 - b.z0 <= cell_; }
    void unfile(Place& p);

    float cell_;
    float inv_;
    std::vector<Place> places_;  // by handle
    std::unordered_map<std::uint64_t, std::vector<Entry>> cells_;
    std::vector<Entry> large_;
    std::size_t count_ = 0;
};

}  // namespace viza
