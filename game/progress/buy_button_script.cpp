/*
 * Gives a wardrobe entry its acquired look and captions it from the catalogue. The name checks use
 * the object's own name as an index into a table, while the other operations hide the coin and set
 * the acquired caption. A reference that is not set skips its own step with an error line, and the
 * remaining steps still run.
 */
#include "game/progress/buy_button_script.h"

#include <string>

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"
#include "game/progress/wardrobe_catalogue.h"

namespace viza {

void BuyButtonScript::describe(TypeInfo<BuyButtonScript>& t) {
    t.field("GoldSprite", &BuyButtonScript::GoldSprite)
        .field("BuyButtonLabel", &BuyButtonScript::BuyButtonLabel)
        .field("purchaseButton", &BuyButtonScript::purchaseButton)
        .operation("UniformNameCheck", &BuyButtonScript::UniformNameCheck)
        .operation("GlassesNameCheck", &BuyButtonScript::GlassesNameCheck)
        .operation("AccNameCheck", &BuyButtonScript::AccNameCheck)
        .operation("NullUse", &BuyButtonScript::NullUse)
        .operation("CheckButtonStatus", &BuyButtonScript::CheckButtonStatus)
        .operation("OnUse", &BuyButtonScript::OnUse);
}

// A template so that one loop serves all three catalogue tables, whatever their lengths.
template <class Table>
void BuyButtonScript::name_check(const Table& names) {
    const std::string& name = game_object().name();
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Compares text instead of parsing a number, so only the plain decimal form matches: "3"
        // takes entry 3, while "03" or a number past the table's end leaves the caption unchanged
        // and logs nothing.
        if (name == std::to_string(i)) {
            if (purchaseButton) {
                purchaseButton->set_text(std::string(names[i]));
            } else {
                missing("purchaseButton");
            }
            return;
        }
    }
}

void BuyButtonScript::UniformNameCheck() {
    name_check(wardrobe::uniform_names);
}

void BuyButtonScript::GlassesNameCheck() {
    name_check(wardrobe::glasses_names);
}

void BuyButtonScript::AccNameCheck() {
    name_check(wardrobe::accessory_names);
}

// Unlike CheckButtonStatus(), this leaves the button enabled.
void BuyButtonScript::NullUse() {
    show_acquired();
    hide_coin();
}

void BuyButtonScript::CheckButtonStatus() {
    hide_coin();
    show_acquired();
    disable_button();
}

// The caption comes from the accessory table, so an object named "2" shows accessory 2.
void BuyButtonScript::OnUse() {
    CheckButtonStatus();
    AccNameCheck();
}

void BuyButtonScript::hide_coin() {
    if (GoldSprite) {
        GoldSprite->set_active(false);
    } else {
        missing("GoldSprite");
    }
}

void BuyButtonScript::show_acquired() {
    if (BuyButtonLabel) {
        BuyButtonLabel->set_text(std::string(wardrobe::acquired_caption));
    } else {
        missing("BuyButtonLabel");
    }
}

void BuyButtonScript::disable_button() {
    // The button is looked up on this object itself, unlike the coin and the labels, which are
    // references set from outside.
    if (auto* button = game_object().get_component<UIButton>()) {
        button->set_enabled(false);
    } else {
        missing("a UIButton");
    }
}

void BuyButtonScript::missing(const char* what) const {
    // The full path is logged because entries are named with bare numbers, and "3" alone would not
    // tell which one is meant.
    engine().log().error("BuyButtonScript on \"" + object_path(game_object()) + "\" has no " +
                         what + "; check the wardrobe's scene data");
}

}  // namespace viza
