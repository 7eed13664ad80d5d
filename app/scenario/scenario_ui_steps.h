#pragma once

namespace viza {

class ScenarioRunner;

// Adds the UI steps and checks to `runner`. Screen positions are pixels with the origin at the
// bottom-left corner, y up (as the UI toolkit counts them); PATH is an object path from a scene
// root. Touches go through the engine's UiSystem, which delivers them at the start of a frame.
//
//   touch down|move|up ID X Y    queue one touch event; a following frame delivers it
//   tap PATH                     touch down at the centre of PATH's widget, one frame, touch up
//                                there, one frame (2 frames). The widget must be active and have
//                                a rectangle; whatever is topmost at that point gets the touch,
//                                as it would for a player's finger. Touch id 0.
//   drag ID X1 Y1 X2 Y2 FRAMES   down at (X1, Y1), one frame; FRAMES moves in even steps to
//                                (X2, Y2), one frame each; up at (X2, Y2), one frame
//                                (FRAMES + 2 frames; FRAMES at least 1)
//   expect text PATH "text"              the text of PATH's label or text element
//   expect colour PATH R G B A [TOL]     PATH's widget colour, channels 0 to 1 (TOL 0.01)
//   expect enabled PATH true|false       a UI toolkit button's enabled flag, or a standard
//                                        button's interactable flag
//   expect progress PATH VALUE [TOL]     a progress bar's value, or a scrollbar's (TOL 0.001)
//   expect tween PATH TYPE playing|stopped       the tween of registered type TYPE on PATH
//                                                (UIScaleTween, UIAlphaTween, UIColorTween)
//                                                is running now
//   expect tween PATH TYPE played OP N [since MARK]   how many times it was told to play
//                                                (PlayForward, playOnStart), since `mark MARK`
void add_ui_steps(ScenarioRunner& runner);

}  // namespace viza
