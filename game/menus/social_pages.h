#pragma once

#include <string_view>

namespace viza::social_pages {

// Settings: the game's own pages that the main menu's social buttons open. Change them here
// only; they must stay https addresses (Application::open_url refuses anything else).

// The social-network page (MenuController::PressFaceBookButton).
inline constexpr std::string_view social_network = "https://viza-game.example/community";
// The microblog account (MenuController::PressTwitterButton).
inline constexpr std::string_view microblog = "https://viza-game.example/news";
// The video channel (MenuController::PressYouTubeButton).
inline constexpr std::string_view video_channel = "https://viza-game.example/videos";

}  // namespace viza::social_pages
