#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/platform/activity_bridge.h"

namespace viza {

// The activity of an engine that has none: no field, no method. Every call is refused quietly,
// as a device without the activity would refuse it. AndroidBridge's back end until another is
// installed.
class NullActivity : public ActivityBridge {
public:
    std::optional<std::string> read_static_string(std::string_view) override {
        return std::nullopt;
    }
    bool call(std::string_view) override { return false; }
    bool call(std::string_view, std::string_view) override { return false; }
};

}  // namespace viza
