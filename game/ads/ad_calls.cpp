/*
 * Derives the host's allow list from the call table: ADShowNative, which has a twin but no
 * host_may_call, contributes only ADShowNative_Static.
 */
#include "game/ads/ad_calls.h"

#include <iterator>

namespace viza {

std::vector<std::string> ad_host_allowed_operations() {
    std::vector<std::string> out(std::begin(ad_host_entry_points), std::end(ad_host_entry_points));
    for (const AdCall& c : ad_calls) {
        if (c.host_may_call) {
            out.emplace_back(c.operation);
        }
        if (c.twin) {
            out.push_back(std::string(c.operation) + std::string(ad_twin_suffix));
        }
    }
    return out;
}

}  // namespace viza
