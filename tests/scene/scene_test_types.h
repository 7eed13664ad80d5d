/*
 * Provides a behaviour for scene loading tests, with fields of plain, vector, reference and list
 * types, and registers it on request so that scene data can name it.
 */
#pragma once

#include "tests/core/recorder.h"
#include "tests/support/temp_folder.h"

namespace viza::test {

// A component with a field of every kind scene files set.
class Door : public Behaviour {
public:
    static void describe(TypeInfo<Door>& t) {
        t.field("speed", &Door::speed)
            .field("count", &Door::count)
            .field("open", &Door::open)
            .field("title", &Door::title)
            .field("offset", &Door::offset)
            .field("target", &Door::target)
            .field("partner", &Door::partner)
            .field("points", &Door::points);
    }
    // The registered name differs from the class name, and a lookup must use the registered one.
    static void register_type() { TypeRegistry::global().add<Door>("TestDoor"); }
    float speed = 0;
    int count = 0;
    bool open = false;
    std::string title;
    Vec3 offset{0, 0, 0};
    Ref<GameObject> target;
    Ref<Door> partner;
    std::vector<Ref<GameObject>> points;
};

}  // namespace viza::test
