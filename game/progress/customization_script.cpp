#include "game/progress/customization_script.h"

#include <charconv>
#include <string>
#include <system_error>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/prefs/preferences.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "game/common/game_sounds.h"
#include "game/common/hud_paths.h"
#include "game/common/tags.h"
#include "game/menus/menu_controller.h"
#include "game/progress/buy_button_script.h"
#include "game/progress/points_script.h"
#include "game/progress/progress_keys.h"
#include "game/progress/wardrobe_catalogue.h"

namespace viza {

namespace {
// The two marker states differ in alpha alone: 127/255 is about 0.498, a half-transparent black,
// while 0 makes the sprite invisible without deactivating it.
const Color tab_chosen{0, 0, 0, 127.0f / 255.0f};
const Color tab_other{0, 0, 0, 0};

// The sign is tested before the cast, because a negative int turns into a huge unsigned value.
// With a size of 4, indices 0 to 3 pass while -1 and 4 fail; with a size of 0 nothing passes.
bool in_range(int n, std::size_t size) {
    return n >= 0 && static_cast<std::size_t>(n) < size;
}
}  // namespace

// The strings are the names under which scene data reaches these members, and they do not follow a
// C++ rename. An operation bound to a button has to keep its string exactly, odd spellings such as
// "PressTryAccesory" included.
void CustomizationScript::describe(TypeInfo<CustomizationScript>& t) {
    t.field("Uniform", &CustomizationScript::Uniform)
        .field("BuyUniformButtons", &CustomizationScript::BuyUniformButtons)
        .field("BuyGlassesButtons", &CustomizationScript::BuyGlassesButtons)
        .field("BuyAccButtons", &CustomizationScript::BuyAccButtons)
        .field("TryGlassesButtons", &CustomizationScript::TryGlassesButtons)
        .field("TryAccButtons", &CustomizationScript::TryAccButtons)
        .field("AccTopicSprite", &CustomizationScript::AccTopicSprite)
        .field("GlassesTopicSprite", &CustomizationScript::GlassesTopicSprite)
        .field("UniformTopicSprite", &CustomizationScript::UniformTopicSprite)
        .field("AccTopic", &CustomizationScript::AccTopic)
        .field("GlaTopic", &CustomizationScript::GlaTopic)
        .field("UniTopic", &CustomizationScript::UniTopic)
        .field("Player", &CustomizationScript::Player)
        .field("PlayerAnim", &CustomizationScript::PlayerAnim)
        .field("Accessories", &CustomizationScript::Accessories)
        .field("Glasses", &CustomizationScript::Glasses)
        .operation("PressTryUniform", &CustomizationScript::PressTryUniform)
        .operation("PressBuyUniform", &CustomizationScript::PressBuyUniform)
        .operation("PressTryGlasses", &CustomizationScript::PressTryGlasses)
        .operation("PressBuyGlasses", &CustomizationScript::PressBuyGlasses)
        .operation("PressTryAccesory", &CustomizationScript::PressTryAccesory)
        .operation("PressBuyAccesory", &CustomizationScript::PressBuyAccesory)
        .operation("AccessoriesTopic", &CustomizationScript::AccessoriesTopic)
        .operation("GlassesTopic", &CustomizationScript::GlassesTopic)
        .operation("UniformTopic", &CustomizationScript::UniformTopic)
        .operation("CheckAccessoriesStatus", &CustomizationScript::CheckAccessoriesStatus)
        .operation("AnimationPlay", &CustomizationScript::AnimationPlay)
        .operation("StartBlockingStore", &CustomizationScript::StartBlockingStore);
}

// Callers pass lambdas that capture their locals by reference, so a step has to finish before this
// returns and must not be kept for later. The template can stay in this source file because it is
// private and its callers are all here.
template <class F>
void CustomizationScript::step(const char* what, F&& fn) {
    engine().guarded(*this, what, std::forward<F>(fn));
}

// Opens the shop on the accessories tab, then shows the equipped uniform's model. The tab is set
// up before the store is looked for, so the panels are in order even when there is no store and
// the rest is skipped.
void CustomizationScript::start() {
    PScript = PointsScript::instance;
    if (AccTopic) {
        AccTopic->set_active(true);
    }
    if (GlaTopic) {
        GlaTopic->set_active(false);
    }
    if (UniTopic) {
        UniTopic->set_active(false);
    }
    if (AccTopicSprite) {
        AccTopicSprite->set_color(tab_chosen);
    }
    if (!PScript) {
        engine().log().error(
            "CustomizationScript: there is no progress store (PointsScript::instance); the "
            "wardrobe model is not shown. Is \"PointsManager\" in the main menu scene?");
        return;
    }
    const int equipped = PScript->hearUniformIndex;
    engine().log().error("PointsScript.instance.hearUniformIndex = " + std::to_string(equipped));
    // Both the index and the array slot are checked, since a slot may be left unset in the scene
    // data. If either test fails, Player keeps whatever the scene data gave it, and the animator
    // below is taken from that.
    if (in_range(equipped, Uniform.size()) && Uniform[static_cast<std::size_t>(equipped)]) {
        Player = Uniform[static_cast<std::size_t>(equipped)];
        Player->set_active(true);
    }
    PlayerAnim = Player ? Player->get_component<Animator>() : nullptr;
    if (PlayerAnim) {
        PlayerAnim->set_float("IdleStatus", 0);
    }
}

// --- tabs -------------------------------------------------------------------------------------

void CustomizationScript::show_tab(Tab tab) {
    // The tables hold pointers to the member references, so the loops act on the members
    // themselves. Each entry is compared with the wanted tab, which switches one on and the other
    // two off in a single pass: for Tab::glasses, the glasses marker gets tab_chosen and GlaTopic
    // is activated, the others get tab_other and are deactivated. Unset references are skipped.
    const std::pair<Ref<UISprite>*, Tab> markers[] = {{&AccTopicSprite, Tab::accessories},
                                                      {&GlassesTopicSprite, Tab::glasses},
                                                      {&UniformTopicSprite, Tab::uniforms}};
    for (const auto& [sprite, which] : markers) {
        if (*sprite) {
            (*sprite)->set_color(which == tab ? tab_chosen : tab_other);
        }
    }
    const std::pair<Ref<GameObject>*, Tab> panels[] = {
        {&AccTopic, Tab::accessories}, {&GlaTopic, Tab::glasses}, {&UniTopic, Tab::uniforms}};
    for (const auto& [panel, which] : panels) {
        if (*panel) {
            (*panel)->set_active(which == tab);
        }
    }
}

void CustomizationScript::AccessoriesTopic() {
    show_tab(Tab::accessories);
}

void CustomizationScript::GlassesTopic() {
    show_tab(Tab::glasses);
}

void CustomizationScript::UniformTopic() {
    show_tab(Tab::uniforms);
}

// --- presses ----------------------------------------------------------------------------------

std::optional<int> CustomizationScript::pressed_index(const char* handler) {
    // The index comes from the widget being clicked at this moment, so this works only while a
    // click is being handled. A call from elsewhere finds no widget and gets nothing back.
    Widget* widget = UiSystem::of(engine()).current_widget();
    if (!widget) {
        engine().log().error(std::string(handler) +
                             ": no wardrobe button is being clicked, so there is no item index; "
                             "bind it to a button's onClick");
        return std::nullopt;
    }
    const std::string& name = widget->game_object().name();
    int n = -1;
    const char* end = name.data() + name.size();
    // Digits only, so from_chars either takes them all or reports the value out of range.
    const bool digits_only = !name.empty() && name.find_first_not_of("0123456789") == name.npos;
    // A lone "0" is a valid index, so a leading zero counts only in longer names: "0" and "10"
    // pass, "07" is refused. This keeps one spelling for each index, as the exact name comparison
    // in BuyButtonScript expects.
    const bool leading_zero = name.size() > 1 && name[0] == '0';
    // The tests run left to right, so from_chars sees only a non-empty string of digits and can
    // fail only on a value too large for int, such as "99999999999".
    if (!digits_only || leading_zero || std::from_chars(name.data(), end, n).ec != std::errc()) {
        engine().log().error(std::string(handler) + ": the button \"" +
                             object_path(widget->game_object()) +
                             "\" is not named by an item index (\"0\", \"1\", ...); press refused");
        return std::nullopt;
    }
    return n;
}

// Callers use the result to index both arrays without another bounds check, so it has to be below
// both sizes. With 12 buttons but 9 ownership entries, item 8 passes and item 9 is refused.
std::optional<int> CustomizationScript::pressed_item(const char* handler, std::size_t buttons,
                                                     std::size_t owned) {
    std::optional<int> n = pressed_index(handler);
    if (!n) {
        return std::nullopt;
    }
    if (!in_range(*n, buttons) || !in_range(*n, owned)) {
        engine().log().error(std::string(handler) + ": item " + std::to_string(*n) + " is beyond " +
                             std::to_string(buttons) + " buttons or " + std::to_string(owned) +
                             " ownership entries; press refused");
        return std::nullopt;
    }
    return n;
}

namespace {
// The store for a press, refreshed from the live instance; null with an error line.
PointsScript* store_for(Ref<PointsScript>& cached, Engine& engine, const char* handler) {
    // The cached reference is replaced only when it is empty, so a press still finds a store that
    // appeared after start() ran.
    if (!cached) {
        cached = PointsScript::instance;
    }
    if (!cached) {
        engine.log().error(std::string(handler) +
                           ": there is no progress store (PointsScript::instance); press refused");
    }
    return cached.get();
}
}  // namespace

void CustomizationScript::take_coins(int price) {
    PScript->coinsCount = PointsScript::saturated_sum(PScript->coinsCount, -price);
    Preferences::of(engine()).set_int(progress_keys::SavedCoins, PScript->coinsCount);
    step("CoinCheck", [&] { PScript->CoinCheck(); });
    GameSounds::play(&PScript->game_object(), GameSound::coin_spent);
}

void CustomizationScript::PressBuyUniform() {
    uniform_press("PressBuyUniform", false);
}

void CustomizationScript::PressTryUniform() {
    uniform_press("PressTryUniform", true);
}

// Buying and trying a uniform share this whole path, and `trying` affects only tryUniformButtonID
// and the log text. An owned uniform is equipped for free; an unowned one is paid for, marked
// owned and equipped.
void CustomizationScript::uniform_press(const char* handler, bool trying) {
    PointsScript* store = store_for(PScript, engine(), handler);
    if (!store) {
        return;
    }
    // Both kinds of press are checked against BuyUniformButtons, as uniforms have no separate
    // array of try buttons.
    const std::optional<int> item =
        pressed_item(handler, BuyUniformButtons.size(), store->UniformsBools.size());
    if (!item) {
        return;
    }
    const int n = *item;
    // Reloads coinsCount from the preferences, so the price test below compares with the saved
    // balance and not with an older copy.
    store->CoinCheck();
    buyUniformButtonId = n;
    if (trying) {
        tryUniformButtonID = n;
    }
    // The `bought` text is used for a buy press only; a try press logs the equipped index instead.
    // It is read when the lambda is called, so the new index appears if the assignment came first.
    auto log_line = [&](const char* bought) {
        engine().log().error(trying ? "PScript.hearUniformIndex  = " +
                                          std::to_string(store->hearUniformIndex)
                                    : bought + std::to_string(n));
    };
    // The equipped index is assigned outside the guarded steps, so a failing preview or button
    // update cannot keep it from being set and then saved. SaveItems comes after the assignment
    // because it writes the index as it stands at that moment.
    if (store->UniformsBools.at(static_cast<std::size_t>(n))) {
        step("UnifromTryCheck", [&] { UnifromTryCheck(n); });
        step("UniformBuyCheck", [&] { UniformBuyCheck(n); });
        store->hearUniformIndex = n;
        step("AnimationPlay", [&] { AnimationPlay(); });
        step("SaveItems", [&] { store->SaveItems(); });
        log_line("buyUniformButtonId = ");
        return;
    }
    // The test is strict, so a balance equal to the price is enough and leaves 0 coins. Ownership,
    // the equipped index and the balance are untouched on this path.
    if (store->coinsCount < wardrobe::uniform_price) {
        StartBlockingStore();
        return;
    }
    take_coins(wardrobe::uniform_price);
    // The flag is set straight after the payment and before the steps that may fail, so the final
    // SaveItems records the item whatever happens to the visuals.
    store->UniformsBools.at(static_cast<std::size_t>(n)) = true;
    step("UnifromTryCheck", [&] { UnifromTryCheck(n); });
    step("UniformBuyCheck", [&] { UniformBuyCheck(n); });
    store->hearUniformIndex = n;
    // UniformBuyCheck has already disabled this button, and NullUse leaves the enabled flag alone,
    // so the button ends up captioned as owned and not pressable while it is the equipped one.
    step("UniformNameCheck", [&] {
        if (BuyButtonScript* b = button_script(BuyUniformButtons, n, "BuyUniformButtons")) {
            b->NullUse();
            b->UniformNameCheck();
        }
    });
    // Has to follow UnifromTryCheck: AnimationPlay looks up the active PlayerSkin model, and
    // before the switch that would be the previous uniform.
    step("AnimationPlay", [&] { AnimationPlay(); });
    step("SaveItems", [&] { store->SaveItems(); });
    log_line("buy buyUniformButtonId = ");
}

// Works like a uniform purchase, but the preview goes onto the equipped uniform's model, so the
// result on screen also depends on hearUniformIndex.
void CustomizationScript::PressBuyGlasses() {
    PointsScript* store = store_for(PScript, engine(), "PressBuyGlasses");
    if (!store) {
        return;
    }
    const std::optional<int> item =
        pressed_item("PressBuyGlasses", BuyGlassesButtons.size(), store->GlassesBools.size());
    if (!item) {
        return;
    }
    const int n = *item;
    store->CoinCheck();
    buyGlassesButtonID = n;
    // Owned glasses are equipped without touching the coins. Every other glasses button is enabled
    // again by GlassesBuyCheck, which is how the previously equipped pair becomes pressable.
    if (store->GlassesBools.at(static_cast<std::size_t>(n))) {
        step("GlassesBuyCheck", [&] { GlassesBuyCheck(n); });
        step("GlassesCheck", [&] { GlassesCheck(n); });
        store->hearGlassesIndex = n;
        step("AnimationPlay", [&] { AnimationPlay(); });
        step("SaveItems", [&] { store->SaveItems(); });
        return;
    }
    if (store->coinsCount < wardrobe::glasses_price) {
        StartBlockingStore();
        return;
    }
    take_coins(wardrobe::glasses_price);
    store->GlassesBools.at(static_cast<std::size_t>(n)) = true;
    step("GlassesCheck", [&] { GlassesCheck(n); });
    step("GlassesBuyCheck", [&] { GlassesBuyCheck(n); });
    // GlassesCheck can run before this assignment because it takes the item as an argument; the
    // only equipped index preview reads is the uniform's.
    store->hearGlassesIndex = n;
    step("GlassesNameCheck", [&] {
        if (BuyButtonScript* b = button_script(BuyGlassesButtons, n, "BuyGlassesButtons")) {
            b->NullUse();
            b->GlassesNameCheck();
        }
    });
    step("AnimationPlay", [&] { AnimationPlay(); });
    step("SaveItems", [&] { store->SaveItems(); });
}

// The same sequence as for glasses, with the accessory arrays, flags and price. The three outcomes
// are equip if owned, blocker if the coins fall short, and otherwise pay, mark as owned, equip and
// save.
void CustomizationScript::PressBuyAccesory() {
    PointsScript* store = store_for(PScript, engine(), "PressBuyAccesory");
    if (!store) {
        return;
    }
    const std::optional<int> item =
        pressed_item("PressBuyAccesory", BuyAccButtons.size(), store->AccBools.size());
    if (!item) {
        return;
    }
    const int n = *item;
    store->CoinCheck();
    buyAccButtonId = n;
    if (store->AccBools.at(static_cast<std::size_t>(n))) {
        step("AccBuyCheck", [&] { AccBuyCheck(n); });
        step("AccessoriesesCheck", [&] { AccessoriesesCheck(n); });
        store->hearAccessoryIndex = n;
        step("AnimationPlay", [&] { AnimationPlay(); });
        step("SaveItems", [&] { store->SaveItems(); });
        return;
    }
    if (store->coinsCount < wardrobe::accessory_price) {
        StartBlockingStore();
        return;
    }
    // From here on the payment is already stored, so the ownership flag and equipped index are set
    // by plain assignments and everything that may throw is wrapped in step().
    take_coins(wardrobe::accessory_price);
    store->AccBools.at(static_cast<std::size_t>(n)) = true;
    step("AccBuyCheck", [&] { AccBuyCheck(n); });
    store->hearAccessoryIndex = n;
    step("AccessoriesesCheck", [&] { AccessoriesesCheck(n); });
    step("AccNameCheck", [&] {
        if (BuyButtonScript* b = button_script(BuyAccButtons, n, "BuyAccButtons")) {
            b->NullUse();
            b->AccNameCheck();
        }
    });
    step("AnimationPlay", [&] { AnimationPlay(); });
    step("SaveItems", [&] { store->SaveItems(); });
}

// Spends nothing, so there is no CoinCheck and no price test. The index is checked against
// TryGlassesButtons, whose size may differ from that of the buy buttons.
void CustomizationScript::PressTryGlasses() {
    PointsScript* store = store_for(PScript, engine(), "PressTryGlasses");
    if (!store) {
        return;
    }
    const std::optional<int> item =
        pressed_item("PressTryGlasses", TryGlassesButtons.size(), store->GlassesBools.size());
    if (!item) {
        return;
    }
    const int n = *item;
    tryGlassesButtonID = n;
    // Only owned glasses become the equipped ones. For an unowned pair the model is still shown
    // below, but hearGlassesIndex keeps the last owned choice and nothing is saved.
    if (store->GlassesBools.at(static_cast<std::size_t>(n))) {
        store->hearGlassesIndex = n;
        step("SaveItems", [&] { store->SaveItems(); });
    }
    step("GlassesCheck", [&] { GlassesCheck(n); });
    step("GlassesNameCheck", [&] {
        if (BuyButtonScript* b = button_script(TryGlassesButtons, n, "TryGlassesButtons")) {
            b->GlassesNameCheck();
        }
    });
    step("AnimationPlay", [&] { AnimationPlay(); });
}

// The accessory counterpart of PressTryGlasses: an owned item is equipped and saved before the
// preview, an unowned one is only previewed. The buy buttons keep their enabled flags in both
// cases.
void CustomizationScript::PressTryAccesory() {
    PointsScript* store = store_for(PScript, engine(), "PressTryAccesory");
    if (!store) {
        return;
    }
    const std::optional<int> item =
        pressed_item("PressTryAccesory", TryAccButtons.size(), store->AccBools.size());
    if (!item) {
        return;
    }
    const int n = *item;
    tryAccButtonID = n;
    if (store->AccBools.at(static_cast<std::size_t>(n))) {
        store->hearAccessoryIndex = n;
        step("SaveItems", [&] { store->SaveItems(); });
    }
    step("AccessoriesesCheck", [&] { AccessoriesesCheck(n); });
    step("AccNameCheck", [&] {
        if (BuyButtonScript* b = button_script(TryAccButtons, n, "TryAccButtons")) {
            b->AccNameCheck();
        }
    });
    step("AnimationPlay", [&] { AnimationPlay(); });
}

// --- buy button marks --------------------------------------------------------------------------

BuyButtonScript* CustomizationScript::button_script(const std::vector<Ref<GameObject>>& buttons,
                                                    int n, std::string_view array_name) {
    // An index out of range, an unset slot and an object without the component all end in null and
    // the same error line, so callers need only test the result.
    GameObject* go =
        in_range(n, buttons.size()) ? buttons[static_cast<std::size_t>(n)].get() : nullptr;
    BuyButtonScript* script = go ? go->get_component<BuyButtonScript>() : nullptr;
    if (!script) {
        engine().log().error("CustomizationScript: " + std::string(array_name) + " has no button " +
                             std::to_string(n) + " with a BuyButtonScript (" +
                             std::to_string(buttons.size()) + " buttons)");
    }
    return script;
}

// The store is taken from the live instance each time, so the store can call this whether or not
// start() has already set PScript.
void CustomizationScript::CheckAccessoriesStatus() {
    PScript = PointsScript::instance;
    if (!PScript) {
        engine().log().error(
            "CheckAccessoriesStatus: there is no progress store (PointsScript::instance)");
        return;
    }
    // The lists are held by reference to avoid copying them, which is fine because the table lives
    // only for this call.
    struct Kind {
        const std::vector<Ref<GameObject>>& buttons;
        int equipped;
        const std::vector<bool>& owned;
        const char* name;
    };
    const Kind kinds[] = {
        {BuyAccButtons, PScript->hearAccessoryIndex, PScript->AccBools, "BuyAccButtons"},
        {BuyGlassesButtons, PScript->hearGlassesIndex, PScript->GlassesBools, "BuyGlassesButtons"},
        {BuyUniformButtons, PScript->hearUniformIndex, PScript->UniformsBools, "BuyUniformButtons"},
    };
    for (const Kind& k : kinds) {
        // CheckButtonStatus disables the equipped button, and the loop then gives owned buttons,
        // usually that one too, their caption through NullUse. As NullUse keeps the enabled flag,
        // the equipped button stays disabled. With item 2 equipped and {true, false, true} owned,
        // buttons 0 and 2 are captioned and only 2 is disabled.
        if (BuyButtonScript* b = button_script(k.buttons, k.equipped, k.name)) {
            b->CheckButtonStatus();
        }
        for (std::size_t i = 0; i < k.owned.size(); ++i) {
            if (!k.owned[i]) {
                continue;
            }
            if (BuyButtonScript* b = button_script(k.buttons, static_cast<int>(i), k.name)) {
                b->NullUse();
            }
        }
    }
}

// Walks the whole array so that the button disabled by an earlier choice is enabled again. An n
// outside the array disables none and enables all of them.
void CustomizationScript::enable_all_but(const std::vector<Ref<GameObject>>& buttons, int n,
                                         std::string_view array_name) {
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        UIButton* button = buttons[i] ? buttons[i]->get_component<UIButton>() : nullptr;
        if (button) {
            button->set_enabled(static_cast<int>(i) != n);
        } else {
            engine().log().error("CustomizationScript: " + std::string(array_name) + " element " +
                                 std::to_string(i) + " has no UIButton");
        }
    }
}

