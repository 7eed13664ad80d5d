#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/time/routine.h"

namespace viza {

class GameObject;
class MainMenuSensei;
class UIAlphaTween;
class UILabel;

// The main menu's roll call: the menu scene's animation calls Call_1 .. Call_6 by name, in that
// order, and each shows one display name in the fading name label: "vuz", "ziv", "rezir",
// "davi", "dora" and "老师" (teacher). Each call restarts the fade of the name panel `Name` from
// its beginning; Call_1 and Call_6 also show the panel, Call_6 sets off the menu teacher's
// "Hello", and Call_5 and Call_6 hide the panel 2 s of game time later. Those waits overlap: with
// Call_6 less than 2 s after Call_5, the wait of Call_5 hides the teacher's name early, and the
// one of Call_6 hides it again.
//
// Sits on the object whose animation controller carries the calls as events. Set-up puts the
// time scale back to 1 (an earlier scene may have left the game paused), finds the alpha tween on
// `Name` and the MainMenuSensei on `Sensei`. A missing label, panel, tween or teacher skips that
// step of a call (one error line at set-up); the other steps still run.
class CallAnimation : public Behaviour {
public:
    static void describe(TypeInfo<CallAnimation>& t);

    // The display names, in call order.
    static constexpr const char* names[6] = {"vuz", "ziv", "rezir", "davi", "dora", "老师"};
    static constexpr double hide_after = 2.0;  // seconds of game time, after Call_5 and Call_6

    Ref<UILabel> Names;      // shows the display name
    Ref<GameObject> Name;    // the name panel, shown and hidden; carries the alpha tween
    Ref<GameObject> Sensei;  // the menu's teacher figure

    void Call_1();
    void Call_2();
    void Call_3();
    void Call_4();
    void Call_5();
    void Call_6();

protected:
    void start() override;

private:
    // Restarts the fade and shows `names[index]`.
    void call(int index);
    Routine DisableText();

    Ref<MainMenuSensei> SenseiMainMenuScript;
    Ref<UIAlphaTween> TweenAl;
};

}  // namespace viza
