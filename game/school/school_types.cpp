/*
 * Ties a name to the C++ class of each school behaviour in the TypeRegistry the caller passes in,
 * so that a type can be found by its name. Nothing is kept here between calls. A new school
 * behaviour needs its header above and one add line below.
 */
#include "game/school/school_types.h"

#include "engine/core/type_registry.h"
#include "game/school/anko_sagara_script.h"
#include "game/school/bikini_club_door_script.h"
#include "game/school/bikini_club_npc_script.h"
#include "game/school/call_animation.h"
#include "game/school/class_room_door_script.h"
#include "game/school/continue_script.h"
#include "game/school/conversation_script.h"
#include "game/school/door_script.h"
#include "game/school/main_menu_sensei.h"
#include "game/school/nagisa_ibuki_script.h"
#include "game/school/nerd_npc_script.h"
#include "game/school/quest_pickup.h"
#include "game/school/riruvo_uehara_script.h"
#include "game/school/sensei_script.h"
#include "game/school/sport_club_door_script.h"
#include "game/school/sport_club_npc_script.h"
#include "game/school/vaduzo_script.h"

namespace viza {

void register_school_types(TypeRegistry& registry) {
    // The strings are written by hand and do not follow a renamed class. A lookup such as
    // find("ClassRoomDoorScript") depends on this text and not on the C++ name, so the string has
    // to stay when the class is renamed.
    registry.add<NerdNPCScript>("NerdNPCScript");
    registry.add<SportClubNPCScript>("SportClubNPCScript");
    registry.add<BikiniClubNPCScript>("BikiniClubNPCScript");
    registry.add<SenseiScript>("SenseiScript");
    registry.add<AnkoSagaraScript>("AnkoSagaraScript");
    registry.add<NagisaIbukiScript>("NagisaIbukiScript");
    registry.add<RiruvoUeharaScript>("RiruvoUeharaScript");
    registry.add<VaduzoScript>("VaduzoScript");
    registry.add<CallAnimation>("CallAnimation");
    registry.add<MainMenuSensei>("MainMenuSensei");
    registry.add<DoorScript>("DoorScript");
    registry.add<ClassRoomDoorScript>("ClassRoomDoorScript");
    registry.add<SportClubDoorScript>("SportClubDoorScript");
    registry.add<BikiniClubDoorScript>("BikiniClubDoorScript");
    registry.add<QuestPickup>("QuestPickup");
    registry.add<ConversationScript>("ConversationScript");
    registry.add<ContinueScript>("ContinueScript");
}

}  // namespace viza