void CustomizationScript::UniformBuyCheck(int nummber) {
    enable_all_but(BuyUniformButtons, nummber, "BuyUniformButtons");
}

void CustomizationScript::GlassesBuyCheck(int nummber) {
    enable_all_but(BuyGlassesButtons, nummber, "BuyGlassesButtons");
}

void CustomizationScript::AccBuyCheck(int nummber) {
    enable_all_but(BuyAccButtons, nummber, "BuyAccButtons");
}

// --- previews ----------------------------------------------------------------------------------

void CustomizationScript::UnifromTryCheck(int nummber) {
    // Each model is set, not just the old and the new one, so the result does not depend on what
    // was visible before. An index past the end matches no model and hides them all, which the
    // error line below reports.
    for (std::size_t i = 0; i < Uniform.size(); ++i) {
        if (Uniform[i]) {
            Uniform[i]->set_active(static_cast<int>(i) == nummber);
        }
    }
    if (!in_range(nummber, Uniform.size())) {
        engine().log().error("UnifromTryCheck: uniform " + std::to_string(nummber) + " but " +
                             std::to_string(Uniform.size()) + " models; none is shown");
    }
}

void CustomizationScript::preview(const char* tag, int n, std::vector<Ref<GameObject>>& found) {
    // Cleared before the model is looked up, so an early return leaves an empty list and not the
    // models of a previous uniform.
    found.clear();
    // Without a store the index becomes -1, which in_range rejects, so that case ends in the same
    // error branch as a bad index.
    const int uniform = PScript ? PScript->hearUniformIndex : -1;
    GameObject* model = in_range(uniform, Uniform.size())
                            ? Uniform[static_cast<std::size_t>(uniform)].get()
                            : nullptr;
    if (!model) {
        engine().log().error(std::string(tag) + " preview: no wardrobe model for uniform " +
                             std::to_string(uniform) + "; nothing is shown");
        return;
    }
    // Models hidden by an earlier preview have to be collected too, or the positions would shift
    // and n would pick another item. Objects already being destroyed are left out for the same
    // reason, as they would still take up a position.
    for (Transform* t : model->get_components_in_children<Transform>(true)) {
        if (t->game_object().compare_tag(tag) && !t->game_object().is_destroying()) {
            found.emplace_back(&t->game_object());
        }
    }
    // Runs after the walk is complete, so the list of models is fixed before any of them is
    // switched. With three models and n = 1, the second is shown and the other two are hidden.
    for (std::size_t i = 0; i < found.size(); ++i) {
        found[i]->set_active(static_cast<int>(i) == n);
    }
    if (!in_range(n, found.size())) {
        engine().log().error(std::string(tag) + " preview: item " + std::to_string(n) + " but " +
                             std::to_string(found.size()) + " models in \"" + model->name() +
                             "\"; none is shown");
    }
}

