#include "engine/physics/collider_grid.h"

namespace viza {

ColliderGrid::ColliderGrid(float cell_size) : cell_(cell_size), inv_(1.0f / cell_size) {}

void ColliderGrid::insert(std::uint32_t handle, const GridBox& box) {
    if (handle >= places_.size()) {
        places_.resize(static_cast<std::size_t>(handle) + 1);
    }
    const auto cell = static_cast<std::int32_t>(fits(box) ? reach(box) : -1);
    Place& p = places_[handle];  // after reach: a new window moves no Place
    if (p.index >= 0 && p.cell == cell) {
        entry(p).box = box;
        return;
    }
    if (p.index >= 0) {
        unfile(p);
    } else {
        ++count_;
    }
    p.cell = cell;
    List& to = list(p);
    p.index = static_cast<std::int32_t>(to.size());
    to.push_back({box, handle});
}

void ColliderGrid::remove(std::uint32_t handle) {
    if (!contains(handle)) {
        return;
    }
    unfile(places_[handle]);
    --count_;
}

void ColliderGrid::unfile(Place& p) {
    List& from = list(p);
    const auto i = static_cast<std::size_t>(p.index);
    if (i + 1 != from.size()) {
        from[i] = from.back();
        places_[from[i].handle].index = p.index;
    }
    from.pop_back();
    p.cell = -1;
    p.index = -1;
}

CellArea ColliderGrid::keep_area(std::uint32_t handle) const {
    if (!contains(handle) || places_[handle].cell < 0) {
        return {};
    }
    const std::int64_t cell = places_[handle].cell;
    // Cells are told apart by cell_of, whose rounding the area must agree with: it keeps a
    // thousandth of a cell off each side and checks both ends (far from the origin, where a
    // float cannot hold the margin, the area comes out empty and every move asks the grid).
    const auto range = [this](std::int64_t i, float& lo, float& hi) {
        const double margin = static_cast<double>(cell_) * 1e-3;
        lo = static_cast<float>(static_cast<double>(i) * cell_ + margin);
        hi = static_cast<float>(static_cast<double>(i + 1) * cell_ - margin);
        return lo <= hi && cell_of(lo) == i && cell_of(hi) == i;
    };
    CellArea area;
    if (!range(cell % nx_ + ox_, area.x0, area.x1) || !range(cell / nx_ + oz_, area.z0, area.z1)) {
        return {};
    }
    return area;
}

std::int64_t ColliderGrid::reach(const GridBox& b) {
    if (const std::int64_t at = cell_index(b); at >= 0) {
        return at;
    }
    const std::int64_t ix = cell_of((b.x0 + b.x1) / 2);
    const std::int64_t iz = cell_of((b.z0 + b.z1) / 2);
    // The new window takes in the old one and the cell, with room to spare on every side (half
    // its size again, at least eight cells), so a level filled from one corner to the other
    // moves its cells a few times only.
    std::int64_t x0 = ix, x1 = ix, z0 = iz, z1 = iz;
    if (!cells_.empty()) {
        x0 = std::min(x0, ox_);
        x1 = std::max(x1, ox_ + nx_ - 1);
        z0 = std::min(z0, oz_);
        z1 = std::max(z1, oz_ + nz_ - 1);
    }
    const std::int64_t mx = std::max<std::int64_t>(8, (x1 - x0) / 2);
    const std::int64_t mz = std::max<std::int64_t>(8, (z1 - z0) / 2);
    x0 -= mx;
    x1 += mx;
    z0 -= mz;
    z1 += mz;
    const std::int64_t nx = x1 - x0 + 1, nz = z1 - z0 + 1;
    if (nx > max_cells || nz > max_cells || nx * nz > max_cells) {
        return -1;  // too far from the rest: the large list takes it
    }
    std::vector<List> cells(static_cast<std::size_t>(nx * nz));
    for (std::int64_t z = 0; z < nz_; ++z) {
        for (std::int64_t x = 0; x < nx_; ++x) {
            const std::int64_t to = (z + oz_ - z0) * nx + (x + ox_ - x0);
            auto& list = cells[static_cast<std::size_t>(to)];
            list = std::move(cells_[static_cast<std::size_t>(z * nx_ + x)]);
            for (const Entry& e : list) {
                places_[e.handle].cell = static_cast<std::int32_t>(to);
            }
        }
    }
    cells_ = std::move(cells);
    ox_ = x0;
    oz_ = z0;
    nx_ = nx;
    nz_ = nz;
    return cell_index(b);
}

}  // namespace viza
