#pragma once

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "engine/core/engine.h"
#include "engine/platform/application.h"
#include "engine/standard/standard_engine.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widget.h"
#include "tests/support/temp_folder.h"

namespace viza::test {

// Writes every touch hook it hears as "<label> <hook> #<touch id>", with the drag delta in
// pixels ("Stick drag 10,0 #1"), into a journal shared by the test.
class Probe : public Behaviour, public UiEventHandler {
public:
    std::vector<std::string>* journal = nullptr;
    std::string label;
    bool throw_on_press = false;

protected:
    void on_press(bool pressed) override {
        note(pressed ? "press" : "release");
        if (throw_on_press) {
            throw std::runtime_error("pad jammed");
        }
    }
    void on_drag(Vec2 d) override {
        std::ostringstream s;
        s << "drag " << d.x << "," << d.y;
        note(s.str());
    }
    void on_click() override { note("click"); }

private:
    void note(const std::string& what) {
        const UiTouch* t = UiSystem::of(engine()).current_touch();
        journal->push_back(label + " " + what + " #" + (t ? std::to_string(t->id) : "none"));
    }
};

// An engine with a HUD root, on a 2000 x 1500 screen so that a pixel is a HUD unit: pixel =
// HUD + (1000, 750).
struct Hud {
    static EngineConfig config() {
        EngineConfig c;
        c.screen_width = 2000;
        c.screen_height = 1500;
        return c;
    }
    explicit Hud(EngineConfig c = config())
        : engine(std::move(c)), log(engine.log()), ui(UiSystem::of(engine)) {
        root = &engine.create_object("UI Root");
        root->add_component<UIRoot>();
    }

    // A touchable plain widget with a Probe, centred at `hud`.
    template <class W = Widget>
    W& add(const std::string& name, Vec2 hud, Vec2 size, int depth = 0,
           GameObject* parent = nullptr) {
        GameObject& go = engine.create_object(name, &(parent ? parent : root)->transform());
        go.transform().set_local_position({hud.x, hud.y, 0});
        W& w = go.template add_component<W>();
        w.set_size(size);
        w.set_depth(depth);
        Probe& p = go.add_component<Probe>();
        p.label = name;
        p.journal = &journal;
        return w;
    }
    static Vec2 px(Vec2 hud) { return hud + Vec2(1000, 750); }
    std::string hit(Vec2 hud) {
        Widget* w = ui.widget_at(px(hud));
        return w ? w->game_object().name() : "(nothing)";
    }
    void frame() { engine.frame(); }

    StandardEngine engine;
    LogCapture log;
    UiSystem& ui;
    GameObject* root = nullptr;
    std::vector<std::string> journal;
};

}  // namespace viza::test
