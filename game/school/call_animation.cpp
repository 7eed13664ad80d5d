/*
 * Runs the roll call as a series of small entry points that share call(), which restarts the name
 * panel's fade and swaps the label text. start looks up the tween and the teacher script once, and
 * the calls then use those stored references. Call_5 and Call_6 also start a routine that hides
 * the panel later.
 */
#include "game/school/call_animation.h"

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/ui/tween.h"
#include "engine/ui/widgets.h"
#include "game/school/main_menu_sensei.h"

namespace viza {

void CallAnimation::describe(TypeInfo<CallAnimation>& t) {
    t.field("Names", &CallAnimation::Names)
        .field("Name", &CallAnimation::Name)
        .field("Sensei", &CallAnimation::Sensei)
        .operation("Call_1", &CallAnimation::Call_1)
        .operation("Call_2", &CallAnimation::Call_2)
        .operation("Call_3", &CallAnimation::Call_3)
        .operation("Call_4", &CallAnimation::Call_4)
        .operation("Call_5", &CallAnimation::Call_5)
        .operation("Call_6", &CallAnimation::Call_6);
}

void CallAnimation::start() {
    engine().time().set_time_scale(1);
    Log& log = engine().log();
    TweenAl = Name ? Name->get_component<UIAlphaTween>() : nullptr;
    SenseiMainMenuScript = Sensei ? Sensei->get_component<MainMenuSensei>() : nullptr;
    if (!Names) {
        log.error("roll call: \"Names\" is not set; the names are not shown");
    }
    if (!Name) {
        // Chained with else so that an unset panel gives one error line, and so that Name->name()
        // is reached only when the panel exists.
        log.error("roll call: \"Name\" (the name panel) is not set");
    } else if (!TweenAl) {
        log.error("roll call: the name panel \"" + Name->name() + "\" has no alpha tween");
    }
    if (!SenseiMainMenuScript) {
        log.error("roll call: \"Sensei\" has no MainMenuSensei; the teacher will not greet");
    }
}

void CallAnimation::call(int index) {
    if (UIAlphaTween* tween = TweenAl.get()) {
        tween->play_forward();
        tween->reset_to_beginning();
    }
    // Index 5 is the teacher's entry in names, passed only by Call_6.
    if (index == 5) {
        MainMenuSensei* sensei = SenseiMainMenuScript.get();
        if (sensei && sensei->anim) {
            sensei->anim->set_trigger("Hello");
        }
    }
    if (UILabel* label = Names.get()) {
        // The index is not range-checked; the callers pass the constants 0 to 5.
        label->set_text(names[index]);
    }
}

void CallAnimation::Call_1() {
    if (Name) {
        Name->set_active(true);
    }
    call(0);
}

void CallAnimation::Call_2() {
    call(1);
}

void CallAnimation::Call_3() {
    call(2);
}

void CallAnimation::Call_4() {
    call(3);
}

void CallAnimation::Call_5() {
    call(4);
    start_routine(DisableText());
}

void CallAnimation::Call_6() {
    if (Name) {
        // Shown again here because the routine started by Call_5 may already have hidden the
        // panel.
        Name->set_active(true);
    }
    call(5);
    start_routine(DisableText());
}

Routine CallAnimation::DisableText() {
    co_await WaitSeconds{hide_after};
    // Resolved after the wait rather than before it, since the panel can be gone by the time the
    // routine resumes.
    if (GameObject* panel = Name.get()) {
        panel->set_active(false);
    }
}

}  // namespace viza