void CustomizationScript::AccessoriesesCheck(int nummber) {
    preview(Tags::Accessories, nummber, Accessories);
}

void CustomizationScript::GlassesCheck(int nummber) {
    preview(Tags::Glasses, nummber, Glasses);
}

void CustomizationScript::AnimationPlay() {
    // Looked up afresh on each call because the shown model changes with the uniform; an animator
    // kept from before could belong to a model that is now hidden.
    Player = engine().find_with_tag(Tags::PlayerSkin);
    PlayerAnim = Player ? Player->get_component<Animator>() : nullptr;
    if (PlayerAnim) {
        PlayerAnim->set_trigger("Cute");
    } else {
        engine().log().error("AnimationPlay: no active PlayerSkin model with an Animator");
    }
}

void CustomizationScript::StartBlockingStore() {
    if (PointsScript* store = PointsScript::instance.get()) {
        GameSounds::play(&store->game_object(), GameSound::not_enough_coins);
    }
    ObjMenuContr = engine().find(hud::root.name());
    MenuContr = ObjMenuContr ? ObjMenuContr->get_component<MenuController>() : nullptr;
    if (MenuContr) {
        MenuContr->SetActiveStoreBlockButton();
    } else {
        engine().log().error(
            "StartBlockingStore: no MenuController on \"UI Root\"; the blocker is not shown");
    }
}

}  // namespace viza
