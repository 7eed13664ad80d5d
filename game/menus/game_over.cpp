/*
 * Works from on_enable rather than start, so a panel shown again reports and requests again.
 */
#include "game/menus/game_over.h"

#include "engine/core/engine.h"
#include "game/ads/ad_empty.h"

namespace viza {

void GameOver::on_enable() {
    engine().log().info("游戏结束");
    if (AdEmpty* bridge = AdEmpty::Instance.get()) {
        bridge->ADShowChaPing();
    }
}

}  // namespace viza
