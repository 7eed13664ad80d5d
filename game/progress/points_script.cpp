#include "game/progress/points_script.h"

#include <algorithm>
#include <limits>
#include <string>

#include "engine/core/engine.h"
#include "engine/prefs/preferences.h"
#include "engine/ui/tween.h"
#include "engine/ui/widgets.h"
#include "game/ads/ad_empty.h"
#include "game/common/game_sounds.h"
#include "game/common/hud_paths.h"
#include "game/common/tags.h"
#include "game/progress/customization_script.h"
#include "game/progress/name_order.h"
#include "game/progress/progress_keys.h"
#include "game/progress/saved_bools.h"
#include "game/progress/wardrobe_catalogue.h"

namespace viza {

namespace {
// The run bonus is added once, in start(); the other two amounts are added by each AddCoins call
// and each granted reward.
constexpr int coins_per_run = 200;
constexpr int coins_per_student = 10;
constexpr int coins_per_reward = 50;
}  // namespace

void PointsScript::describe(TypeInfo<PointsScript>& t) {
    t.field("coinsCount", &PointsScript::coinsCount)
        .field("GoldLabel", &PointsScript::GoldLabel)
        .field("Gold", &PointsScript::Gold)
        .field("coins", &PointsScript::coins)
        .field("hearAccessoryIndex", &PointsScript::hearAccessoryIndex)
        .field("hearGlassesIndex", &PointsScript::hearGlassesIndex)
        .field("hearUniformIndex", &PointsScript::hearUniformIndex)
        .field("AccBools", &PointsScript::AccBools)
        .field("GlassesBools", &PointsScript::GlassesBools)
        .field("UniformsBools", &PointsScript::UniformsBools)
        .field("Unifroms", &PointsScript::Unifroms)
        .field("Accessories", &PointsScript::Accessories)
        .field("Glasses", &PointsScript::Glasses)
        .operation("AddCoins", &PointsScript::AddCoins)
        .operation("RewardedWithCoins", &PointsScript::RewardedWithCoins)
        .operation("CoinCheck", &PointsScript::CoinCheck)
        .operation("SaveItems", &PointsScript::SaveItems)
        .operation("LoadBools", &PointsScript::LoadBools)
        .operation("AccStartCheking", &PointsScript::AccStartCheking);
}

// Adds in 64 bits, where two ints cannot overflow, and clamps to the int range: 2147483647 + 10
// stays 2147483647. It does not stop at zero, so 50 + -200 gives -150 and a caller that spends has
// to check the balance first.
int PointsScript::saturated_sum(int a, int b) {
    const long long sum = static_cast<long long>(a) + b;
    return static_cast<int>(std::clamp<long long>(sum, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

// The first store to wake becomes the shared instance and is kept across scene loads.
void PointsScript::awake() {
    if (!instance) {
        instance = this;
        engine().dont_destroy_on_load(game_object());
        return;
    }
    // A later copy, such as one brought in by loading its scene again, removes its whole game
    // object, so the progress held by the first stays in use.
    engine().log().info("摧毁PointsScript");
    engine().destroy(&game_object());
}

void PointsScript::start() {
    Preferences& prefs = Preferences::of(engine());
    // The bonus goes into the saved value first, because AccStartCheking below calls CoinCheck,
    // which loads coinsCount from there. With 30 coins saved, the run starts at 230.
    prefs.set_int(progress_keys::SavedCoins,
                  saturated_sum(prefs.get_int(progress_keys::SavedCoins, 0), coins_per_run));
    LoadBools();
    mend_ownership();
    AccStartCheking();
    take_shop();
    if (customizationScript) {
        // Gold was looked up by the CoinCheck inside AccStartCheking. The icon is hidden only
        // where a shop was found.
        if (Gold) {
            Gold->set_active(false);
        }
        customizationScript->CheckAccessoriesStatus();
    }
    first_frame_done_ = true;
}

void PointsScript::on_scene_loaded(int scene_index) {
    // The scene this store came with is loaded before its first frame, which covers it.
    if (!first_frame_done_) {
        return;
    }
    // Repeats the steps of start() without the run bonus, so coming back to this scene earns
    // nothing. The lists are reloaded and the shop is looked up again, as the store outlives the
    // scene objects it had found.
    if (scene_index == 0) {
        LoadBools();
        mend_ownership();
        AccStartCheking();
        take_shop();
        if (customizationScript) {
            customizationScript->CheckAccessoriesStatus();
            if (Gold) {
                Gold->set_active(false);
            }
        }
    } else if (scene_index == 1) {
        // AccStartCheking has to come first: its CoinCheck finds this scene's GoldLabel, from
        // which the tween is then taken.
        AccStartCheking();
        TweenAl = GoldLabel ? GoldLabel->get_component<UIScaleTween>() : nullptr;
    }
}

// Leaves customizationScript null when the scene has no such object or component, and callers test
// it before use.
void PointsScript::take_shop() {
    customization_manager_ = engine().find("Customization Manager");
    customizationScript = customization_manager_
                              ? customization_manager_->get_component<CustomizationScript>()
                              : nullptr;
}

void PointsScript::CoinCheck() {
    Gold = engine().find(hud::gold.name());
    GameObject* label = engine().find(hud::gold_label.name());
    if (label) {
        coins = label->get_component<UILabel>();
    }
    GoldLabel = label;
    coinsCount = Preferences::of(engine()).get_int(progress_keys::SavedCoins, 0);
    show_coins();
}

void PointsScript::show_coins() {
    if (coins) {
        coins->set_text(std::to_string(coinsCount));
    }
}

void PointsScript::AddCoins() {
    if (TweenAl) {
        TweenAl->play_forward();
        TweenAl->reset_to_beginning();
    }
    coinsCount = saturated_sum(coinsCount, coins_per_student);
    show_coins();
    Preferences::of(engine()).set_int(progress_keys::SavedCoins, coinsCount);
    GameSounds::play(&game_object(), GameSound::coin_gained);
}

void PointsScript::RewardedWithCoins() {
    engine().log().info("RewardedWithCoins");
    if (AdEmpty::Instance) {
        // The callback may run long after this method has returned, so it holds a Ref and tests
        // it; if the store is gone by then, no coins are added. The "50" in the caption is plain
        // text and has to be changed together with coins_per_reward.
        Ref<PointsScript> self(this);
        AdEmpty::Instance->ShowRewardPanel("免费获取50硬币", [self] {
            if (self) {
                self->reward_coins();
            }
        });
    } else {
        engine().log().error(
            "RewardedWithCoins: there is no ad bridge (AdEmpty::Instance), so no reward is "
            "offered; is the bridge in the main menu scene?");
    }
    // Set on both paths and without waiting for the reward, so time runs at normal speed even when
    // no offer could be made.
    engine().time().set_time_scale(1);
}

void PointsScript::reward_coins() {
    coinsCount = saturated_sum(coinsCount, coins_per_reward);
    show_coins();
    Preferences::of(engine()).set_int(progress_keys::SavedCoins, coinsCount);
    GameSounds::play(&game_object(), GameSound::coin_gained);
}

// Replaces all three lists with what is saved, which may be shorter than the catalogue.
// mend_ownership has to follow before the flags are indexed by item.
void PointsScript::LoadBools() {
    Preferences& prefs = Preferences::of(engine());
    Log& log = engine().log();
    AccBools = saved_bools::read(prefs, log, progress_keys::accessoryBools);
    GlassesBools = saved_bools::read(prefs, log, progress_keys::glassesBools);
    UniformsBools = saved_bools::read(prefs, log, progress_keys::uniforBools);
}

// Brings each ownership list up to its catalogue size; a list that is already long enough is left
// as it is. Kind holds references, so the members themselves are changed.
void PointsScript::mend_ownership() {
    struct Kind {
        std::vector<bool>& owned;
        int size;
        const char* key;
    };
    Kind kinds[] = {{AccBools, wardrobe::accessory_count, progress_keys::accessoryBools},
                    {GlassesBools, wardrobe::glasses_count, progress_keys::glassesBools},
                    {UniformsBools, wardrobe::uniform_count, progress_keys::uniforBools}};
    bool mended = false;
    for (Kind& k : kinds) {
        const auto size = static_cast<std::size_t>(k.size);
        if (k.owned.size() >= size) {
            continue;
        }
        // An absent key is a first start, not damage.
        if (Preferences::of(engine()).has_key(k.key)) {
            engine().log().error(std::string(k.key) + " held " + std::to_string(k.owned.size()) +
                                 " of " + std::to_string(size) +
                                 " items; the missing ones are set to not owned");
        }
        // Growing keeps the saved flags and adds false ones, then item 0 is granted so that each
        // mended kind has something owned. With a size of 4, {false, true} becomes {true, true,
        // false, false}.
        k.owned.resize(size, false);
        k.owned[0] = true;
        mended = true;
    }
    // One save after the loop is enough, because SaveItems writes all three lists.
    if (mended) {
        SaveItems();
    }
}

// Writes equipped indices and ownership but not the coins, which are saved wherever they change.
void PointsScript::SaveItems() {
    Preferences& prefs = Preferences::of(engine());
    prefs.set_int(progress_keys::SaveAccessoryIndex, hearAccessoryIndex);
    prefs.set_int(progress_keys::SaveGlassesIndex, hearGlassesIndex);
    prefs.set_int(progress_keys::SaveUniformIndex, hearUniformIndex);
    saved_bools::write(prefs, progress_keys::accessoryBools, AccBools);
    saved_bools::write(prefs, progress_keys::glassesBools, GlassesBools);
    saved_bools::write(prefs, progress_keys::uniforBools, UniformsBools);
}

namespace {

// Sorts its own copy of the list, and equal names keep their incoming order. The order is textual,
// so "Skin1", "Skin10", "Skin2" puts "Skin10" at index 1.
std::vector<Ref<GameObject>> sorted_by_name(std::vector<GameObject*> objects) {
    std::stable_sort(objects.begin(), objects.end(), [](const GameObject* a, const GameObject* b) {
        return name_less(a->name(), b->name());
    });
    return {objects.begin(), objects.end()};
}

// `index` names an element of `found`; otherwise an error line saying what was asked.
bool within(Log& log, int index, std::size_t found, std::string_view index_name,
            std::string_view models, std::string_view where) {
    if (index >= 0 && static_cast<std::size_t>(index) < found) {
        return true;
    }
    log.error(std::string(index_name) + " = " + std::to_string(index) + " but " +
              std::to_string(found) + " " + std::string(models) + " were found" +
              std::string(where) + "; none is shown");
    return false;
}

}  // namespace

// CoinCheck runs first, so the coin display is right even when the model lookup below gives up.
// Every uniform is hidden before the index is checked, so a bad index leaves none visible.
void PointsScript::AccStartCheking() {
    CoinCheck();
    engine().log().error("hearUniformIndex = " + std::to_string(hearUniformIndex));
    Unifroms = sorted_by_name(engine().find_all_with_tag(Tags::PlayerSkin));
    for (const Ref<GameObject>& model : Unifroms) {
        model->set_active(false);
    }
    if (!within(engine().log(), hearUniformIndex, Unifroms.size(), "hearUniformIndex",
                "uniform models (tag PlayerSkin)", "")) {
        return;
    }
    // The list was filled just above and the index has passed within(), so the element can be used
    // directly. Accessories and glasses are looked for only inside this model.
    GameObject& uniform = *Unifroms[static_cast<std::size_t>(hearUniformIndex)];
    uniform.set_active(true);
    dress(uniform, Tags::Accessories, hearAccessoryIndex, "hearAccessoryIndex", Accessories);
    dress(uniform, Tags::Glasses, hearGlassesIndex, "hearGlassesIndex", Glasses);
}

// Fills `found` with the tagged models under the uniform in name order and shows the one at
// `index`. CustomizationScript::preview counts in hierarchy order, so an index means the same item
// in both only if the two orders agree.
void PointsScript::dress(GameObject& uniform, const char* tag, int index,
                         std::string_view index_name, std::vector<Ref<GameObject>>& found) {
    std::vector<GameObject*> tagged;
    for (Transform* t : uniform.get_components_in_children<Transform>(true)) {
        if (t->game_object().compare_tag(tag) && !t->game_object().is_destroying()) {
            tagged.push_back(&t->game_object());
        }
    }
    found = sorted_by_name(std::move(tagged));
    // All are hidden before the index is checked, so one out of range leaves the uniform without
    // an item of this kind and logs an error.
    for (const Ref<GameObject>& model : found) {
        model->set_active(false);
    }
    if (within(engine().log(), index, found.size(), index_name, std::string(tag) + " models",
               " in \"" + uniform.name() + "\"")) {
        found[static_cast<std::size_t>(index)]->set_active(true);
    }
}

}  // namespace viza
