#pragma once

namespace viza {

// The scene tags and layers the game knows by name.
class Tags {
public:
    // Compared by the game's code.
    static constexpr const char* Player = "Player";
    static constexpr const char* Weapon = "Weapon";
    static constexpr const char* NPC = "NPC";
    static constexpr const char* StatusBox = "StatusBox";
    static constexpr const char* PlayerSkin = "PlayerSkin";
    static constexpr const char* Accessories = "Accessories";
    static constexpr const char* Glasses = "Glasses";

    // Present in the scenes; no code compares them.
    static constexpr const char* Untagged = "Untagged";
    static constexpr const char* GameController = "GameController";
    static constexpr const char* Teacher = "Teacher";
    static constexpr const char* Senpai = "Senpai";
    static constexpr const char* Grave = "Grave";
    static constexpr const char* PlayerSpawnPosition = "PlayerSpawnPosition";
    static constexpr const char* Stairs = "Stairs";
    static constexpr const char* ChangingCloth = "ChangingCloth";
    static constexpr const char* Target = "Target";
    static constexpr const char* PlayersDesk = "PlayersDesk";
    static constexpr const char* TeaDesk = "TeaDesk";
    static constexpr const char* Quests = "Quests";

    // Layers.
    static constexpr int AiVisualObstacles = 8;
    static constexpr int PlayerLayer = 12;
    // The engine's layer that physics queries ignore.
    static constexpr int IgnoreQueries = 2;

    // Every tag above, for checks over the scene files.
    static const char* const all[19];
};

}  // namespace viza
