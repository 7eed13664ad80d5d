#pragma once

namespace viza {

class TypeRegistry;

// Registers the UI toolkit's and the standard UI's component types: "UIRoot", "UIWidget",
// "UILabel", "UISprite", "UIProgressBar", "UIButton", "UIScaleTween", "UIAlphaTween",
// "UIColorTween", "Button", "Text", "Scrollbar".
void register_ui_types(TypeRegistry& registry);

}  // namespace viza
