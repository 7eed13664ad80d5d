#pragma once

#include <string>
#include <string_view>

namespace viza {

// The HUD and menus as code reaches them, written once: every object of the three scenes' "UI
// Root" trees that a game script looks up, the bot or the window's keys touch, or a test reads.
// Scripts that find an object by its name (Engine::find) take `name()`, the path's last step;
// everything else takes the full `path` from the scene root (Engine::find_path, touch_target).
// The scene files define these objects; tests/game/menus/hud_paths_test.cpp checks that each one
// is where this table says, and that a find by its name reaches that same object.
struct HudPath {
    enum Scene : unsigned { menu = 1, school = 2, loading = 4 };  // "MainMenuScene", ...

    std::string_view path;
    unsigned scenes = 0;  // the scenes that hold it

    constexpr std::string_view name() const {
        const auto slash = path.rfind('/');
        return slash == std::string_view::npos ? path : path.substr(slash + 1);
    }
    operator std::string_view() const { return path; }
    operator std::string() const { return std::string(path); }
    std::string operator/(std::string_view child) const {
        return std::string(path) + "/" + std::string(child);
    }
};

namespace hud {

constexpr unsigned menu = HudPath::menu, school = HudPath::school, loading = HudPath::loading;

inline constexpr HudPath root{"UI Root", menu | school | loading};
// The coin counter, on the main menu and in the school.
inline constexpr HudPath gold{"UI Root/Gold", menu | school};
inline constexpr HudPath gold_label{"UI Root/Gold/GoldLabel", menu | school};
inline constexpr HudPath coin_icon{"UI Root/Gold/CoinIcon", menu | school};

// The main menu.
inline constexpr HudPath main_menu{"UI Root/MainMenu", menu | school};
inline constexpr HudPath new_game_button{"UI Root/MainMenu/NewGameButton", menu};
inline constexpr HudPath wardrobe_button{"UI Root/MainMenu/CostumazeButton", menu};
inline constexpr HudPath mute_button{"UI Root/MainMenu/MuteButton", menu};
inline constexpr HudPath unmute_sprite{"UI Root/MainMenu/unMuteSprite", menu};
inline constexpr HudPath quit_button{"UI Root/MainMenu/QuitButton", menu};
inline constexpr HudPath names_panel{"UI Root/Names/NamePanel", menu};
// The wardrobe: the back button, the blocker that says the coins do not reach, the item name,
// the three tabs and, per kind, a folder of try-on buttons and one of buy buttons named by the
// item's index (see wardrobe_item).
inline constexpr HudPath back_button{"UI Root/BackButton", menu};
inline constexpr HudPath store_blocker{"UI Root/BlockStoreButton", menu};
inline constexpr HudPath item_name{"UI Root/UICustumize_Part_1/ItemName", menu};
inline constexpr HudPath uniform_tab{"UI Root/UICustumize_Part_1/UniTab", menu};
inline constexpr HudPath glasses_tab{"UI Root/UICustumize_Part_1/GlaTab", menu};
inline constexpr HudPath accessory_tab{"UI Root/UICustumize_Part_1/AccTab", menu};
inline constexpr HudPath uniform_try{"UI Root/UICustomize_Part_2/UniTopic/UniTry", menu};
inline constexpr HudPath uniform_buy{"UI Root/UICustomize_Part_2/UniTopic/UniBuy", menu};
inline constexpr HudPath glasses_try{"UI Root/UICustomize_Part_2/GlaTopic/GlaTry", menu};
inline constexpr HudPath glasses_buy{"UI Root/UICustomize_Part_2/GlaTopic/GlaBuy", menu};
inline constexpr HudPath accessory_try{"UI Root/UICustomize_Part_2/AccTopic/AccTry", menu};
inline constexpr HudPath accessory_buy{"UI Root/UICustomize_Part_2/AccTopic/AccBuy", menu};
// A buy button's label: "已获得" once the item is owned.
inline constexpr std::string_view buy_caption = "Caption";

// The school's controls, under "UI Root/UI".
inline constexpr HudPath controls{"UI Root/UI", school};
inline constexpr HudPath stick{"UI Root/UI/Joystick", school};
inline constexpr HudPath stick_ring{"UI Root/UI/Joystick/joystickBG", school};
inline constexpr HudPath stick_knob{"UI Root/UI/Joystick/joystickImage", school};
inline constexpr HudPath view_area{"UI Root/UI/TouchCamera", school};
inline constexpr HudPath attack_button{"UI Root/UI/AttackButton", school};
inline constexpr HudPath draw_button{"UI Root/UI/DrawButton", school};
inline constexpr HudPath put_away_button{"UI Root/UI/PutAwayButton", school};
inline constexpr HudPath action_button{"UI Root/UI/ActionButton", school};
inline constexpr HudPath hints_label{"UI Root/UI/HintsLabel", school};
inline constexpr HudPath warning_label{"UI Root/UI/WarningLabel", school};
inline constexpr HudPath mission_arrow{"UI Root/UI/MissionArrow/Arrow", school};
// The mission counters, one group a club.
inline constexpr HudPath nerd_group{"UI Root/UI/Missions/NerdGroup", school};
inline constexpr HudPath sport_group{"UI Root/UI/Missions/SportGroup", school};
inline constexpr HudPath bikini_group{"UI Root/UI/Missions/BikiniGroup", school};
// The message window, the pause button and its menu, the game-over panel.
inline constexpr HudPath message_window{"UI Root/window", school};
inline constexpr HudPath message_text{"UI Root/window/windowInfo", school};
inline constexpr HudPath message_close{"UI Root/window/CloseButton", school};
// The school's sound switch, shown while the sound is off.
inline constexpr HudPath school_unmute_sprite{"UI Root/unMuteSprite", school};
inline constexpr HudPath pause_button{"UI Root/PauseMenu", school};
inline constexpr HudPath resume_button{"UI Root/MainMenu/ResumeButton", school};
inline constexpr HudPath to_main_menu_button{"UI Root/MainMenu/MainMenuButton", school};
inline constexpr HudPath restart_button{"UI Root/MainMenu/RestartButton", school};
inline constexpr HudPath game_over_panel{"UI Root/GameOverPanel", school};
inline constexpr HudPath continue_button{"UI Root/GameOverPanel/ContinueButton", school};

// The loading scene's bar.
inline constexpr HudPath progress_bar{"UI Root/ProgressBar", loading};

inline constexpr HudPath all[] = {
    root,
    gold,
    gold_label,
    coin_icon,
    main_menu,
    new_game_button,
    wardrobe_button,
    mute_button,
    unmute_sprite,
    quit_button,
    names_panel,
    back_button,
    store_blocker,
    item_name,
    uniform_tab,
    glasses_tab,
    accessory_tab,
    uniform_try,
    uniform_buy,
    glasses_try,
    glasses_buy,
    accessory_try,
    accessory_buy,
    controls,
    stick,
    stick_ring,
    stick_knob,
    view_area,
    attack_button,
    draw_button,
    put_away_button,
    action_button,
    hints_label,
    warning_label,
    mission_arrow,
    nerd_group,
    sport_group,
    bikini_group,
    message_window,
    message_text,
    message_close,
    school_unmute_sprite,
    pause_button,
    resume_button,
    to_main_menu_button,
    restart_button,
    game_over_panel,
    continue_button,
    progress_bar,
};

// The button of item `index` in a wardrobe folder ("…/GlaBuy/3").
inline std::string wardrobe_item(const HudPath& folder, int index) {
    return folder / std::to_string(index);
}

}  // namespace hud

}  // namespace viza
