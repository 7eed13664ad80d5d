/*
 * Stands in for the Android activity on a desktop: it logs the calls it knows and plays the ad
 * host's part. A reward request schedules an answer at a time in the future, and frame_start moves
 * the due ones into the AnswerQueue. The outcome, delay, vendor and receiving object come from the
 * configuration.
 */
#include "engine/platform/desktop_ad_host.h"

#include <algorithm>
#include <array>

#include "engine/core/engine.h"
#include "engine/platform/answer_queue.h"

namespace viza {

namespace {

constexpr std::array<std::string_view, 13> methods_without_argument = {
    "ADShowKaiPing",
    "ADShowBanner",
    "ADShowNative",
    "ADShowNative_IntervalTime",
    "ADShowNative_IntervalNumber",
    "ADShowChaPing",
    "ADShowQuit",
    "MoreExciting",
    "ADShowMobileType",
    "YinSiZhengCe",
    "DisableShowBanner",
    "EnableShowBanner",
    "DestroyNativeAd",
};

}  // namespace

// Compares with ad_answer_name so that both directions share one spelling. The match is exact:
// "reward" parses, "Reward" gives nullopt.
std::optional<AdAnswer> parse_ad_answer(std::string_view text) {
    for (AdAnswer a : {AdAnswer::reward, AdAnswer::fail, AdAnswer::none}) {
        if (text == ad_answer_name(a)) {
            return a;
        }
    }
    return std::nullopt;
}

const char* ad_answer_name(AdAnswer answer) {
    switch (answer) {
        case AdAnswer::reward:
            return "reward";
        case AdAnswer::fail:
            return "fail";
        case AdAnswer::none:
            return "none";
    }
    // Reached only by a value outside the enumerators.
    return "none";
}

bool is_vendor_name(std::string_view text) {
    return text == "MI" || text == "VIVO" || text == "OPPO";
}

DesktopAdHost::DesktopAdHost(Engine& engine, AnswerQueue& answers, DesktopAdHostConfig config)
    : engine_(engine), answers_(answers), config_(std::move(config)) {}

std::optional<std::string> DesktopAdHost::read_static_string(std::string_view field) {
    if (field == "platformName") {
        return config_.vendor;
    }
    return std::nullopt;
}

bool DesktopAdHost::call(std::string_view method) {
    if (std::find(methods_without_argument.begin(), methods_without_argument.end(), method) ==
        methods_without_argument.end()) {
        // An unknown name fails just as a method missing from a real activity would.
        return false;
    }
    engine_.log().info("ad host: " + std::string(method) + "()");
    return true;
}

bool DesktopAdHost::call(std::string_view method, std::string_view arg) {
    if (method != "ADShowReward") {
        return false;
    }
    engine_.log().info("ad host: ADShowReward(" + std::string(arg) + ")");
    // With AdAnswer::none the call still succeeds, but no answer ever follows. Otherwise a request
    // at 10.0 s with a delay of 2 s falls due at 12.0 s.
    if (config_.answer != AdAnswer::none) {
        scheduled_.push_back({engine_.time().real_time() + config_.answer_delay,
                              config_.answer == AdAnswer::reward ? reward_text : fail_text});
    }
    return true;
}

void DesktopAdHost::frame_start() {
    // Real time is a sum of frame steps, so the due moment may be missed by a rounding error.
    constexpr double tolerance = 1e-9;
    const double now = engine_.time().real_time();
    auto due = scheduled_.begin();
    // Stops at the first entry not yet due. With entries due at 2.0 and 3.0 and now at 2.5, the
    // first is pushed and erased and the second waits.
    while (due != scheduled_.end() && due->due <= now + tolerance) {
        answers_.push(config_.answer_object, answer_operation, due->text);
        ++due;
    }
    scheduled_.erase(scheduled_.begin(), due);
}

}  // namespace viza
