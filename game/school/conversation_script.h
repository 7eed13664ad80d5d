#pragma once

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"

namespace viza {

class Collider;
class GameObject;
class VizaController;

// Talking to a named character ("ConversationScript", beside the character's greeting behaviour,
// on the object with its greeting zone). While the player stands in the zone and holds the action
// button (`isPressedActionButton`), a conversation starts: OnConversationStart goes by name to the
// player, to the teacher (every object with a SenseiScript) and to the character itself when one
// of its behaviours answers it; then the message window shows the character's `line`. Closing the
// window (it goes inactive, by its close button or anything else) ends the conversation:
// OnConversationEnd goes to the same three, which brings the player's controls and mission hint
// back and sends the teacher on at speed 3.
//
// No conversation starts while the message window is already open (a mission's end, a catch,
// another character), so two characters never talk at once. Needs "Player" with a
// VizaController whose `window` is set; without them (one error line) nobody talks.
class ConversationScript : public Behaviour {
public:
    static void describe(TypeInfo<ConversationScript>& t);

    std::string line;        // what the character says, shown in the message window
    Ref<GameObject> Player;  // "Player", found at set-up

    bool talking() const { return talking_; }

protected:
    void start() override;
    void update() override;
    void on_trigger_enter(Collider& other) override;
    void on_trigger_exit(Collider& other) override;

private:
    void begin();
    void end();
    // OnConversationStart / OnConversationEnd to the player, the teachers and this character.
    void tell(const char* operation);

    Ref<VizaController> viza_;
    bool player_inside_ = false;
    bool talking_ = false;
};

}  // namespace viza
