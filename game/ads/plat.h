#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"

namespace viza {

class GameObject;

// Put on scene objects that are shown only on OPPO phones. On its first frame it reads the
// vendor from the ad bridge (AdEmpty::Instance) and, on any vendor but OPPO, deactivates its own
// object and logs "成功设置". Without a bridge the vendor cannot be known: an error line, and the
// object is hidden as on the default vendor (VIVO).
class plat : public Behaviour {
public:
    static void describe(TypeInfo<plat>& t) { (void)t; }

protected:
    void start() override;

private:
    Ref<GameObject> gameObject_;
};

}  // namespace viza
