#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace viza {

// How deeply arrays and objects nest in `root` (a scalar is 0, [] is 1, [[1]] is 2), walked with
// a stack of our own so that any document can be measured; stops counting once past `limit`.
// Readers of game data check this right after parsing: copying, printing and walking a value
// all recurse, and a file nested 100,000 deep would overflow the stack in any of them.
inline int json_nesting_depth(const nlohmann::json& root, int limit) {
    std::vector<std::pair<const nlohmann::json*, int>> todo{{&root, 1}};
    int deepest = 0;
    while (!todo.empty()) {
        const auto [j, depth] = todo.back();
        todo.pop_back();
        if (!j->is_structured()) {
            continue;
        }
        deepest = std::max(deepest, depth);
        if (deepest > limit) {
            return deepest;
        }
        for (const nlohmann::json& child : *j) {
            todo.emplace_back(&child, depth + 1);
        }
    }
    return deepest;
}

}  // namespace viza
