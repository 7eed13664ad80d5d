#pragma once

#include <stdlib.h>

#include "tests/core/recorder.h"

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

// A fresh folder, removed with its contents at the end.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "viza_scene_XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace viza::test
