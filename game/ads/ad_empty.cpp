/*
 * Carries the game's ad requests to the Android activity and turns the answers into rewards. A
 * reward runs in steps: a caller stores onReward, ADShowReward sends the request, and
 * ReceiveRewardFromAndroid runs the handler on the exact award text and sets the time scale back
 * to 1. The handler and the dialogs are looked up through Instance, which awake sets, so awake has
 * to run first. Calls to the activity's methods go through send, one table row at a time.
 */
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
constexpr std::string_view loop_dialog_path = "CustomCanvas/Panel/LoopDialog";
constexpr std::string_view reward_dialog_path = "CustomCanvas/Panel/RewardDialog";

// The rows the bridge's own members make; a name missing from the table fails the build here.
constexpr const AdCall& native_call = *find_ad_call("ADShowNative");
constexpr const AdCall& interstitial_call = *find_ad_call("ADShowChaPing");
constexpr const AdCall& reward_call = *find_ad_call("ADShowReward");
}  // namespace

// Rows marked own are bound here to their members; describe_calls adds the plain rows and the
// twins. The cast on ShowRewardPanel picks the overload that takes only a string, because the
// overloaded name alone is ambiguous.
void AdEmpty::describe(TypeInfo<AdEmpty>& t) {
    t.field("AdTag", &AdEmpty::AdTag)
        .field("Loading1", &AdEmpty::Loading1)
        .field("Loading2", &AdEmpty::Loading2)
        .field("RewardButton", &AdEmpty::RewardButton)
        .operation(std::string(native_call.operation), &AdEmpty::ADShowNative)
        .operation(std::string(interstitial_call.operation), &AdEmpty::ADShowChaPing)
        .operation(std::string(reward_call.operation), &AdEmpty::ADShowReward)
        .operation(std::string(ad_reward_answer), &AdEmpty::ReceiveRewardFromAndroid)
        .operation("SetAdTagToTrue", &AdEmpty::SetAdTagToTrue)
        .operation("ShowRewardPanel",
                   static_cast<void (AdEmpty::*)(const std::string&)>(&AdEmpty::ShowRewardPanel))
        .operation("Btn_Yes", &AdEmpty::Btn_Yes)
        .operation("Btn_No", &AdEmpty::Btn_No)
        .operation("ShowLoopDialog", &AdEmpty::ShowLoopDialog)
        .operation("Btn_YesLoop", &AdEmpty::Btn_YesLoop)
        .operation("Btn_NoLoop", &AdEmpty::Btn_NoLoop)
        .operation("SetRewardButton", &AdEmpty::SetRewardButton);
    describe_calls(t, std::make_index_sequence<std::size(ad_calls)>{});
}

// Walks the table at compile time, because call_row takes its row as a template argument. The
// integral_constant lets the lambda deduce Row. ADShowKaiPing, plain with a twin, gets two names
// for one function; ADShowNative, own with a twin, gets only ADShowNative_Static here;
// ADShowReward gets nothing.
template <std::size_t... Rows>
void AdEmpty::describe_calls(TypeInfo<AdEmpty>& t, std::index_sequence<Rows...>) {
    auto row = [&t]<std::size_t Row>(std::integral_constant<std::size_t, Row>) {
        constexpr const AdCall& call = ad_calls[Row];
        if constexpr (call.form == AdCall::Form::plain) {
            t.operation(std::string(call.operation), &AdEmpty::call_row<Row>);
        }
        if constexpr (call.twin) {
            t.operation(std::string(call.operation) + std::string(ad_twin_suffix),
                        &AdEmpty::call_row<Row>);
        }
    };
    (row(std::integral_constant<std::size_t, Rows>{}), ...);
}

// Passes no text, so a row bound to it must not have text_argument. ADShowReward, the one row that
// does, is own and has no twin, so describe_calls never binds it here.
template <std::size_t Row>
void AdEmpty::call_row() {
    send(engine(), ad_calls[Row]);
}

// --- creation -------------------------------------------------------------------------------

void AdEmpty::awake() {
    Log& log = engine().log();
    log.info("awake()...");
    // A second bridge destroys its whole game object and returns before it touches Instance, the
    // vendor or the allow list, so the first one stays in charge.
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
    // A missing field or an unknown name keeps VIVO: "OPPO" gives OPPO, but "OPPO " with a
    // trailing space matches no row and value_or falls back.
    if (std::optional<std::string> name = android->activity().read_static_string(ad_vendor_field)) {
        platform = ad_vendor_named(*name).value_or(platform);
    }
    // What the ad host and controls outside the game's own code may call on this object; the
    // answer queue refuses everything else.
    for (const std::string& operation : ad_host_allowed_operations()) {
        // The permission is given under the name the object has at this moment, so that name must
        // be the one the host addresses its answers to.
        android->answers().allow(game_object().name(), {operation});
    }
}

void AdEmpty::start() {
    engine().log().set_enabled(false);
}

// --- calls to the ad host ---------------------------------------------------------------------

bool AdEmpty::send(Engine& engine, const AdCall& call, std::string_view arg) {
    // Logged before the bridge is looked up, so a request leaves its line even when it cannot be
    // sent. For the award "Reward" the line is "ADShowReward:Reward"; ADShowQuit has an empty
    // log_line and writes nothing.
    if (!call.log_line.empty()) {
        engine.log().info(std::string(call.log_line) +
                          (call.text_argument ? std::string(arg) : std::string()));
    }
    AndroidBridge* android = engine.service<AndroidBridge>();
    if (!android) {
        return false;
    }
    return call.text_argument ? android->activity().call(call.method, arg)
                              : android->activity().call(call.method);
}

