#pragma once

#include <cstdint>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/math/math.h"
#include "engine/ui/widget.h"

namespace viza {

class GameObject;
struct UiTouch;

// The HUD's floating thumb stick, on a touchable widget (its pad: where a thumb may start the
// stick). Where the thumb goes down the background ring and the knob jump to it; while the thumb
// moves the knob follows within `maxDist`. The player controller polls GetDirection every frame.
//
// One touch at a time: while a finger holds the stick, every other finger's press, drag and
// release is ignored. The UI toolkit delivers the holding finger's moves and release even while
// the HUD is hidden, so a stick held when the HUD hides keeps its direction until the finger
// really lifts.
//
// Positions are HUD units in the knob's and background's parent, which must sit at the screen
// centre: 1500 units to the screen height, x right, y up. A touch going down or moving on a screen
// without size (a minimised window) cannot be placed and is ignored, with an error line; a release
// needs no position and always counts.
//
// On creation the knob and background are looked up by the names "joystickImage" and
// "joystickBG" over the whole scene (replacing what the scene data held); without them the stick
// logs the missing name and every event is an error line.
class Joystick : public Behaviour, public UiEventHandler {
public:
    static void describe(TypeInfo<Joystick>& t);

    // The touch id that stands for "no finger follows the stick".
    static constexpr std::int32_t NO_TOUCH = -1;

    Ref<GameObject> joystickImage;  // the knob
    Ref<GameObject> joystickBG;     // the background ring

    // From the knob back to the press point, length 0 to 1, y up on the screen: a stick pushed
    // up and to the right gives a vector pointing down and to the left. (0, 0) while not held.
    Vec2 GetDirection() const;
    // Back to rest: not held, no finger followed, the knob at the last press point.
    void Reset();

protected:
    void awake() override;
    void on_press(bool value) override;
    void on_drag(Vec2 delta) override;

private:
    // The touch being delivered; nullptr (error line) when there is none.
    const UiTouch* current_touch() const;
    // Its position in HUD units; false (error line) when the screen has no size.
    bool to_hud(const UiTouch& touch, Vec3& hud) const;
    bool follows(std::int32_t id) const { return touchIndex == NO_TOUCH || touchIndex == id; }

    bool isPressed = false;
    std::int32_t touchIndex = NO_TOUCH;
    float maxDist = 0;
    float minHeight = 0;
    Vec3 initialPos{0, 0, 0};
};

}  // namespace viza
