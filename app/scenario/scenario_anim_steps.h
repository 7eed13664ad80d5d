#pragma once

namespace viza {

class ScenarioRunner;

// Animation checks for scenarios:
//   anim_mark NAME                               remember the moment (for "since"); `mark NAME`
//                                                does the same for every kind of check
//   expect anim PATH PARAM OP VALUE [TOL]        a float, int or bool parameter (bools: true/false,
//                                                OP == or !=)
//   expect trigger PATH NAME set|unset           whether the trigger is set now
//   expect trigger PATH NAME fired|quiet since MARK   whether it was set after the mark
//   expect fired PATH NAME OP N since MARK       how many times it was set after the mark (set
//                                                while already set counts too); the trigger must
//                                                be in the controller file if the Animator
//                                                existed at the mark
//   expect state PATH "Name"                     the current state on layer 0
void add_anim_steps(ScenarioRunner& runner);

}  // namespace viza
