#pragma once

#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/type_registry.h"
#include "engine/platform/android_bridge.h"
#include "engine/standard/standard_engine.h"

namespace viza::test {

// The methods without argument of the test activity (java/com/viza/test/TestActivity.java).
inline constexpr const char* ad_host_methods[] = {"ADShowKaiPing",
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
                                                  "DestroyNativeAd"};

// What the ad host's answers reach: records each call with the thread it ran on.
class AnswerReceiver : public Behaviour {
public:
    static void describe(TypeInfo<AnswerReceiver>& t) {
        t.operation("ReceiveRewardFromAndroid", &AnswerReceiver::ReceiveRewardFromAndroid)
            .operation("SetAdTagToTrue", &AnswerReceiver::SetAdTagToTrue)
            .operation("SetCount", &AnswerReceiver::SetCount);
    }
    void ReceiveRewardFromAndroid(const std::string& text) {
        rewards.push_back(text);
        threads.push_back(std::this_thread::get_id());
    }
    void SetAdTagToTrue() { ++ad_tags; }
    void SetCount(int) { ++counts; }

    std::vector<std::string> rewards;
    std::vector<std::thread::id> threads;
    int ad_tags = 0;
    int counts = 0;
};

// A standard engine on a simulated 1/60 s clock (its Android bridge on the null activity until a
// test installs another), an "AdEmpty" object carrying a receiver, and the log captured.
struct PlatformEngine {
    PlatformEngine()
        : engine(EngineConfig{}), log(engine.log()), bridge(AndroidBridge::of(engine)) {
        TypeRegistry::global().add<AnswerReceiver>("TestAnswerReceiver");
        receiver = &engine.create_object("AdEmpty").add_component<AnswerReceiver>();
    }

    StandardEngine engine;
    LogCapture log;
    AndroidBridge& bridge;
    AnswerReceiver* receiver = nullptr;
};

}  // namespace viza::test
