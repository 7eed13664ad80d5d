#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"

namespace viza {

class GameObject;
class UILabel;

// An item button of the wardrobe shop (buy buttons of every kind, try buttons of glasses and
// accessories). It knows its item by its own object's name, the item's index in decimal ("0" to
// "11"), and sits beside a UIButton whose enabled flag it switches.
//
// The name lookups compare the object name with "0", "1", ... as whole strings, exactly: no
// number parsing, so "07" or " 7" match no item and leave the name label as it was.
//
// A scene-data field left unset is an error line naming the object and the field; the other
// steps of the operation still run.
class BuyButtonScript : public Behaviour {
public:
    static void describe(TypeInfo<BuyButtonScript>& t);

    // --- scene data ----------------------------------------------------------------------
    Ref<GameObject> GoldSprite;   // the coin icon, shown while the item is for sale
    Ref<UILabel> BuyButtonLabel;  // the caption; "已获得" once the item is owned
    Ref<UILabel> purchaseButton;  // the shop's item-name label, shared by all its buttons

    // The item's name from the uniform, glasses or accessory table into purchaseButton.
    void UniformNameCheck();
    void GlassesNameCheck();
    void AccNameCheck();
    // Owned, still pressable (pressing equips it): caption "已获得", coin icon hidden; the
    // button keeps its enabled flag.
    void NullUse();
    // Owned and equipped: coin icon hidden, caption "已获得", button disabled.
    void CheckButtonStatus();
    // CheckButtonStatus, then AccNameCheck. For binding in the scene data.
    void OnUse();

private:
    template <class Table>
    void name_check(const Table& names);
    void hide_coin();
    void show_acquired();
    void disable_button();
    void missing(const char* what) const;
};

}  // namespace viza
