#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace viza {

// An item's bounds in world space (metres).
struct GridBox {
    float x0 = 0, y0 = 0, z0 = 0;
    float x1 = 0, y1 = 0, z1 = 0;

    bool meets(const GridBox& o) const {
        // All six compared, without a branch for each: a crowd's query meets many near misses,
        // which a chain of branches would guess wrong half the time.
        return (x0 <= o.x1) & (o.x0 <= x1) & (y0 <= o.y1) & (o.y0 <= y1) & (z0 <= o.z1) &
               (o.z0 <= z1);
    }
};

// Where on the ground plane the centre of an item's box may go while the item stays in its cell:
// a little inside the cell, so that a move within it needs no look at the grid's filing. Empty
// (x0 > x1) for an item that is not in a cell.
struct CellArea {
    float x0 = 1, z0 = 1, x1 = 0, z1 = 0;

    bool holds(float x, float z) const { return x >= x0 && x <= x1 && z >= z0 && z <= z1; }
};

// A uniform grid over the ground plane (x, z) for many small moving colliders, each known by a
// handle (a small number the caller hands out and reuses). Each item is filed by the cell of its
// centre, and a cell's list holds its items' bounds beside their handles, so a query reads each
// cell it looks at front to back (a crowd's cell of a dozen people is a few cache lines) and
// never reaches into the items; a walking agent changes cells once every few metres and
// otherwise costs a write of its bounds into its cell's list.
// Cells are an array over a window of the plane that grows to take in what is filed (up to
// max_cells), so finding one is an index, not a lookup. Items reaching more than half a cell from
// their centre, and the few filed beyond the window's limit, are kept in one list that every query
// reads.
class ColliderGrid {
public:
    static constexpr std::int64_t max_cells = std::int64_t{1} << 18;

    explicit ColliderGrid(float cell_size = 4.0f);

    // Files the item (or refiles it, when it is filed already).
    void insert(std::uint32_t handle, const GridBox& box);
    // After the item moved or changed size; refiles it only when its cell changed.
    void move(std::uint32_t handle, const GridBox& box) {
        const Place& p = places_[handle];
        if (p.index >= 0 && p.cell >= 0 && fits(box) && p.cell == cell_index(box)) {
            entry(p).box = box;
            return;  // a step within its cell
        }
        insert(handle, box);
    }
    // The new bounds of an item whose box's centre stays inside its keep_area and that fits a
    // cell (see fits): its filing stays as it is.
    void set_box(std::uint32_t handle, const GridBox& box) { entry(places_[handle]).box = box; }
    CellArea keep_area(std::uint32_t handle) const;
    // Whether the box reaches no more than half a cell from its centre (NaN bounds do not fit).
    bool fits(const GridBox& b) const { return b.x1 - b.x0 <= cell_ && b.z1 - b.z0 <= cell_; }
    void remove(std::uint32_t handle);
    bool contains(std::uint32_t handle) const {
        return handle < places_.size() && places_[handle].index >= 0;
    }
    // The bounds the item was last filed with; only for a filed item.
    const GridBox& box(std::uint32_t handle) const {
        const Place& p = places_[handle];
        return list(p)[static_cast<std::size_t>(p.index)].box;
    }

    // Calls visit(handle) for every item whose bounds meet `box` (touching counts), each once,
    // large items first, then cell by cell.
    template <class Visit>
    void query(const GridBox& box, Visit&& visit) const {
        // (Read through locals: the visitor may write memory the compiler cannot tell apart.)
        const GridBox b = box;
        for (const Entry& e : large_) {
            if (e.box.meets(b)) {
                visit(e.handle);
            }
        }
        cells_query(b, visit);
    }

    std::size_t size() const { return count_; }
    // One past the largest handle ever filed.
    std::uint32_t handle_end() const { return static_cast<std::uint32_t>(places_.size()); }

private:
    // The query's part in the cells.
    template <class Visit>
    void cells_query(const GridBox& b, Visit&& visit) const {
        if (cells_.empty()) {
            return;
        }
        const float pad = cell_ / 2;
        const std::int64_t ix0 = std::max(cell_of(b.x0 - pad), ox_);
        const std::int64_t ix1 = std::min(cell_of(b.x1 + pad), ox_ + nx_ - 1);
        const std::int64_t iz0 = std::max(cell_of(b.z0 - pad), oz_);
        const std::int64_t iz1 = std::min(cell_of(b.z1 + pad), oz_ + nz_ - 1);
        const List* cells = cells_.data();
        const std::int64_t nx = nx_, ox = ox_, oz = oz_;
        for (std::int64_t iz = iz0; iz <= iz1; ++iz) {
            const std::int64_t row = (iz - oz) * nx - ox;
            for (std::int64_t ix = ix0; ix <= ix1; ++ix) {
                const List& list = cells[static_cast<std::size_t>(row + ix)];
                const Entry* e = list.data();
                const Entry* end = e + list.size();
                for (; e != end; ++e) {
                    if (e->box.meets(b)) {
                        visit(e->handle);
                    }
                }
            }
        }
    }

    // Where a handle's item is filed: its cell (-1 for the large list) and its index in that list.
    struct Place {
        std::int32_t index = -1;
        std::int32_t cell = -1;  // (the window has at most max_cells)
    };
    struct Entry {
        GridBox box;
        std::uint32_t handle;
    };
    using List = std::vector<Entry>;

    std::int64_t cell_of(float v) const {
        // Far-off and non-finite positions share the outermost cells rather than overflow.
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
    // The index in cells_ of the cell of the box's centre, or -1 outside the window.
    std::int64_t cell_index(const GridBox& b) const {
        const std::int64_t ix = cell_of((b.x0 + b.x1) / 2) - ox_;
        const std::int64_t iz = cell_of((b.z0 + b.z1) / 2) - oz_;
        return ix >= 0 && ix < nx_ && iz >= 0 && iz < nz_ ? iz * nx_ + ix : -1;
    }
    // Grows the window to take in the cell of the box's centre, unless that would pass
    // max_cells; the box's cell index afterwards (-1 when it stays outside).
    std::int64_t reach(const GridBox& b);
    List& list(const Place& p) {
        return p.cell < 0 ? large_ : cells_[static_cast<std::size_t>(p.cell)];
    }
    const List& list(const Place& p) const {
        return p.cell < 0 ? large_ : cells_[static_cast<std::size_t>(p.cell)];
    }
    Entry& entry(const Place& p) { return list(p)[static_cast<std::size_t>(p.index)]; }
    void unfile(Place& p);

    float cell_;
    float inv_;
    std::vector<Place> places_;  // by handle
    // The window's first cell and its size, in cells; cells_ holds it row by row (z, then x).
    std::int64_t ox_ = 0, oz_ = 0, nx_ = 0, nz_ = 0;
    std::vector<List> cells_;
    List large_;
    std::size_t count_ = 0;
};

}  // namespace viza
