/*
 * Hides its own object at start unless the ad bridge reports OPPO as the vendor; with no bridge
 * the vendor stays VIVO, so the object is hidden too.
 */
#include "game/ads/plat.h"

#include "engine/core/engine.h"
#include "game/ads/ad_empty.h"
#include "game/ads/platform_name.h"

namespace viza {

void plat::start() {
    gameObject_ = &game_object();
    Log& log = engine().log();
    if (!gameObject_) {
        log.info("获取不到游戏对象");
        return;
    }
    platformName vendor = platformName::VIVO;
    if (AdEmpty::Instance) {
        vendor = AdEmpty::Instance->CurrentPlatform();
    } else {
        log.error("plat on \"" + object_path(*gameObject_) +
                  "\": no ad bridge (AdEmpty::Instance) to read the vendor from; hiding it as on "
                  "VIVO");
    }
    // On OPPO the object keeps its current active state and nothing is logged.
    if (vendor != platformName::OPPO) {
        gameObject_->set_active(false);
        log.info("成功设置");
    }
}

}  // namespace viza
