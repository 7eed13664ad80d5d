#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/activity_bridge.h"

namespace viza {

class Engine;
class AnswerQueue;

// How the desktop ad host answers a rewarded-ad request.
enum class AdAnswer {
    reward,  // "Reward": the ad was watched to the end
    fail,    // "fail": the ad could not be shown
    none,    // never answers, like an ad the player leaves open
};

// "reward" | "fail" | "none" (exactly, lower case); nullopt for anything else.
std::optional<AdAnswer> parse_ad_answer(std::string_view text);
const char* ad_answer_name(AdAnswer answer);
// The vendors the activity reports in its "platformName" field: "MI", "VIVO", "OPPO", exactly.
bool is_vendor_name(std::string_view text);

struct DesktopAdHostConfig {
    // Read back as the activity's "platformName". Any text is taken (a test may hand the game a
    // vendor it does not know); command lines should check it with is_vendor_name.
    std::string vendor = "VIVO";
    AdAnswer answer = AdAnswer::reward;
    double answer_delay = 0.5;  // seconds of the engine's real time from request to answer
};

// The ad host of desktop and headless runs: stands in for the device's activity. It knows the
// activity's methods from the game's table of ad calls (ad_calls.h), writes each request to the
// log as "ad host: NAME()" or "ad host: ADShowReward(award)", and shows nothing. A method it does
// not know, or a known one with the wrong arguments, is refused quietly (false), as on a device.
//
// A reward request is answered `answer_delay` seconds of real time later (real time keeps running
// at time scale 0, which is how the game waits for an ad), at the start of the first frame that
// reaches it, through `answers`: "Reward", "fail", or nothing, as configured. The answer goes to
// the bridge's own object (that of AdEmpty::Instance when the answer is due, whatever its name
// in the scene data) as "ReceiveRewardFromAndroid"; with no bridge alive by then it is dropped
// with an error line. Every request gets its own answer. Real time comes from the engine's
// clock, so headless runs stay deterministic.
// Holds references to `engine` and `answers`, which must outlive it.
class DesktopAdHost : public ActivityBridge {
public:
    DesktopAdHost(Engine& engine, AnswerQueue& answers, DesktopAdHostConfig config = {});

    std::optional<std::string> read_static_string(std::string_view field) override;
    bool call(std::string_view method) override;
    bool call(std::string_view method, std::string_view arg) override;
    void frame_start() override;

    const DesktopAdHostConfig& config() const { return config_; }
    // Applies to requests made from now on; answers already scheduled keep their text.
    void set_answer(AdAnswer answer) { config_.answer = answer; }
    void set_vendor(std::string vendor) { config_.vendor = std::move(vendor); }

private:
    struct Scheduled {
        double due;  // engine real time
        std::string_view text;
    };
    Engine& engine_;
    AnswerQueue& answers_;
    DesktopAdHostConfig config_;
    std::vector<Scheduled> scheduled_;  // in request order, so also in due order
};

}  // namespace viza
