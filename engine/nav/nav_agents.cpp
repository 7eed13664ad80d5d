#include "engine/nav/nav_agents.h"

#include <utility>

namespace viza {

NavAgentHandle NavAgents::add(NavMeshAgent& owner, Transform& transform) {
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(table_.size());
        table_.emplace_back();
    }
    Entry& e = table_[index];
    e.slot = static_cast<int>(states_.size());
    states_.emplace_back();
    paths_.emplace_back();
    owners_.push_back(&owner);
    transforms_.push_back(&transform);
    handle_of_.push_back(index);
    return {index, e.generation};
}

bool NavAgents::remove(NavAgentHandle handle) {
    const int at = slot(handle);
    if (at < 0) {
        return false;
    }
    const auto i = static_cast<std::size_t>(at);
    const std::size_t last = states_.size() - 1;
    if (i != last) {
        states_[i] = states_[last];
        paths_[i] = std::move(paths_[last]);
        owners_[i] = owners_[last];
        transforms_[i] = transforms_[last];
        handle_of_[i] = handle_of_[last];
        table_[handle_of_[i]].slot = at;
    }
    states_.pop_back();
    paths_.pop_back();
    owners_.pop_back();
    transforms_.pop_back();
    handle_of_.pop_back();
    Entry& e = table_[handle.index];
    e.slot = -1;
    ++e.generation;
    free_.push_back(handle.index);
    return true;
}

}  // namespace viza
