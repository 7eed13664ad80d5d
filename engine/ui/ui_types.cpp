/*
 * Binds the twelve UI component classes to their names in a TypeRegistry, one add call per type.
 */
#include "engine/ui/ui_types.h"

#include "engine/core/type_registry.h"
#include "engine/ui/standard_ui.h"
#include "engine/ui/tween.h"
#include "engine/ui/widgets.h"

namespace viza {

void register_ui_types(TypeRegistry& registry) {
    registry.add<UIRoot>("UIRoot");
    // The one entry whose name differs from its class: the registry knows it as "UIWidget", not
    // "Widget".
    registry.add<Widget>("UIWidget");
    registry.add<UILabel>("UILabel");
    registry.add<UISprite>("UISprite");
    registry.add<UIProgressBar>("UIProgressBar");
    registry.add<UIButton>("UIButton");
    registry.add<UIScaleTween>("UIScaleTween");
    registry.add<UIAlphaTween>("UIAlphaTween");
    registry.add<UIColorTween>("UIColorTween");
    registry.add<Button>("Button");
    registry.add<Text>("Text");
    registry.add<Scrollbar>("Scrollbar");
}

}  // namespace viza
