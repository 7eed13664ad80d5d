#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"

namespace viza {

class Animator;
class BuyButtonScript;
class GameObject;
class MenuController;
class PointsScript;
class UISprite;

// The wardrobe shop on "Customization Manager" in the main menu: three tabs (accessories,
// glasses, uniforms) where the player tries items on the wardrobe model, buys them (a uniform
// 200 coins, glasses or an accessory 50) and equips what is owned. Coins, ownership and the
// equipped indices belong to the progress store (PointsScript::instance); every equip or
// purchase is saved before its handler returns. Without enough coins the menu controller's
// blocker is raised and nothing changes.
//
// A try or buy press takes its item index from the name of the button being clicked
// (UiSystem::current_widget()), which must be a whole decimal number without sign, spaces or
// leading zeros ("0" to "11"). A press that cannot name an item (no button being clicked, a
// name that is not such a number, an index beyond the press's button array or ownership array)
// or that finds no progress store is refused with an error line before anything changes.
//
// Once a purchase has taken the coins, each remaining step runs guarded on its own: a step that
// fails is an error line and the next one still runs, so the purchase is always saved.
//
// Preview rules: a uniform preview shows model n of `Uniform` and hides the others; an
// accessory or glasses preview shows the n-th tagged model (hierarchy order, not sorted) of the
// equipped uniform's model and hides the others; an index at or past the models found hides
// them all (error line).
class CustomizationScript : public Behaviour {
public:
    static void describe(TypeInfo<CustomizationScript>& t);

    // --- scene data ----------------------------------------------------------------------
    std::vector<Ref<GameObject>> Uniform;  // the 4 wardrobe models, by uniform index
    // Buttons by item index (4, 9, 12 and 9, 12), each with a BuyButtonScript and a UIButton.
    std::vector<Ref<GameObject>> BuyUniformButtons;
    std::vector<Ref<GameObject>> BuyGlassesButtons;
    std::vector<Ref<GameObject>> BuyAccButtons;
    std::vector<Ref<GameObject>> TryGlassesButtons;
    std::vector<Ref<GameObject>> TryAccButtons;
    // Tab markers, coloured (0, 0, 0, 127/255) when chosen and (0, 0, 0, 0) otherwise, and the
    // tab panels.
    Ref<UISprite> AccTopicSprite;
    Ref<UISprite> GlassesTopicSprite;
    Ref<UISprite> UniformTopicSprite;
    Ref<GameObject> AccTopic;
    Ref<GameObject> GlaTopic;
    Ref<GameObject> UniTopic;
    Ref<GameObject> Player;    // the model being shown
    Ref<Animator> PlayerAnim;  // its animation controller ("IdleStatus", "Cute")

    // Found by the last preview of their kind.
    std::vector<Ref<GameObject>> Accessories;
    std::vector<Ref<GameObject>> Glasses;

    // --- buttons -------------------------------------------------------------------------
    void PressTryUniform();  // as PressBuyUniform: trying an unowned uniform buys it
    void PressBuyUniform();
    void PressTryGlasses();  // preview; equips (and saves) only owned glasses, spends nothing
    void PressBuyGlasses();
    void PressTryAccesory();
    void PressBuyAccesory();
    void AccessoriesTopic();
    void GlassesTopic();
    void UniformTopic();

    // Marks the buy buttons: the equipped item of each kind disabled, every owned one
    // "已获得" without the coin icon. Called by the store when the main menu starts.
    void CheckAccessoriesStatus();

    // --- steps shared by the buttons (n is the item index) ---------------------------------
    void UnifromTryCheck(int nummber);     // shows uniform model n only
    void UniformBuyCheck(int nummber);     // disables uniform buy button n, enables the rest
    void AccessoriesesCheck(int nummber);  // shows accessory n on the equipped uniform's model
    void AccBuyCheck(int nummber);
    void GlassesCheck(int nummber);
    void GlassesBuyCheck(int nummber);
    void AnimationPlay();       // the first active "PlayerSkin" model plays its "Cute" trigger
    void StartBlockingStore();  // raises the not-enough-coins blocker of "UI Root"

protected:
    void start() override;

private:
    enum class Tab { accessories, glasses, uniforms };
    void show_tab(Tab tab);
    // The item index of the button being clicked, checked against both arrays; nothing (error
    // line naming `handler`) when the press names no item or there is no store.
    std::optional<int> pressed_item(const char* handler, std::size_t buttons, std::size_t owned);
    std::optional<int> pressed_index(const char* handler);
    void uniform_press(const char* handler, bool trying);
    // Runs one step of a handler; a step that throws is logged and the handler goes on.
    template <class F>
    void step(const char* what, F&& fn);
    BuyButtonScript* button_script(const std::vector<Ref<GameObject>>& buttons, int n,
                                   std::string_view array_name);
    void enable_all_but(const std::vector<Ref<GameObject>>& buttons, int n,
                        std::string_view array_name);
    void preview(const char* tag, int n, std::vector<Ref<GameObject>>& found);
    void take_coins(int price);

    Ref<PointsScript> PScript;
    Ref<GameObject> ObjMenuContr;
    Ref<MenuController> MenuContr;
    int buyUniformButtonId = 0;
    int tryUniformButtonID = 0;
    int buyGlassesButtonID = 0;
    int tryGlassesButtonID = 0;
    int buyAccButtonId = 0;
    int tryAccButtonID = 0;
};

}  // namespace viza
