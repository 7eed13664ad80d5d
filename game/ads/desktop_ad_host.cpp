#include "game/ads/desktop_ad_host.h"

#include "engine/core/engine.h"
#include "engine/platform/answer_queue.h"
#include "game/ads/ad_calls.h"
#include "game/ads/ad_empty.h"

namespace viza {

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
    return "none";
}

bool is_vendor_name(std::string_view text) {
    return ad_vendor_named(text).has_value();
}

DesktopAdHost::DesktopAdHost(Engine& engine, AnswerQueue& answers, DesktopAdHostConfig config)
    : engine_(engine), answers_(answers), config_(std::move(config)) {}

std::optional<std::string> DesktopAdHost::read_static_string(std::string_view field) {
    if (field == ad_vendor_field) {
        return config_.vendor;
    }
    return std::nullopt;
}

bool DesktopAdHost::call(std::string_view method) {
    if (!find_ad_method(method, false)) {
        return false;
    }
    engine_.log().info("ad host: " + std::string(method) + "()");
    return true;
}

bool DesktopAdHost::call(std::string_view method, std::string_view arg) {
    if (!find_ad_method(method, true)) {
        return false;
    }
    engine_.log().info("ad host: " + std::string(method) + "(" + std::string(arg) + ")");
    // The reward request is the one call with an argument, and the one the game waits on.
    if (config_.answer != AdAnswer::none) {
        scheduled_.push_back({engine_.time().real_time() + config_.answer_delay,
                              config_.answer == AdAnswer::reward ? ad_reward_text : ad_fail_text});
    }
    return true;
}

void DesktopAdHost::frame_start() {
    // Real time is a sum of frame steps, so the due moment may be missed by a rounding error.
    constexpr double tolerance = 1e-9;
    const double now = engine_.time().real_time();
    auto due = scheduled_.begin();
    for (; due != scheduled_.end() && due->due <= now + tolerance; ++due) {
        // Addressed when it is due: the bridge that asked may have been replaced since.
        if (!AdEmpty::Instance) {
            engine_.log().error("ad host: no ad bridge (AdEmpty) is alive to receive \"" +
                                std::string(due->text) + "\"; the answer is dropped");
            continue;
        }
        answers_.push(AdEmpty::Instance->game_object().name(), ad_reward_answer, due->text);
    }
    scheduled_.erase(scheduled_.begin(), due);
}

}  // namespace viza
