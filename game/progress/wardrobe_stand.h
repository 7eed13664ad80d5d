#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/math/math.h"
#include "engine/ui/anchor.h"

namespace viza {

// The turning stand of the wardrobe's preview: while the wardrobe's camera is shown, the stand
// (this object, holding the "PlayerSkin" figures the store dresses) stands in the free space
// between the shop's two panels and turns slowly, so that whatever is tried or bought shows on
// her at once; when the wardrobe closes she goes back to where the scene put her, as she was.
//
// Placement: the stand goes `distance` metres (measured on the ground) in front of `camera`,
// under the middle of the gap between the right edge of `leftPanel`'s widgets and the left edge
// of `rightPanel`'s, so it holds from 4:3 to 21:9. Panels without a shown widget, or a gap that
// closed, leave her under the middle of the screen. Turning runs on game time, `turnSpeed`
// degrees a second about the vertical.
class WardrobeStand : public Behaviour {
public:
    static void describe(TypeInfo<WardrobeStand>& t);

    Ref<GameObject> camera;
    Ref<GameObject> leftPanel;
    Ref<GameObject> rightPanel;
    float distance = 4.5f;
    float turnSpeed = 30.0f;

    // The horizontal pixel under which the stand goes for two panels' screen rectangles (empty
    // ones ignored) on a screen `width` pixels wide.
    static float gap_middle(const UiRect& left, const UiRect& right, float width);

protected:
    void start() override;
    void late_update() override;

private:
    void place();
    void go_home();

    Vec3 home_position_{0, 0, 0};
    Quat home_rotation_{1, 0, 0, 0};
    float turned_ = 0;
    bool shown_ = false;
};

}  // namespace viza
