#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/ads/platform_name.h"

namespace viza {

// The game's contract with the ad host (the Android activity), written once: the calls the game
// makes, the answers the host sends back and the vendor field it reports. AdEmpty registers its
// operations and their `_Static` twins from this table and allows the host to call the ones
// marked here; the desktop ad host answers exactly these methods. Nothing else in the game spells
// an activity method.
struct AdCall {
    // What the operation of the same name does besides the call.
    enum class Form {
        plain,  // nothing: the operation is the call, registered from this row
        own,    // AdEmpty has its own member for it (a vendor rule, the reward flow)
    };

    std::string_view operation = {};  // AdEmpty's operation by name
    std::string_view method = {};     // the activity's method it calls
    // Written before the call; empty: none. The reward request writes it followed by the award.
    std::string_view log_line = {};
    Form form = Form::plain;
    bool text_argument = false;  // the method takes one string (the reward's award)
    // An `operation_Static` twin exists: the call alone, without any vendor rule, callable with
    // only an engine (AdEmpty::call_static).
    bool twin = false;
    // The ad host (and controls outside the game's code) may call the operation by name. Twins
    // are always allowed.
    bool host_may_call = false;
};

inline constexpr AdCall ad_calls[] = {
    {.operation = "ADShowKaiPing",
     .method = "ADShowKaiPing",
     .log_line = "ADShowKaiPing",
     .twin = true,
     .host_may_call = true},
    {.operation = "ADShowBanner",
     .method = "ADShowBanner",
     .log_line = "ADShowBanner",
     .twin = true,
     .host_may_call = true},
    // Only on MI, or when asked to: its own member.
    {.operation = "ADShowNative",
     .method = "ADShowNative",
     .log_line = "ADShowNative",
     .form = AdCall::Form::own,
     .twin = true},
    {.operation = "ADShowNative_IntervalTime",
     .method = "ADShowNative_IntervalTime",
     .log_line = "ADShowNative_IntervalTime",
     .twin = true,
     .host_may_call = true},
    {.operation = "ADShowNative_IntervalNumber",
     .method = "ADShowNative_IntervalNumber",
     .log_line = "ADShowNative_IntervalNumber",
     .twin = true,
     .host_may_call = true},
    // A native ad instead on OPPO: its own member.
    {.operation = "ADShowChaPing",
     .method = "ADShowChaPing",
     .log_line = "ADShowChaPing",
     .form = AdCall::Form::own,
     .twin = true},
    {.operation = "ADShowQuit", .method = "ADShowQuit", .twin = true, .host_may_call = true},
    {.operation = "ADShowMoreExciting",
     .method = "MoreExciting",
     .log_line = "ADShowMoreExciting",
     .twin = true,
     .host_may_call = true},
    {.operation = "ADShowMobileType",
     .method = "ADShowMobileType",
     .log_line = "ADShowMobileType",
     .twin = true,
     .host_may_call = true},
    {.operation = "YinSiZhengCe",
     .method = "YinSiZhengCe",
     .log_line = "YinSiZhengCe",
     .twin = true,
     .host_may_call = true},
    {.operation = "Btn_DisableShowBanner",
     .method = "DisableShowBanner",
     .log_line = "DisableShowBanner",
     .host_may_call = true},
    {.operation = "Btn_EnableShowBanner",
     .method = "EnableShowBanner",
     .log_line = "EnableShowBanner",
     .host_may_call = true},
    {.operation = "Btn_CloseNativeAd",
     .method = "DestroyNativeAd",
     .log_line = "CloseNativeAd",
     .host_may_call = true},
    // The reward flow (AdTag, the failure answer): its own member.
    {.operation = "ADShowReward",
     .method = "ADShowReward",
     .log_line = "ADShowReward:",
     .form = AdCall::Form::own,
     .text_argument = true},
};

inline constexpr std::string_view ad_twin_suffix = "_Static";

// The host's answer to a reward request: this operation, called by name on the bridge's own
// object with one string. Only `ad_reward_text` exactly grants; the host reports a failure with a
// text containing `ad_fail_text`.
inline constexpr std::string_view ad_reward_answer = "ReceiveRewardFromAndroid";
inline constexpr std::string_view ad_reward_text = "Reward";
inline constexpr std::string_view ad_fail_text = "fail";

// Operations of AdEmpty, besides the calls, that the host may call on the bridge's object.
inline constexpr std::string_view ad_host_entry_points[] = {
    ad_reward_answer,
    "SetAdTagToTrue",
    "ShowLoopDialog",
};

// The activity's static string field that names the phone vendor, and the names it may hold,
// compared exactly and in this order.
inline constexpr std::string_view ad_vendor_field = "platformName";
struct AdVendor {
    std::string_view name;
    platformName vendor;
};
inline constexpr AdVendor ad_vendors[] = {
    {"MI", platformName::MI},
    {"VIVO", platformName::VIVO},
    {"OPPO", platformName::OPPO},
};

// The vendor `name` stands for; nullopt for any other text ("vivo", "OPPO ", "").
constexpr std::optional<platformName> ad_vendor_named(std::string_view name) {
    for (const AdVendor& v : ad_vendors) {
        if (v.name == name) {
            return v.vendor;
        }
    }
    return std::nullopt;
}

// The row of `operation` (a twin's name finds its original's row); nullptr when there is none.
constexpr const AdCall* find_ad_call(std::string_view operation) {
    const bool twin = operation.ends_with(ad_twin_suffix);
    if (twin) {
        operation.remove_suffix(ad_twin_suffix.size());
    }
    for (const AdCall& c : ad_calls) {
        if (c.operation == operation && (!twin || c.twin)) {
            return &c;
        }
    }
    return nullptr;
}

// The row whose activity method is `method` with that kind of argument; nullptr when none is.
constexpr const AdCall* find_ad_method(std::string_view method, bool text_argument) {
    for (const AdCall& c : ad_calls) {
        if (c.method == method && c.text_argument == text_argument) {
            return &c;
        }
    }
    return nullptr;
}

// Every operation the host may call on the bridge: the entry points, the calls marked
// host_may_call and every twin ("ADShowKaiPing_Static").
std::vector<std::string> ad_host_allowed_operations();

}  // namespace viza
