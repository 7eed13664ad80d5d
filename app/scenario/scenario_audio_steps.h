#pragma once

namespace viza {

class ScenarioRunner;

// Adds the audio steps and checks to `runner`:
//
//   audio_mark NAME                          remember how many sounds the null back end recorded
//                                            (`mark NAME` does it too, with every other mark)
//   expect played PATH "CLIP" OP N [since NAME]
//                                            sounds started by the AudioSource on the object at
//                                            PATH with the clip CLIP ("sounds/step.wav"), main
//                                            clips and one-shots alike, since the mark (or since
//                                            the start); OP: == != < <= > >=
//   expect playing PATH true|false           the AudioSource at PATH is playing
//   expect audio_paused true|false           the global audio pause
//
// The played counts come from the null back end's record (headless runs use it); a mark taken
// before a `restart` belongs to the old run and is refused. PATH is the object path as the record
// keeps it, so the object need not exist any more.
void add_audio_steps(ScenarioRunner& runner);

}  // namespace viza
