#pragma once

#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/type_registry.h"
#include "engine/platform/android_bridge.h"
#include "engine/standard/standard_engine.h"

namespace viza::test {

// Every activity method the ad host must answer to, without an argument, written out here on
// purpose rather than taken from the engine: the tests hold the contract themselves.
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

// An engine on a simulated 1/60 s clock with the Android bridge added (desktop host by default),
// an "AdEmpty" object carrying a receiver, and the log captured.
struct PlatformEngine {
    PlatformEngine()
        : engine(EngineConfig{}),
          log(engine.log()),
          bridge(engine.add_service(std::make_unique<AndroidBridge>(engine))) {
        TypeRegistry::global().add<AnswerReceiver>("TestAnswerReceiver");
        receiver = &engine.create_object("AdEmpty").add_component<AnswerReceiver>();
    }

    StandardEngine engine;
    LogCapture log;
    AndroidBridge& bridge;
    AnswerReceiver* receiver = nullptr;
};

}  // namespace viza::test
