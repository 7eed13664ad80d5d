#pragma once

#include <optional>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/field_traits.h"
#include "engine/core/type_registry.h"
#include "engine/math/math.h"

namespace viza {

class ModelRenderer;

// Draws its object at a bone of another object's model ("BoneAttachment"): a weapon in a hand,
// glasses on a head. Only the drawing follows the bone: the object's own transform, and so any
// collider on it, stays where the scene puts it, and the game never sees the attachment. The
// object and its descendants are drawn at
//   world(model object) * node matrix of `bone` * translate(position) * rotate(rotation)
// (the object's own local transform is not applied; its children's are, below it).
//
// Fields: "model", the object whose ModelRenderer poses the bone ("@Player/Uniform0_Default");
// "bone", the node's name in that model ("hand.R"); "position" (metres) and "rotation" ((pitch,
// yaw, roll) in degrees) in the bone's axes; "twin" (optional): an object the attached one
// stands in for while it is put away (a weapon on the back while the one in the hand is hidden).
// With a twin, the object is drawn only while the twin is inactive and the twin is the one of
// its siblings that was shown last (the first sibling until any is shown).
//
// Without the model object, its ModelRenderer, its model or the bone, the object draws where
// its transform puts it (an error line once per attachment names what is missing).
class BoneAttachment : public Behaviour {
public:
    static void describe(TypeInfo<BoneAttachment>& t);

    Ref<GameObject> model;
    std::string bone;
    Vec3 position{0, 0, 0};
    Vec3 rotation{0, 0, 0};
    Ref<GameObject> twin;

    // The world matrix the object is drawn with now, or nothing when the bone cannot be found.
    // Asking poses the model for this frame.
    std::optional<glm::mat4> world_matrix();
    // Whether the twin rule lets the object be drawn now (always true without a twin). Called
    // by the frame builder once a frame: it remembers which sibling of the twin was shown last.
    bool shown_now();

private:
    bool reported_ = false;
    const GameObject* last_shown_ = nullptr;
};

}  // namespace viza
