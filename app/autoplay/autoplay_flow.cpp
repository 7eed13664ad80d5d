#include <string>

#include "app/autoplay/autoplay.h"
#include "app/autoplay/autoplay_missions.h"
#include "app/autoplay/autoplay_school.h"
#include "engine/core/engine.h"
#include "game/common/hud_paths.h"

namespace viza {

namespace {
constexpr const char* acquired = "已获得";

// One tab of the wardrobe as the bot sees it: the tab button, the folder of its buy buttons, how
// many items, what one costs.
struct Tab {
    HudPath button;
    HudPath buy;
    int items;
    int price;
};
const Tab tabs[] = {
    {hud::glasses_tab, hud::glasses_buy, 9, 50},
    {hud::accessory_tab, hud::accessory_buy, 12, 50},
};
const std::string try_glasses = hud::wardrobe_item(hud::glasses_try, 1);

bool read_coins(Autoplay& bot, int& coins) {
    const std::string shown = bot.text_at(hud::gold_label);
    try {
        std::size_t used = 0;
        coins = std::stoi(shown, &used);
        return used == shown.size();
    } catch (const std::exception&) {
        return false;
    }
}

std::string tap(Autoplay& bot, const std::string& path) {
    std::string error;
    if (!bot.tap(path, error)) {
        return error;
    }
    bot.frames(0.3);
    return "";
}

// In the wardrobe: try glasses on, buy every glasses and accessory the coins shown allow, equip an
// owned pair, hit the not-enough-coins blocker once and close it.
std::string shop(Autoplay& bot) {
    int coins = 0;
    if (!read_coins(bot, coins)) {
        return "the coin count \"" + bot.text_at(hud::gold_label) + "\" is not a number";
    }
    const int start_coins = coins;
    std::string error;
    if (!(error = tap(bot, tabs[0].button)).empty() || !(error = tap(bot, try_glasses)).empty()) {
        return error;
    }
    int bought = 0;
    std::string unaffordable;  // an item the coins cannot pay for, for the blocker
    for (const Tab& tab : tabs) {
        if (!(error = tap(bot, tab.button)).empty()) {
            return error;
        }
        for (int i = 1; i < tab.items; ++i) {
            const std::string button = hud::wardrobe_item(tab.buy, i);
            if (bot.text_at(button + "/" + std::string(hud::buy_caption)) == acquired) {
                continue;
            }
            if (coins < tab.price) {
                unaffordable = unaffordable.empty() ? button : unaffordable;
                continue;
            }
            if (!(error = tap(bot, button)).empty()) {
                return error;
            }
            int after = 0;
            if (!read_coins(bot, after) || after != coins - tab.price) {
                return "after buying " + button + " the coins show \"" +
                       bot.text_at(hud::gold_label) + "\", expected " +
                       std::to_string(coins - tab.price);
            }
            coins = after;
            ++bought;
        }
    }
    // Equip an owned pair of glasses that is not the one worn (its button is still enabled).
    if (!(error = tap(bot, tabs[0].button)).empty()) {
        return error;
    }
    for (int i = 1; i < tabs[0].items; ++i) {
        const std::string button = hud::wardrobe_item(tabs[0].buy, i);
        if (bot.text_at(button + "/" + std::string(hud::buy_caption)) == acquired &&
            bot.can_press(button)) {
            if (!(error = tap(bot, button)).empty()) {
                return error;
            }
            if (bot.can_press(button)) {
                return "equipping " + button + " left its button enabled";
            }
            bot.note("equipped glasses " + std::to_string(i));
            break;
        }
    }
    if (!unaffordable.empty()) {
        const Tab& tab = unaffordable.starts_with(tabs[1].buy.path) ? tabs[1] : tabs[0];
        if (!(error = tap(bot, tab.button)).empty() || !(error = tap(bot, unaffordable)).empty()) {
            return error;
        }
        if (!bot.is_visible(hud::store_blocker)) {
            return "buying " + unaffordable + " with " + std::to_string(coins) +
                   " coins did not raise the blocker";
        }
        if (!(error = tap(bot, hud::store_blocker)).empty()) {
            return error;
        }
        if (bot.is_visible(hud::store_blocker)) {
            return "the blocker did not close";
        }
        bot.note("the blocker came up once");
    }
    bot.note("wardrobe: " + std::to_string(start_coins) + " coins, bought " +
             std::to_string(bought) + " items");
    return "";
}
}  // namespace

// The whole game as a newcomer plays it today. Grows with the game.
void Autoplay::add_game_flow(Autoplay& bot) {
    bot.add({.name = "main menu: wardrobe",
             .ready = in_scene_and_visible(0, hud::wardrobe_button),
             .tap = hud::wardrobe_button});
    bot.add({.name = "wardrobe: try, buy, equip", .ready = visible(hud::back_button), .act = shop});
    bot.add(
        {.name = "wardrobe: back", .ready = visible(hud::back_button), .tap = hud::back_button});
    bot.add({.name = "main menu: new game",
             .ready = in_scene_and_visible(0, hud::new_game_button),
             .tap = hud::new_game_button});
    bot.add({.name = "loading scene", .ready = in_scene(2)});
    // The loading scene holds a full bar for 2 s, fades for 1 s and waits 2 s more.
    bot.add({.name = "school scene", .ready = in_scene(1), .timeout_s = 20});
    // First the controls one by one, as a newcomer tries them, then the missions.
    autoplay_school::add_steps(bot);
    autoplay_missions::add_mission_steps(bot);
    bot.add(
        {.name = "school: pause", .ready = visible(hud::pause_button), .tap = hud::pause_button});
    bot.add({.name = "paused",
             .ready = [](Engine& e) { return e.time().time_scale() == 0; },
             .timeout_s = 1});
    bot.add({.name = "pause menu: resume",
             .ready = visible(hud::resume_button),
             .tap = hud::resume_button});
    bot.add({.name = "running again",
             .ready = [](Engine& e) { return e.time().time_scale() == 1; },
             .timeout_s = 1});
    bot.add({.name = "school: pause again",
             .ready = visible(hud::pause_button),
             .tap = hud::pause_button});
    bot.add({.name = "pause menu: back to the main menu",
             .ready = visible(hud::to_main_menu_button),
             .tap = hud::to_main_menu_button});
    bot.add({.name = "main menu again",
             .ready = in_scene_and_visible(0, hud::new_game_button),
             .timeout_s = 10});
}

// `--autoplay --seconds S`: a new game and a long stay in the school.
void Autoplay::add_soak_flow(Autoplay& bot, double seconds) {
    bot.add({.name = "main menu: new game",
             .ready = in_scene_and_visible(0, hud::new_game_button),
             .tap = hud::new_game_button});
    bot.add({.name = "loading scene", .ready = in_scene(2)});
    bot.add({.name = "school scene", .ready = in_scene(1), .timeout_s = 20});
    autoplay_missions::add_soak_steps(bot, seconds);
}

// Straight into the school, where the teacher catches the player until the game is over.
void Autoplay::add_caught_flow(Autoplay& bot) {
    bot.add({.name = "main menu: new game",
             .ready = in_scene_and_visible(0, hud::new_game_button),
             .tap = hud::new_game_button});
    bot.add({.name = "loading scene", .ready = in_scene(2)});
    bot.add({.name = "school scene", .ready = in_scene(1), .timeout_s = 20});
    autoplay_missions::add_caught_steps(bot);
}

}  // namespace viza
