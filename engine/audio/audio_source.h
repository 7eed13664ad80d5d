#pragma once

#include <string>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_group.h"
#include "engine/core/behaviour.h"
#include "engine/core/type_registry.h"

namespace viza {

class AudioSystem;

// Plays sounds on its GameObject through the engine's AudioSystem.
//
// Scene data: "clip" (its own clip, a path below the assets folder such as "sounds/step.wav", or
// null), "volume" (0 to 1, default 1), "loop" (default false), "group" ("effects", the default,
// or "music": whose volume in the AudioSystem scales what it plays), "game_time" (default true:
// see below) and "play_on_start" (default false: plays its own clip on its first frame, as
// background music does). Otherwise nothing plays by itself: code, an animation event or a
// message calls play. Operations by name: "Play", "Stop".
//
// A source plays only while it is enabled and its object is active: playing otherwise is an error
// line and does nothing; disabling or deactivating stops everything it plays. A clip that failed
// to load plays as silence that ends at once (its error was logged when it was loaded).
//
// Sounds that belong to the moment are not kept for later:
// - a source of game time ("game_time" true: steps, hits, the teacher) starts nothing while the
//   time scale is 0 (the pause menu, the game-over panel): play and play_one_shot do nothing,
//   silently, and what already plays goes on. Menu clicks and music set "game_time" false.
// - a one-shot asked for during the global audio pause (mute) is dropped, so unmuting does not
//   set off every sound of the muted minutes at once; the own clip still waits at its beginning.
class AudioSource : public Behaviour {
public:
    static void describe(TypeInfo<AudioSource>& t);

    ~AudioSource() override;

    void set_clip(AudioClipRef clip) { clip_ = std::move(clip); }
    const AudioClipRef& clip() const { return clip_; }

    // Plays the source's own clip from its beginning; one that is already playing restarts.
    // One-shots go on. Without a clip: an error line, once per source. Nothing happens for a
    // source of game time while the time scale is 0.
    void play();
    // Stops the own clip and every one-shot of this source.
    void stop();
    // Plays `clip` once, layered over whatever this source plays, at the source's volume times
    // `volume_scale` (finite, 0 or more; otherwise an error line and nothing plays). It never
    // loops and play() does not cut it short. Dropped during the global pause, and for a source
    // of game time while the time scale is 0.
    void play_one_shot(const AudioClipRef& clip, float volume_scale = 1);

    // The own clip or a one-shot is still sounding (also while the global pause holds it).
    bool is_playing() const;
    // Seconds into the own clip; 0 when it is not playing.
    double time() const;

    float volume() const { return volume_; }
    // Clamped to [0, 1]; applies at once to what is playing. A non-finite value is refused.
    void set_volume(float volume);
    bool loop() const { return loop_; }
    // Applies at once to the own clip if it is playing.
    void set_loop(bool loop);

    AudioGroup group() const { return group_; }
    // Applies to what it plays from the next sound on.
    void set_group(AudioGroup group) { group_ = group; }
    bool game_time() const { return game_time_; }
    void set_game_time(bool game_time) { game_time_ = game_time; }

protected:
    void start() override;
    void on_disable() override;

private:
    friend class AudioSystem;
    bool can_play(const char* what);
    // Game time stands still for a source of game time.
    bool time_stands_still();
    std::string who() const;

    AudioClipRef clip_;
    float volume_ = 1;
    bool loop_ = false;
    AudioGroup group_ = AudioGroup::effects;
    bool game_time_ = true;
    bool play_on_start_ = false;
    VoiceId main_ = 0;
    bool warned_no_clip_ = false;
    AudioSystem* system_ = nullptr;  // set while it has voices; cleared by a departing system
};

}  // namespace viza
