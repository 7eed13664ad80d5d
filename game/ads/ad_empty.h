#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "game/ads/ad_calls.h"
#include "game/ads/platform_name.h"

namespace viza {

class Engine;
class GameObject;
class Text;

// The game's one gateway to the ad host (the Java side of the Android activity), and the reward
// and loop dialogs that sit on its canvas. Gameplay and menu code call the named operations
// below on `Instance`; each applies the vendor rule, writes its log line and calls one activity
// method through the engine's AndroidBridge service. The ad host answers by name
// (`ReceiveRewardFromAndroid`, `SetAdTagToTrue`, ...) through the bridge's answer queue, addressed
// to this object by its name; only the operations the bridge allows in awake (from the table in
// ad_calls.h) get through.
//
// Persistent singleton: the first bridge created registers itself in `Instance` and moves its
// object to the persistent scene; a later one (a scene carrying it loaded again) logs "销毁自身"
// and destroys its own object at creation, leaving the first bridge, its vendor and `AdTag` as
// they were. On its first frame the registered bridge switches the whole engine log off.
//
// Calls to the ad host never fail towards the game: without the AndroidBridge service, an
// activity or the method, each call is a quiet no-op. The one exception is a reward request,
// which would otherwise leave the game paused forever: a request that cannot be made is handled
// at once as a "fail" answer (nothing granted, time scale 1, the handler stays pending). A slow
// answer is not a failure; the game stays paused until it comes.
//
// Expected hierarchy below the bridge's object (missing pieces are error lines, never crashes):
//   CustomCanvas/Panel/LoopDialog    with Button_No, Button_Yes (Button)
//   CustomCanvas/Panel/RewardDialog  with Button_No, Button_Yes (Button), Text_Dialog (Text)
class AdEmpty : public Behaviour {
public:
    static void describe(TypeInfo<AdEmpty>& t);

    // The one live bridge; empty until the first bridge is created, and again once its object
    // is destroyed. Check it at every use.
    static inline Ref<AdEmpty> Instance;

    // --- scene data ---------------------------------------------------------------------------
    // True: reward requests go to the ad host. False: a reward request is answered at once with
    // its own award text, without the ad host. Nothing sets it back to false.
    bool AdTag = false;
    Ref<GameObject> Loading1;      // loading panel shown when a new game starts
    Ref<GameObject> Loading2;      // loading panel shown when the wardrobe opens
    Ref<GameObject> RewardButton;  // the main menu's reward button

    // The pending reward handler, run (then cleared) by a "Reward" answer. An answer that grants
    // nothing leaves it pending; the next reward offer replaces it. Runs on the main thread.
    std::function<void()> onReward;

    // The phone vendor read from the activity when the first bridge was created; VIVO when the
    // activity gave none or a value other than "MI", "VIVO" or "OPPO" (case-sensitive).
    platformName CurrentPlatform() const { return platform; }

    // --- calls to the ad host ------------------------------------------------------------------
    // Every call is a row of the table in ad_calls.h: its operation by name, the activity method,
    // the log line written before it, whether it has a `_Static` twin and whether the ad host may
    // call it. The plain rows are operations by name only (nothing in the game's code calls
    // them; scene data, the ad host and send_message reach them). The three below do more than
    // their call.
    void ADShowNative(bool apply);  // native ad, only on MI or when `apply` is true
    void ADShowChaPing();           // interstitial ad; on OPPO a native ad instead
    // Rewarded ad for `award` (every caller in the game passes "Reward"). With `AdTag` false,
    // or when the request cannot reach the ad host, the answer is handled before this returns.
    void ADShowReward(const std::string& award);

    // The call of `operation` (a row's operation or its twin, "YinSiZhengCe_Static") without any
    // vendor rule, as the twins make it: ADShowChaPing_Static sends "ADShowChaPing" even on OPPO,
    // ADShowNative_Static sends "ADShowNative" on every vendor. Needs no bridge, only the engine
    // whose AndroidBridge service it uses. False when the call could not be made; an operation
    // that is no such call (or one that takes an argument) is also an error line.
    static bool call_static(Engine& engine, std::string_view operation);

    // --- answers from the ad host ------------------------------------------------------------
    // `rewardIndex` is outside input: any bytes, any length. Only "Reward" exactly grants (runs
    // and clears the pending handler of `Instance`); a text containing "fail", or anything else,
    // grants nothing. The time scale is 1 afterwards in every case, even when the handler throws
    // (that is logged as an error line).
    void ReceiveRewardFromAndroid(const std::string& rewardIndex);
    void SetAdTagToTrue();

    // --- dialogs -------------------------------------------------------------------------------
    // The loop and reward dialogs below `Instance`, found on first use and kept; the lookup that
    // finds one gives its Button_No and Button_Yes their one click handler each (loop dialog:
    // Btn_NoLoop, Btn_YesLoop; reward dialog: Btn_No, Btn_Yes). nullptr, with an error line,
    // when there is no bridge or no such child.
    GameObject* LoopDialog();
    GameObject* RewardDialog();
    // The text element of "Text_Dialog" below the reward dialog, looked up on each use; nullptr
    // (error line) when missing.
    Text* DialogText();

    // With a text: shows the reward dialog with `dialog` and makes `action` the pending handler.
    // With an empty text: no dialog; `action` becomes the pending handler and the reward request
    // goes out at once, leaving the time scale as it is.
    void ShowRewardPanel(const std::string& dialog, std::function<void()> action);
    // Shows the reward dialog with `dialog`, a handler that grants nothing pending, and sends the
    // reward request at once while the dialog stays on screen.
    void ShowRewardPanel(const std::string& dialog);
    void Btn_Yes();      // pauses the game (time scale 0), closes the dialog, requests the reward
    void Btn_No();       // closes the dialog, requests an interstitial; the handler stays pending
    void Btn_YesLoop();  // as Btn_Yes for the loop dialog, with a handler that grants nothing
    void Btn_NoLoop();   // closes the loop dialog, requests an interstitial
    // Shows `LoadingPanle` now and hides it 2 seconds of real time later (time scale 0 does not
    // hold it), from a sequence on the bridge's own persistent object, so a scene change in
    // between does not stop it. Returns at once.
    void Input(Ref<GameObject> LoadingPanle);
    void SetRewardButton(bool value);  // shows or hides `RewardButton`

protected:
    void awake() override;
    void start() override;

private:
    // Outside the main menu scene (index 0): requests a native ad and shows the loop dialog.
    // Reached by name only (the ad host or scene data).
    void ShowLoopDialog();

    // Writes the call's log line (followed by `arg` for a call with an argument; none when
    // empty), then calls its method on the activity. False when the call could not be made, for
    // whatever reason.
    static bool send(Engine& engine, const AdCall& call, std::string_view arg = {});
    // Row `Row` of the table as an operation by name (the plain operations and the twins).
    template <std::size_t Row>
    void call_row();
    template <std::size_t... Rows>
    static void describe_calls(TypeInfo<AdEmpty>& t, std::index_sequence<Rows...>);

    GameObject* find_dialog(Ref<GameObject>& cache, std::string_view path, void (AdEmpty::*on_no)(),
                            void (AdEmpty::*on_yes)());
    void attach_click(GameObject& dialog, std::string_view button, void (AdEmpty::*op)());
    void set_dialog_active(GameObject* dialog, bool active);
    Routine show_loading_panel(Ref<GameObject> panel);
    void report(std::string_view problem);

    static inline platformName platform = platformName::VIVO;
    Ref<GameObject> loopDialog;
    Ref<GameObject> rewardDialog;
};

}  // namespace viza
