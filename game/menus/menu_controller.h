#pragma once

#include <string_view>

#include "engine/core/behaviour.h"
#include "engine/core/type_registry.h"

namespace viza {

class AdEmpty;

// The handlers behind the menu buttons of both playable scenes, and the scene flow of the game:
//
//   "MainMenuScene" (0)  --PressStartNewGame-->  "LoadingScene" (2)  --loader-->  "MainScene" (1)
//   "MainScene" (1)      --PressToMainMenu-->    "MainMenuScene" (0)
//   "MainScene" (1)      --PressToRestart-->     "MainScene" (1), without the loading scene
//
// Every way out of the school scene sets the time scale back to 1 first, so the next scene runs.
// Loads are carried out at the end of the frame that asked for them.
//
// The main menu's controller sits on "UI Root" (the wardrobe shop finds it there). All fields are
// scene objects set in the scene data; a handler is bound only in the scene that holds the
// objects it switches. An unset field that a handler needs is an error line naming it, and the
// handler's other steps still run.
//
// Ad requests go through the bridge AdEmpty::Instance; without one (a scene started on its own)
// they are skipped. Pause, back to the main menu, the wardrobe and mute each request one native
// ad; resume, unmute, restart and new game request none.
//
// Mute is the engine's global audio pause (AudioSystem): it lasts across scene loads for the
// rest of the run and is not saved. Each scene's controller shows `unMuteSprite` on its first
// frame when the sound is muted (and never hides it there).
class MenuController : public Behaviour {
public:
    static void describe(TypeInfo<MenuController>& t);

    // --- scene data -------------------------------------------------------------------------
    Ref<GameObject> MainMenu;    // main menu panel (menu scene) / pause menu (school scene)
    Ref<GameObject> PauseMenu;   // school scene: the HUD's pause button, hidden while paused
    Ref<GameObject> UI;          // school scene: the in-game interface, hidden while paused
    Ref<GameObject> Camera_1;    // main menu camera
    Ref<GameObject> Camera_2;    // wardrobe camera
    Ref<GameObject> BackButton;  // the wardrobe's back button
    Ref<GameObject> UICustumize_Part_1;
    Ref<GameObject> UICustomize_Part_2;
    Ref<GameObject> Names;             // hidden while the wardrobe is open
    Ref<GameObject> Gold;              // coin panel, shown while the wardrobe is open
    Ref<GameObject> unMuteSprite;      // shown while the sound is muted
    Ref<GameObject> BlockStoreButton;  // the wardrobe shop's not-enough-coins blocker

    // --- school scene ------------------------------------------------------------------------
    // Paused = time scale 0, MainMenu shown, PauseMenu and UI hidden; resuming reverses all four.
    void PressPauseMenu();
    void PressResumeGame();
    void PressToMainMenu();  // time scale 1, then "MainMenuScene"; shows the reward button
    void PressToRestart();   // time scale 1, then "MainScene" directly

    // --- main menu ---------------------------------------------------------------------------
    // Hides the reward button, flashes the bridge's Loading1 panel, time scale 1, then
    // "LoadingScene".
    void PressStartNewGame();
    // Wardrobe open = Camera_2, BackButton, both wardrobe parts and Gold shown; MainMenu, Names
    // and Camera_1 hidden. Opening also flashes the bridge's Loading2 panel.
    void PressCostumazeMenu();
    void PressBackToMainMenu();
    void PressCloseStoreBlockButton();  // hides BlockStoreButton
    void SetActiveStoreBlockButton();   // shows BlockStoreButton (called by the wardrobe shop)
    void PressMuteSound();
    void PressUnMuteSound();
    // The game's own pages (see social_pages.h), opened through Application::open_url; whether
    // the device could show them is not checked.
    void PressFaceBookButton();
    void PressTwitterButton();
    void PressYouTubeButton();
    void PressQuitGame();
    // Nothing to do: progress is saved as it changes.
    void PressSaveGame() {}

protected:
    void start() override;

private:
    // Shows or hides the object of `field` (named `name` for the error line when unset).
    void set_shown(const Ref<GameObject>& field, const char* name, bool shown);
    void request_native_ad();
    void open_page(std::string_view url);
    void leave_to(const char* scene);
};

}  // namespace viza
