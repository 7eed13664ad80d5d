#include "app/autoplay.h"

#include "engine/core/engine.h"

namespace viza {

namespace {
constexpr const char* new_game = "UI Root/MainMenu/NewGameButton";
constexpr const char* pause = "UI Root/PauseMenu";
constexpr const char* to_main_menu = "UI Root/MainMenu/MainMenuButton";
constexpr const char* resume = "UI Root/MainMenu/ResumeButton";
}  // namespace

// The whole game as a newcomer plays it today. Grows with the game.
void Autoplay::add_game_flow(Autoplay& bot) {
    bot.add({"main menu: new game", in_scene_and_visible(0, new_game), new_game});
    bot.add({"loading scene", in_scene(2), ""});
    // The loading scene holds a full bar for 2 s, fades for 1 s and waits 2 s more.
    bot.add({"school scene", in_scene(1), "", 20});
    bot.add({"school: pause", visible(pause), pause});
    bot.add({"paused", [](Engine& e) { return e.time().time_scale() == 0; }, "", 1});
    bot.add({"pause menu: resume", visible(resume), resume});
    bot.add({"running again", [](Engine& e) { return e.time().time_scale() == 1; }, "", 1});
    bot.add({"school: pause again", visible(pause), pause});
    bot.add({"pause menu: back to the main menu", visible(to_main_menu), to_main_menu});
    bot.add({"main menu again", in_scene_and_visible(0, new_game), "", 10});
}

}  // namespace viza
