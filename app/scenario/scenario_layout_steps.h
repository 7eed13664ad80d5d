#pragma once

namespace viza {

class ScenarioRunner;

// Adds the layout checks to `runner`. They look at the screen the `screen W H` step set (the
// default 1920 x 1080 otherwise), in pixels with the origin at the bottom-left corner; PATH is an
// object path from a scene root, and its rectangle is the bounding box of every widget on that
// object, as laid out now (anchors and the safe area applied).
//
//   safe_area LEFT RIGHT TOP BOTTOM   the safe-area insets in pixels from each edge, 0 or more,
//                                 from now on (a phone's notch; 0 0 0 0, the desktop's, by
//                                 default)
//   expect onscreen PATH          PATH is shown (active in the hierarchy) and its rectangle is
//                                 not empty and lies wholly inside the screen (half a pixel of
//                                 rounding allowed)
//   expect apart PATH PATH        both are shown and their rectangles share no area (touching
//                                 edges is apart)
//   expect blocked X Y            a blocking widget is shown and a touch going down at (X, Y)
//                                 reaches it or a widget below its object, never one beneath
void add_layout_steps(ScenarioRunner& runner);

}  // namespace viza
