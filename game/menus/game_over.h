#pragma once

#include "engine/core/behaviour.h"

namespace viza {

// On an end-of-game panel: every time the panel is shown (each activation, not only the first)
// it logs "游戏结束" and asks the ad bridge for an interstitial (AdEmpty::ADShowChaPing). Without
// a bridge (a school scene started on its own) only the line is written. No fields.
class GameOver : public Behaviour {
protected:
    void on_enable() override;
};

}  // namespace viza
