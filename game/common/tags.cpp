/*
 * Defines the tag list declared in the header; the layer numbers are not part of it.
 */
#include "game/common/tags.h"

namespace viza {

// With fewer than 19 names here, the remaining entries would be null pointers.
const char* const Tags::all[19] = {
    Player,        Weapon,         NPC,         StatusBox, PlayerSkin, Accessories,         Glasses,
    Untagged,      GameController, Teacher,     Senpai,    Grave,      PlayerSpawnPosition, Stairs,
    ChangingCloth, Target,         PlayersDesk, TeaDesk,   Quests};

}  // namespace viza