// Accepts the twin's name or the original's: "ADShowNative_Static" and "ADShowNative" find the
// same row, and both send the bare call without the vendor check. "Btn_CloseNativeAd_Static" finds
// no row, and ADShowReward is refused because there is no string to pass.
bool AdEmpty::call_static(Engine& engine, std::string_view operation) {
    const AdCall* call = find_ad_call(operation);
    if (!call || call->text_argument) {
        engine.log().error("AdEmpty::call_static: \"" + std::string(operation) +
                           "\" is not a call to the ad host without argument (see ad_calls.h)");
        return false;
    }
    return send(engine, *call);
}

// Passing true for apply overrides the vendor check, as ShowLoopDialog does; with false, any
// vendor but MI gets only a log line.
void AdEmpty::ADShowNative(bool apply) {
    if (platform == platformName::MI || apply) {
        send(engine(), native_call);
    } else {
        engine().log().info("非小米平台，原生已禁用");
    }
}

void AdEmpty::ADShowChaPing() {
    if (platform == platformName::OPPO) {
        // Sent directly, because ADShowNative without its override would drop the call on OPPO.
        send(engine(), native_call);
        engine().log().info("OPPO平台插屏自动转化为原生");
    } else {
        send(engine(), interstitial_call);
    }
}

void AdEmpty::ADShowReward(const std::string& award) {
    // With AdTag false the host is not asked: the award itself is handed over as the answer, so
    // "Reward" grants before this call returns.
    if (!AdTag) {
        engine().log().info(std::string(reward_call.log_line) + award);
        ReceiveRewardFromAndroid(award);
        return;
    }
    // A request that never reached the ad host will never be answered, and the game was paused
    // for it: answer it here as the failure it is.
    if (!send(engine(), reward_call, award)) {
        ReceiveRewardFromAndroid(std::string(ad_fail_text));
    }
}

// --- answers ----------------------------------------------------------------------------------

void AdEmpty::ReceiveRewardFromAndroid(const std::string& rewardIndex) {
    // Only the exact award grants; a text containing "fail", or any other text, grants nothing.
    if (rewardIndex == ad_reward_text) {
        if (!Instance) {
            report(
                "a reward arrived but there is no live bridge (AdEmpty::Instance) to hold its "
                "handler");
        } else if (Instance->onReward) {
            // A copy runs, so a handler that installs the next one does not destroy itself
            // while it runs.
            std::function<void()> handler = Instance->onReward;
            // An exception must not leave this function, or the handler would stay installed and
            // the time scale would not be reset below.
            try {
                handler();
            } catch (const std::exception& e) {
                report(std::string("the reward handler failed: ") + e.what());
            } catch (...) {
                report("the reward handler failed");
            }
            // Tested again because the handler may have destroyed the bridge. Clearing the handler
            // makes it pay once: a second "Reward" with no new offer finds nothing to run.
            if (Instance) {
                Instance->onReward = nullptr;
            }
        }
    }
    // Reached for failures too, because Btn_Yes and Btn_YesLoop set the time scale to 0 before
    // they ask for the ad.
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
    // The listener holds a Ref instead of a bare pointer, so a click after this component is
    // destroyed does nothing.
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
    // Listeners are attached only when the cache is filled; doing it on each lookup would pile
    // them up, and one click would run its operation several times. If the dialog is destroyed the
    // cache reads empty, and the next lookup attaches them to the new one. A missing button is
    // reported, but the dialog is still returned.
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
    // find_dialog has already reported the missing dialog, so nothing is added here.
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

// Accepts null so that callers can pass a lookup's result straight in: without a dialog, Btn_No
// still goes on to request its ad.
void AdEmpty::set_dialog_active(GameObject* dialog, bool active) {
    if (dialog) {
        dialog->set_active(active);
    }
}

// An empty text skips the dialog and asks for the ad at once; otherwise the request waits for
// Btn_Yes.
void AdEmpty::ShowRewardPanel(const std::string& dialog, std::function<void()> action) {
    if (dialog.empty()) {
        // Stored before the request, because with AdTag false the answer arrives inside
        // ADShowReward and would find no handler.
        onReward = std::move(action);
        ADShowReward(std::string(ad_reward_text));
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
    ADShowReward(std::string(ad_reward_text));
}

void AdEmpty::Btn_Yes() {
    // Time has to stop before the request. If AdTag is false or the send fails, the answer comes
    // inside ADShowReward and sets the scale to 1; pausing after that would leave the game
    // stopped.
    engine().time().set_time_scale(0);
    set_dialog_active(RewardDialog(), false);
    ADShowReward(std::string(ad_reward_text));
}

void AdEmpty::Btn_No() {
    set_dialog_active(RewardDialog(), false);
    // Goes through the member and not straight to send, so on OPPO a refusal brings the native ad.
    ADShowChaPing();
}

void AdEmpty::ShowLoopDialog() {
    // In the scene with index 0 neither the native ad nor the dialog appears.
    if (SceneManager::of(engine()).active_scene_index() == 0) {
        return;
    }
    ADShowNative(true);
    set_dialog_active(LoopDialog(), true);
}

void AdEmpty::Btn_YesLoop() {
    engine().time().set_time_scale(0);
    set_dialog_active(LoopDialog(), false);
    // Replaces any handler left by an earlier offer, so this ad cannot pay that offer out.
    onReward = [] {};
    ADShowReward(std::string(ad_reward_text));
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

// The panel is taken by value so that the coroutine keeps its own Ref across the wait; a reference
// to Input's parameter would dangle. It must be set on entry, which Input checks, and it is tested
// again afterwards because it may be destroyed during the wait.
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
