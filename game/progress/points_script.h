#pragma once

#include <string_view>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"

namespace viza {

class CustomizationScript;
class GameObject;
class UILabel;
class UIScaleTween;

// The progress store on "PointsManager": the player's coins, the wardrobe items owned, and the
// items equipped, for the whole run. Coins and ownership are kept in the preferences (keys in
// progress_keys.h); each change is written at once. The equipped indices are saved too but never
// read back: every application run starts from their scene-data values.
//
// Persistent singleton. The first store created becomes `instance` and moves its object to the
// persistent scene; a later one (the main menu loaded again) logs "摧毁PointsScript" and destroys
// its own object at creation, so it takes no further part (no coins, no scene handling).
//
// First frame (once a run): +200 coins, the ownership arrays read (and mended, see below), the
// models dressed, and the wardrobe shop's buttons refreshed when the scene has one. Scene loaded:
// the main menu (0) re-reads ownership, dresses the models and refreshes the shop; the school
// scene (1) dresses the player's models and takes the coin label's pop tween; other scenes
// (the loading scene) are left alone. The load of the scene the store came with is covered by
// the first frame.
//
// Ownership arrays that read back empty or shorter than their catalogue (first start, damaged or
// old saved data) are mended one by one: extended with items not owned to the catalogue's
// length, item 0 owned, and saved; a damaged one (not a first start) is an error line. Arrays
// that read back whole are kept as they are.
//
// Counts saturate at the int range: a tampered "SavedCoins" near the limit stays at the limit
// instead of wrapping. Missing scene objects (coin label, tween, shop) skip their step only:
// coins are still added and saved. Main thread only, like everything in the game.
class PointsScript : public Behaviour {
public:
    static void describe(TypeInfo<PointsScript>& t);

    // The live store, or null before the first store is created and after its object is
    // destroyed. Check it at every use.
    static inline Ref<PointsScript> instance;

    int coinsCount = 0;         // in memory; CoinCheck reloads it from "SavedCoins"
    Ref<GameObject> GoldLabel;  // "GoldLabel" of the current scene, by the last CoinCheck
    Ref<GameObject> Gold;       // "Gold", the coin panel, by the last CoinCheck
    Ref<UILabel> coins;         // the label on "GoldLabel"; kept when a scene has none

    // Equipped items, indices into their catalogues (wardrobe_catalogue.h); scene data.
    int hearAccessoryIndex = 0;
    int hearGlassesIndex = 0;
    int hearUniformIndex = 0;

    // Ownership: element i is true when item i is owned. 12, 9 and 4 elements once mended; a
    // caller indexes them only below their size.
    std::vector<bool> AccBools;
    std::vector<bool> GlassesBools;
    std::vector<bool> UniformsBools;

    // What the last dressing pass found, sorted by name (name_order.h).
    std::vector<Ref<GameObject>> Unifroms;     // the active "PlayerSkin" models of the scene
    std::vector<Ref<GameObject>> Accessories;  // "Accessories" models of the shown uniform
    std::vector<Ref<GameObject>> Glasses;      // "Glasses" models of the shown uniform

    // +10 coins (a defeated student): pops the coin label, shows and saves the count.
    void AddCoins();
    // Offers 50 coins for a rewarded ad through the ad bridge's reward dialog; time scale 1.
    void RewardedWithCoins();
    // Finds "Gold" and "GoldLabel", reloads coinsCount from "SavedCoins" and shows it.
    void CoinCheck();
    // Writes the three equipped indices, then the three ownership arrays.
    void SaveItems();
    // Reads the three ownership arrays (empty when absent or unreadable).
    void LoadBools();
    // The dressing pass: CoinCheck, then the active "PlayerSkin" models sorted by name; only
    // the equipped one is shown, and inside it only the equipped accessory and glasses. An
    // equipped index outside what was found shows nothing for that step (error line).
    void AccStartCheking();

    // a + b, held to the int range.
    static int saturated_sum(int a, int b);

protected:
    void awake() override;
    void start() override;
    void on_scene_loaded(int scene_index) override;

private:
    void mend_ownership();
    void take_shop();
    void reward_coins();
    void show_coins();
    void dress(GameObject& uniform, const char* tag, int index, std::string_view index_name,
               std::vector<Ref<GameObject>>& found);

    Ref<UIScaleTween> TweenAl;  // the pop of "GoldLabel" in the school scene
    Ref<GameObject> customization_manager_;
    Ref<CustomizationScript> customizationScript;
    bool first_frame_done_ = false;
};

}  // namespace viza
