#include "game/ads/ad_empty.h"

#include <exception>
#include <optional>
#include <utility>

#include "engine/core/engine.h"
#include "engine/platform/android_bridge.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/standard_ui.h"

namespace viza {

namespace {
constexpr std::string_view reward_award = "Reward";
constexpr std::string_view fail_answer = "fail";
constexpr std::string_view loop_dialog_path = "CustomCanvas/Panel/LoopDialog";
constexpr std::string_view reward_dialog_path = "CustomCanvas/Panel/RewardDialog";
}  // namespace

void AdEmpty::describe(TypeInfo<AdEmpty>& t) {
    t.field("AdTag", &AdEmpty::AdTag)
        .field("Loading1", &AdEmpty::Loading1)
        .field("Loading2", &AdEmpty::Loading2)
        .field("RewardButton", &AdEmpty::RewardButton)
        .operation("ADShowKaiPing", &AdEmpty::ADShowKaiPing)
        .operation("ADShowBanner", &AdEmpty::ADShowBanner)
        .operation("ADShowNative", &AdEmpty::ADShowNative)
        .operation("ADShowNative_IntervalTime", &AdEmpty::ADShowNative_IntervalTime)
        .operation("ADShowNative_IntervalNumber", &AdEmpty::ADShowNative_IntervalNumber)
        .operation("ADShowChaPing", &AdEmpty::ADShowChaPing)
        .operation("ADShowQuit", &AdEmpty::ADShowQuit)
        .operation("ADShowMoreExciting", &AdEmpty::ADShowMoreExciting)
        .operation("ADShowMobileType", &AdEmpty::ADShowMobileType)
        .operation("YinSiZhengCe", &AdEmpty::YinSiZhengCe)
        .operation("ADShowReward", &AdEmpty::ADShowReward)
        .operation("ADShowKaiPing_Static", &AdEmpty::call_static<&AdEmpty::ADShowKaiPing_Static>)
        .operation("ADShowBanner_Static", &AdEmpty::call_static<&AdEmpty::ADShowBanner_Static>)
        .operation("ADShowNative_Static", &AdEmpty::call_static<&AdEmpty::ADShowNative_Static>)
        .operation("ADShowNative_IntervalTime_Static",
                   &AdEmpty::call_static<&AdEmpty::ADShowNative_IntervalTime_Static>)
        .operation("ADShowNative_IntervalNumber_Static",
                   &AdEmpty::call_static<&AdEmpty::ADShowNative_IntervalNumber_Static>)
        .operation("ADShowChaPing_Static", &AdEmpty::call_static<&AdEmpty::ADShowChaPing_Static>)
        .operation("ADShowQuit_Static", &AdEmpty::call_static<&AdEmpty::ADShowQuit_Static>)
        .operation("ADShowMoreExciting_Static",
                   &AdEmpty::call_static<&AdEmpty::ADShowMoreExciting_Static>)
        .operation("ADShowMobileType_Static",
                   &AdEmpty::call_static<&AdEmpty::ADShowMobileType_Static>)
        .operation("YinSiZhengCe_Static", &AdEmpty::call_static<&AdEmpty::YinSiZhengCe_Static>)
        .operation("Btn_DisableShowBanner", &AdEmpty::Btn_DisableShowBanner)
        .operation("Btn_EnableShowBanner", &AdEmpty::Btn_EnableShowBanner)
        .operation("Btn_CloseNativeAd", &AdEmpty::Btn_CloseNativeAd)
        .operation("ReceiveRewardFromAndroid", &AdEmpty::ReceiveRewardFromAndroid)
        .operation("SetAdTagToTrue", &AdEmpty::SetAdTagToTrue)
        .operation("ShowRewardPanel",
                   static_cast<void (AdEmpty::*)(const std::string&)>(&AdEmpty::ShowRewardPanel))
        .operation("Btn_Yes", &AdEmpty::Btn_Yes)
        .operation("Btn_No", &AdEmpty::Btn_No)
        .operation("ShowLoopDialog", &AdEmpty::ShowLoopDialog)
        .operation("Btn_YesLoop", &AdEmpty::Btn_YesLoop)
        .operation("Btn_NoLoop", &AdEmpty::Btn_NoLoop)
        .operation("SetRewardButton", &AdEmpty::SetRewardButton);
}

template <void (*Twin)(Engine&)>
void AdEmpty::call_static() {
    Twin(engine());
}

// --- creation -------------------------------------------------------------------------------

void AdEmpty::awake() {
    Log& log = engine().log();
    log.info("awake()...");
    if (Instance && Instance.get() != this) {
        log.info("销毁自身");
        engine().destroy(&game_object());
        return;
    }
    log.info("赋值自身instance");
    Instance = this;
    engine().dont_destroy_on_load(game_object());

    // The vendor belongs to the bridge that registers: starting again from VIVO changes nothing
    // in a run of the game (one bridge registers, once) and keeps runs that build several engines
    // in one process (tests) from inheriting a previous run's vendor.
    platform = platformName::VIVO;
    AndroidBridge* android = engine().service<AndroidBridge>();
    if (!android) {
        return;
    }
    if (std::optional<std::string> vendor =
            android->activity().read_static_string("platformName")) {
        if (*vendor == "MI") {
            platform = platformName::MI;
        } else if (*vendor == "VIVO") {
            platform = platformName::VIVO;
        } else if (*vendor == "OPPO") {
            platform = platformName::OPPO;
        }
    }
    // What the ad host and controls outside the game's own code may call on this object; the
    // answer queue refuses everything else.
    android->answers().allow(game_object().name(), {"ReceiveRewardFromAndroid",
                                                    "SetAdTagToTrue",
                                                    "ShowLoopDialog",
                                                    "ADShowKaiPing",
                                                    "ADShowBanner",
                                                    "ADShowNative_IntervalTime",
                                                    "ADShowNative_IntervalNumber",
                                                    "ADShowQuit",
                                                    "ADShowMoreExciting",
                                                    "ADShowMobileType",
                                                    "YinSiZhengCe",
                                                    "ADShowKaiPing_Static",
                                                    "ADShowBanner_Static",
                                                    "ADShowNative_Static",
                                                    "ADShowNative_IntervalTime_Static",
                                                    "ADShowNative_IntervalNumber_Static",
                                                    "ADShowChaPing_Static",
                                                    "ADShowQuit_Static",
                                                    "ADShowMoreExciting_Static",
                                                    "ADShowMobileType_Static",
                                                    "YinSiZhengCe_Static",
                                                    "Btn_DisableShowBanner",
                                                    "Btn_EnableShowBanner",
                                                    "Btn_CloseNativeAd"});
}

void AdEmpty::start() {
    engine().log().set_enabled(false);
}

// --- calls to the ad host ---------------------------------------------------------------------

bool AdEmpty::send(Engine& engine, std::string_view log_line, std::string_view method) {
    if (!log_line.empty()) {
        engine.log().info(log_line);
    }
    AndroidBridge* android = engine.service<AndroidBridge>();
    return android && android->activity().call(method);
}

bool AdEmpty::send(Engine& engine, std::string_view log_line, std::string_view method,
                   std::string_view arg) {
    if (!log_line.empty()) {
        engine.log().info(log_line);
    }
    AndroidBridge* android = engine.service<AndroidBridge>();
    return android && android->activity().call(method, arg);
}

void AdEmpty::ADShowKaiPing_Static(Engine& engine) {
    send(engine, "ADShowKaiPing", "ADShowKaiPing");
}
void AdEmpty::ADShowBanner_Static(Engine& engine) {
    send(engine, "ADShowBanner", "ADShowBanner");
}
void AdEmpty::ADShowNative_Static(Engine& engine) {
    send(engine, "ADShowNative", "ADShowNative");
}
void AdEmpty::ADShowNative_IntervalTime_Static(Engine& engine) {
    send(engine, "ADShowNative_IntervalTime", "ADShowNative_IntervalTime");
}
void AdEmpty::ADShowNative_IntervalNumber_Static(Engine& engine) {
    send(engine, "ADShowNative_IntervalNumber", "ADShowNative_IntervalNumber");
}
void AdEmpty::ADShowChaPing_Static(Engine& engine) {
    send(engine, "ADShowChaPing", "ADShowChaPing");
}
void AdEmpty::ADShowQuit_Static(Engine& engine) {
    send(engine, {}, "ADShowQuit");
}
void AdEmpty::ADShowMoreExciting_Static(Engine& engine) {
    send(engine, "ADShowMoreExciting", "MoreExciting");
}
void AdEmpty::ADShowMobileType_Static(Engine& engine) {
    send(engine, "ADShowMobileType", "ADShowMobileType");
}
void AdEmpty::YinSiZhengCe_Static(Engine& engine) {
    send(engine, "YinSiZhengCe", "YinSiZhengCe");
}

void AdEmpty::ADShowKaiPing() {
    ADShowKaiPing_Static(engine());
}
void AdEmpty::ADShowBanner() {
    ADShowBanner_Static(engine());
}
void AdEmpty::ADShowNative_IntervalTime() {
    ADShowNative_IntervalTime_Static(engine());
}
void AdEmpty::ADShowNative_IntervalNumber() {
    ADShowNative_IntervalNumber_Static(engine());
}
void AdEmpty::ADShowQuit() {
    ADShowQuit_Static(engine());
}
void AdEmpty::ADShowMoreExciting() {
    ADShowMoreExciting_Static(engine());
}
void AdEmpty::ADShowMobileType() {
    ADShowMobileType_Static(engine());
}
void AdEmpty::YinSiZhengCe() {
    YinSiZhengCe_Static(engine());
}

void AdEmpty::ADShowNative(bool apply) {
    if (platform == platformName::MI || apply) {
        ADShowNative_Static(engine());
    } else {
        engine().log().info("非小米平台，原生已禁用");
    }
}

void AdEmpty::ADShowChaPing() {
    if (platform == platformName::OPPO) {
        ADShowNative_Static(engine());
        engine().log().info("OPPO平台插屏自动转化为原生");
    } else {
        ADShowChaPing_Static(engine());
    }
}

void AdEmpty::ADShowReward(const std::string& award) {
    const std::string line = "ADShowReward:" + award;
    if (!AdTag) {
        engine().log().info(line);
        ReceiveRewardFromAndroid(award);
        return;
    }
    // A request that never reached the ad host will never be answered, and the game was paused
    // for it: answer it here as the failure it is.
    if (!send(engine(), line, "ADShowReward", award)) {
        ReceiveRewardFromAndroid(std::string(fail_answer));
    }
}

void AdEmpty::Btn_DisableShowBanner() {
    send(engine(), "DisableShowBanner", "DisableShowBanner");
}
void AdEmpty::Btn_EnableShowBanner() {
    send(engine(), "EnableShowBanner", "EnableShowBanner");
}
void AdEmpty::Btn_CloseNativeAd() {
    send(engine(), "CloseNativeAd", "DestroyNativeAd");
}

// --- answers ----------------------------------------------------------------------------------

void AdEmpty::ReceiveRewardFromAndroid(const std::string& rewardIndex) {
    // Only the exact award grants; a text containing "fail", or any other text, grants nothing.
    if (rewardIndex == reward_award) {
        if (!Instance) {
            report(
                "a reward arrived but there is no live bridge (AdEmpty::Instance) to hold its "
                "handler");
        } else if (Instance->onReward) {
            // A copy runs, so a handler that installs the next one does not destroy itself
            // while it runs.
            std::function<void()> handler = Instance->onReward;
            try {
                handler();
            } catch (const std::exception& e) {
                report(std::string("the reward handler failed: ") + e.what());
            } catch (...) {
                report("the reward handler failed");
            }
            if (Instance) {
                Instance->onReward = nullptr;
            }
        }
    }
    engine().time().set_time_scale(1);
}

void AdEmpty::SetAdTagToTrue() {
    AdTag = true;
}

// --- dialogs ----------------------------------------------------------------------------------

void AdEmpty::report(std::string_view problem) {
    engine().log().error("AdEmpty on \"" + object_path(game_object()) +
                         "\": " + std::string(problem));
}

void AdEmpty::attach_click(GameObject& dialog, std::string_view button, void (AdEmpty::*op)()) {
    Transform* child = dialog.transform().find(button);
    Button* b = child ? child->game_object().get_component<Button>() : nullptr;
    if (!b) {
        report("dialog \"" + object_path(dialog) + "\" has no " + std::string(button) +
               (child ? " Button component" : " child") + "; that button does nothing");
        return;
    }
    b->add_listener([self = Ref<AdEmpty>(this), op] {
        if (self) {
            (self.get()->*op)();
        }
    });
}

GameObject* AdEmpty::find_dialog(Ref<GameObject>& cache, std::string_view path,
                                 void (AdEmpty::*on_no)(), void (AdEmpty::*on_yes)()) {
    if (cache) {
        return cache.get();
    }
    if (!Instance) {
        report("no live bridge (AdEmpty::Instance) to find \"" + std::string(path) + "\" below");
        return nullptr;
    }
    Transform* found = Instance->transform().find(path);
    if (!found) {
        report("no \"" + std::string(path) + "\" below the bridge");
        return nullptr;
    }
    cache = &found->game_object();
    attach_click(*cache, "Button_No", on_no);
    attach_click(*cache, "Button_Yes", on_yes);
    return cache.get();
}

GameObject* AdEmpty::LoopDialog() {
    return find_dialog(loopDialog, loop_dialog_path, &AdEmpty::Btn_NoLoop, &AdEmpty::Btn_YesLoop);
}

GameObject* AdEmpty::RewardDialog() {
    return find_dialog(rewardDialog, reward_dialog_path, &AdEmpty::Btn_No, &AdEmpty::Btn_Yes);
}

Text* AdEmpty::DialogText() {
    GameObject* dialog = RewardDialog();
    if (!dialog) {
        return nullptr;
    }
    Transform* child = dialog->transform().find("Text_Dialog");
    Text* text = child ? child->game_object().get_component<Text>() : nullptr;
    if (!text) {
        report("the reward dialog has no Text_Dialog" +
               std::string(child ? " Text component" : " child") + "; its text stays as it was");
    }
    return text;
}

void AdEmpty::set_dialog_active(GameObject* dialog, bool active) {
    if (dialog) {
        dialog->set_active(active);
    }
}

void AdEmpty::ShowRewardPanel(const std::string& dialog, std::function<void()> action) {
    if (dialog.empty()) {
        onReward = std::move(action);
        ADShowReward(std::string(reward_award));
        return;
    }
    if (Text* text = DialogText()) {
        text->set_text(dialog);
    }
    set_dialog_active(RewardDialog(), true);
    onReward = std::move(action);
}

void AdEmpty::ShowRewardPanel(const std::string& dialog) {
    // The offers this form is used for (coins, health, diamonds, a skin, a revive, a slot, a
    // character, a map, each named by its "观看广告…" text) grant nothing yet.
    onReward = [] {};
    if (Text* text = DialogText()) {
        text->set_text(dialog);
    }
    set_dialog_active(RewardDialog(), true);
    ADShowReward(std::string(reward_award));
}

void AdEmpty::Btn_Yes() {
    engine().time().set_time_scale(0);
    set_dialog_active(RewardDialog(), false);
    ADShowReward(std::string(reward_award));
}

void AdEmpty::Btn_No() {
    set_dialog_active(RewardDialog(), false);
    ADShowChaPing();
}

void AdEmpty::ShowLoopDialog() {
    if (SceneManager::of(engine()).active_scene_index() == 0) {
        return;
    }
    ADShowNative(true);
    set_dialog_active(LoopDialog(), true);
}

void AdEmpty::Btn_YesLoop() {
    engine().time().set_time_scale(0);
    set_dialog_active(LoopDialog(), false);
    onReward = [] {};
    ADShowReward(std::string(reward_award));
}

void AdEmpty::Btn_NoLoop() {
    set_dialog_active(LoopDialog(), false);
    ADShowChaPing();
}

void AdEmpty::Input(Ref<GameObject> LoadingPanle) {
    if (!LoadingPanle) {
        report("Input was given no loading panel (is Loading1 or Loading2 set in the scene data?)");
        return;
    }
    start_routine(show_loading_panel(std::move(LoadingPanle)));
}

Routine AdEmpty::show_loading_panel(Ref<GameObject> panel) {
    panel->set_active(true);
    co_await WaitRealSeconds{2};
    if (!panel) {
        report("the loading panel was destroyed while it was shown; keep it below the bridge");
        co_return;
    }
    panel->set_active(false);
}

void AdEmpty::SetRewardButton(bool value) {
    if (!RewardButton) {
        report("RewardButton is not set (or was destroyed); nothing to show or hide");
        return;
    }
    RewardButton->set_active(value);
}

}  // namespace viza
