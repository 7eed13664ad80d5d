#include "game/game_types.h"

#include "engine/core/type_registry.h"
#include "game/ads/ad_empty.h"
#include "game/ads/extra_info_module.h"
#include "game/ads/plat.h"
#include "game/common/game_sounds.h"
#include "game/effects/activation_trigger.h"
#include "game/effects/animator_parameter_setter.h"
#include "game/effects/effect_button.h"
#include "game/effects/hit_flash.h"
#include "game/effects/look_at_target.h"
#include "game/effects/model_swapper.h"
#include "game/effects/self_removing_effect.h"
#include "game/effects/slash_trail.h"
#include "game/effects/third_person_camera.h"
#include "game/effects/tween_duration_setter.h"
#include "game/menus/credits_manager.h"
#include "game/menus/game_over.h"
#include "game/menus/menu_controller.h"
#include "game/menus/preload_scene_progress_bar.h"
#include "game/menus/preloader_tween.h"
#include "game/player/control_collision.h"
#include "game/player/fancy_camera.h"
#include "game/player/joystick.h"
#include "game/player/message_window_script.h"
#include "game/player/mission_arrow.h"
#include "game/player/player_animation_trigger.h"
#include "game/player/touch_camera.h"
#include "game/player/viza_controller.h"
#include "game/player/weapon_manager.h"
#include "game/progress/buy_button_script.h"
#include "game/progress/customization_script.h"
#include "game/progress/points_script.h"
#include "game/progress/wardrobe_stand.h"
#include "game/school/school_types.h"

namespace viza {

void register_game_types(TypeRegistry& registry) {
    registry.add<GameSounds>("GameSounds");
    registry.add<SelfRemovingEffect>("SelfRemovingEffect");
    registry.add<HitFlash>("HitFlash");
    registry.add<SlashTrail>("SlashTrail");
    registry.add<LookAtTarget>("LookAtTarget");
    registry.add<ActivationTrigger>("ActivationTrigger");
    registry.add<AnimatorParameterSetter>("AnimatorParameterSetter");
    registry.add<TweenDurationSetter>("TweenDurationSetter");
    registry.add<ThirdPersonCamera>("ThirdPersonCamera");
    registry.add<ModelSwapper>("ModelSwapper");
    registry.add<EffectButton>("EffectButton");
    registry.add<CreditsManager>("CreditsManager");
    registry.add<GameOver>("GameOver");
    registry.add<MenuController>("MenuController");
    registry.add<PreloadSceneProgressBar>("PreloadSceneProgressBar");
    registry.add<PreloaderTween>("PreloaderTween");
    registry.add<AdEmpty>("AdEmpty");
    registry.add<plat>("plat");
    registry.add<ExtraInfoModule>("ExtraInfoModule");
    registry.add<PointsScript>("PointsScript");
    registry.add<BuyButtonScript>("BuyButtonScript");
    registry.add<CustomizationScript>("CustomizationScript");
    registry.add<WardrobeStand>("WardrobeStand");
    registry.add<Joystick>("Joystick");
    registry.add<TouchCamera>("TouchCamera");
    registry.add<MissionArrow>("MissionArrow");
    registry.add<FancyCamera>("FancyCamera");
    registry.add<ControlCollision>("ControlCollision");
    registry.add<VizaController>("VizaController");
    registry.add<PlayerAnimationTrigger>("PlayerAnimationTrigger");
    registry.add<WeaponManager>("WeaponManager");
    registry.add<MessageWindowScript>("MessageWindowScript");
    register_school_types(registry);
}

}  // namespace viza
