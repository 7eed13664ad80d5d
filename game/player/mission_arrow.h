#pragma once

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/math/math.h"
#include "engine/ui/anchor.h"

namespace viza {

class GameObject;
class UILabel;
class UISprite;
class VizaController;

// A way to the current mission: a small arrow at the screen's edge that points towards the
// nearest student of the club the current mission is about (nerds with the cosplay sword, the
// sport club with the kendo sword, the bikini club with the katana), chosen among those not
// defeated. It hides while a student of that club is on screen, once every mission is done, and
// when switched off.
//
// On a HUD object whose origin is the screen centre (below the HUD's UIRoot, unanchored). Fields:
// "Arrow" (the object shown and moved, in HUD units relative to this object), "Glyph" (a label on
// it that shows one of eight arrows), "Disc" (a sprite on it coloured by the club), "margin" (HUD
// units kept from the left and right edges, default 90), "marginTop" and "marginBottom" (from the
// top and the bottom edge, defaults 280 and 630: the band between the top row of the HUD and the
// stick and buttons below), "show" (default true).
//
// Switch: the preference "ShowMissionArrow" set to 0 turns the arrow off for good; any other
// value, or none, leaves it to "show". Read on the first frame.
//
// Students are collected on the first frame (the school never adds any); a student that goes
// away later is skipped. Without a player, a main camera or an arrow the arrow stays hidden.
class MissionArrow : public Behaviour {
public:
    static void describe(TypeInfo<MissionArrow>& t);

    Ref<GameObject> Arrow;
    Ref<UILabel> Glyph;
    Ref<UISprite> Disc;
    float margin = 90;
    float marginTop = 280;
    float marginBottom = 630;
    bool show = true;

    // The arrow for a direction on screen (x right, y up): "→", "↗", "↑" ... by the nearest of
    // eight. A zero direction reads as down ("↓"): the student is straight behind.
    static const char* glyph_for(Vec2 direction);
    // The direction on screen towards a point at `local` in the camera's frame (x right, y up,
    // z ahead): straight across for a point ahead; for one behind, the side to turn to.
    static Vec2 screen_direction(Vec3 local);
    // Where the arrow goes for `direction`: on the edge of `band` (HUD units, around the centre),
    // along the direction from the centre. A band that does not hold the centre gives the centre.
    static Vec2 edge_point(Vec2 direction, const UiRect& band);

protected:
    void start() override;
    void update() override;

private:
    struct Student {
        Ref<GameObject> object;
        const std::int32_t* health;  // valid while `object` is
        int club;                    // 0 nerd, 1 sport club, 2 bikini club
    };
    void hide();

    std::vector<Student> students_;
    Ref<GameObject> player_;
    Ref<VizaController> controller_;
};

}  // namespace viza
