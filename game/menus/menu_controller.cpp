/*
 * Carries out the menu buttons by switching scene objects, the time scale, the global audio pause
 * and the current scene. Buttons reach the handlers by the names given in describe, and the
 * handlers do their work through a few private helpers for visibility, ads, web pages and scene
 * changes. No menu state is stored here: whether the game is paused or muted, or the wardrobe is
 * open, lives in the engine and in the objects' active flags. Handlers that open and close the
 * same view must therefore switch the same objects in opposite directions.
 */
#include "game/menus/menu_controller.h"

#include <string>

#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/platform/application.h"
#include "engine/scene/scene_manager.h"
#include "game/ads/ad_empty.h"
#include "game/menus/social_pages.h"

namespace viza {

// Scene data refers to these strings, so spellings such as "PressCostumazeMenu" and
// "UICustumize_Part_1" have to stay as they are even if the members are renamed.
void MenuController::describe(TypeInfo<MenuController>& t) {
    t.field("MainMenu", &MenuController::MainMenu)
        .field("PauseMenu", &MenuController::PauseMenu)
        .field("UI", &MenuController::UI)
        .field("Camera_1", &MenuController::Camera_1)
        .field("Camera_2", &MenuController::Camera_2)
        .field("BackButton", &MenuController::BackButton)
        .field("UICustumize_Part_1", &MenuController::UICustumize_Part_1)
        .field("UICustomize_Part_2", &MenuController::UICustomize_Part_2)
        .field("Names", &MenuController::Names)
        .field("Gold", &MenuController::Gold)
        .field("unMuteSprite", &MenuController::unMuteSprite)
        .field("BlockStoreButton", &MenuController::BlockStoreButton)
        .operation("PressPauseMenu", &MenuController::PressPauseMenu)
        .operation("PressResumeGame", &MenuController::PressResumeGame)
        .operation("PressSaveGame", &MenuController::PressSaveGame)
        .operation("PressQuitGame", &MenuController::PressQuitGame)
        .operation("PressToMainMenu", &MenuController::PressToMainMenu)
        .operation("PressToRestart", &MenuController::PressToRestart)
        .operation("PressStartNewGame", &MenuController::PressStartNewGame)
        .operation("PressCostumazeMenu", &MenuController::PressCostumazeMenu)
        .operation("PressBackToMainMenu", &MenuController::PressBackToMainMenu)
        .operation("PressCloseStoreBlockButton", &MenuController::PressCloseStoreBlockButton)
        .operation("SetActiveStoreBlockButton", &MenuController::SetActiveStoreBlockButton)
        .operation("PressMuteSound", &MenuController::PressMuteSound)
        .operation("PressUnMuteSound", &MenuController::PressUnMuteSound)
        .operation("PressFaceBookButton", &MenuController::PressFaceBookButton)
        .operation("PressTwitterButton", &MenuController::PressTwitterButton)
        .operation("PressYouTubeButton", &MenuController::PressYouTubeButton);
}

// The mute outlasts a scene load but the icon belongs to the scene, so a newly loaded scene takes
// its icon from the audio system here.
void MenuController::start() {
    if (AudioSystem::of(engine()).paused()) {
        set_shown(unMuteSprite, "unMuteSprite", true);
    }
}

void MenuController::PressPauseMenu() {
    engine().log().info("点击PressPauseMenu");
    engine().log().info("暂停原生");
    request_native_ad();
    // The earlier scale is not remembered: a game running at 0.5 when paused resumes at 1.
    engine().time().set_time_scale(0);
    set_shown(PauseMenu, "PauseMenu", false);
    set_shown(MainMenu, "MainMenu", true);
    set_shown(UI, "UI", false);
}

void MenuController::PressResumeGame() {
    engine().log().info("点击PressResumeGame");
    engine().time().set_time_scale(1);
    set_shown(PauseMenu, "PauseMenu", true);
    set_shown(MainMenu, "MainMenu", false);
    set_shown(UI, "UI", true);
}

void MenuController::PressQuitGame() {
    Application::of(engine()).quit();
}

void MenuController::PressToMainMenu() {
    engine().log().info("点击PressToMainMenu");
    engine().log().info("返回主菜单按钮原生广告");
    request_native_ad();
    // This only asks for the load, which happens at the end of the frame, so the lines after it
    // still run in the old scene.
    leave_to("MainMenuScene");
    if (AdEmpty* bridge = AdEmpty::Instance.get()) {
        bridge->SetRewardButton(true);
    }
}

// Goes through leave_to because the button may be pressed while the game is paused at time scale
// 0.
void MenuController::PressToRestart() {
    engine().log().info("点击PressToRestart");
    leave_to("MainScene");
}

void MenuController::PressStartNewGame() {
    engine().log().info("点击PressStartNewGame");
    // Hides the reward button that PressToMainMenu shows. Loading1 belongs to the bridge, so it
    // can be read only inside this check.
    if (AdEmpty* bridge = AdEmpty::Instance.get()) {
        bridge->SetRewardButton(false);
        bridge->Input(bridge->Loading1);
    }
    leave_to("LoadingScene");
}

// The eight set_shown calls are undone one for one by PressBackToMainMenu. An object added to one
// list needs the opposite call in the other, or it keeps its wardrobe state in the main menu.
void MenuController::PressCostumazeMenu() {
    engine().log().info("自定义按钮原生广告");
    if (AdEmpty* bridge = AdEmpty::Instance.get()) {
        bridge->Input(bridge->Loading2);
    }
    request_native_ad();
    set_shown(Gold, "Gold", true);
    set_shown(Names, "Names", false);
    set_shown(Camera_1, "Camera_1", false);
    set_shown(Camera_2, "Camera_2", true);
    set_shown(BackButton, "BackButton", true);
    set_shown(UICustumize_Part_1, "UICustumize_Part_1", true);
    set_shown(UICustomize_Part_2, "UICustomize_Part_2", true);
    set_shown(MainMenu, "MainMenu", false);
}

void MenuController::PressBackToMainMenu() {
    set_shown(Gold, "Gold", false);
    set_shown(MainMenu, "MainMenu", true);
    set_shown(Camera_1, "Camera_1", true);
    set_shown(Camera_2, "Camera_2", false);
    set_shown(BackButton, "BackButton", false);
    set_shown(UICustumize_Part_1, "UICustumize_Part_1", false);
    set_shown(UICustomize_Part_2, "UICustomize_Part_2", false);
    set_shown(Names, "Names", true);
}

// The blocker is in neither wardrobe list; only this handler and SetActiveStoreBlockButton switch
// it here.
void MenuController::PressCloseStoreBlockButton() {
    set_shown(BlockStoreButton, "BlockStoreButton", false);
}

void MenuController::SetActiveStoreBlockButton() {
    set_shown(BlockStoreButton, "BlockStoreButton", true);
}

void MenuController::PressMuteSound() {
    engine().log().info("音量按钮原生广告");
    request_native_ad();
    // The engine's flag is the lasting record of the mute, and start() reads it in the next scene;
    // the icon only mirrors it.
    AudioSystem::of(engine()).set_paused(true);
    set_shown(unMuteSprite, "unMuteSprite", true);
}

void MenuController::PressUnMuteSound() {
    AudioSystem::of(engine()).set_paused(false);
    set_shown(unMuteSprite, "unMuteSprite", false);
}

void MenuController::PressFaceBookButton() {
    open_page(social_pages::social_network);
}

void MenuController::PressTwitterButton() {
    open_page(social_pages::microblog);
}

void MenuController::PressYouTubeButton() {
    open_page(social_pages::video_channel);
}

// An unset field is logged and skipped rather than ending the handler: with Gold unset,
// PressCostumazeMenu writes one error line and still switches the other seven objects.
void MenuController::set_shown(const Ref<GameObject>& field, const char* name, bool shown) {
    if (GameObject* go = field.get()) {
        go->set_active(shown);
    } else {
        engine().log().error("MenuController on \"" + object_path(game_object()) + "\": " + name +
                             " is not set");
    }
}

// Looks the bridge up for each request and, unlike set_shown, stays silent when there is none,
// since a scene started on its own may lack it.
void MenuController::request_native_ad() {
    if (AdEmpty* bridge = AdEmpty::Instance.get()) {
        bridge->ADShowNative(true);
    }
}

void MenuController::open_page(std::string_view url) {
    Application::of(engine()).open_url(url);
}

// The three scene changes in this class pass through here, and a new one should too: the time
// scale belongs to the engine, not the scene, so a pause's 0 would carry over into the next scene.
void MenuController::leave_to(const char* scene) {
    engine().time().set_time_scale(1);
    SceneManager::of(engine()).load(scene);
}

}  // namespace viza
