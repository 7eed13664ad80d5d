#include "app/scenario/scenario_layout_steps.h"

#include <algorithm>
#include <sstream>
#include <string>

#include "app/scenario/scenario_runner.h"
#include "app/scenario/scenario_values.h"
#include "engine/core/field_traits.h"
#include "engine/platform/application.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widget.h"

namespace viza {

namespace {

using Args = ScenarioRunner::Args;

constexpr float rounding = 0.5f;  // pixels

std::string show(const UiRect& r) {
    std::ostringstream s;
    s << "(" << r.min.x << ", " << r.min.y << ")-(" << r.max.x << ", " << r.max.y << ")";
    return s.str();
}

// The bounding box of the shown widgets on PATH, in pixels; "" or what is wrong.
std::string rect_of(ScenarioRunner& runner, const std::string& path, UiRect& out) {
    std::string error;
    GameObject* go = runner.object_at(path, error);
    if (!go) {
        return error;
    }
    const auto widgets = go->get_components<Widget>();
    if (widgets.empty()) {
        return "\"" + path + "\" has no widget";
    }
    if (!widgets.front()->is_visible()) {
        return "\"" + path + "\" is not shown";
    }
    bool any = false;
    for (const Widget* w : widgets) {
        const UiRect r = w->screen_rect();
        if (r.empty()) {
            continue;
        }
        out = any ? UiRect{glm::min(out.min, r.min), glm::max(out.max, r.max)} : r;
        any = true;
    }
    if (!any) {
        return "\"" + path + "\" has an empty rectangle";
    }
    return "";
}

std::string expect_onscreen(ScenarioRunner& runner, const Args& a) {
    if (a.size() != 1) {
        return "usage: expect onscreen PATH";
    }
    if (std::string e = runner.need_engine(); !e.empty()) {
        return e;
    }
    UiRect r;
    if (std::string e = rect_of(runner, a[0].text, r); !e.empty()) {
        return e;
    }
    const Application& app = Application::of(*runner.engine());
    const float w = static_cast<float>(app.screen_width());
    const float h = static_cast<float>(app.screen_height());
    if (r.min.x >= -rounding && r.min.y >= -rounding && r.max.x <= w + rounding &&
        r.max.y <= h + rounding) {
        return "";
    }
    std::ostringstream s;
    s << "\"" << a[0].text << "\" at " << show(r) << " leaves the " << w << " x " << h << " screen";
    return s.str();
}

std::string expect_apart(ScenarioRunner& runner, const Args& a) {
    if (a.size() != 2) {
        return "usage: expect apart PATH PATH";
    }
    if (std::string e = runner.need_engine(); !e.empty()) {
        return e;
    }
    UiRect r1, r2;
    if (std::string e = rect_of(runner, a[0].text, r1); !e.empty()) {
        return e;
    }
    if (std::string e = rect_of(runner, a[1].text, r2); !e.empty()) {
        return e;
    }
    const Vec2 lo = glm::max(r1.min, r2.min);
    const Vec2 hi = glm::min(r1.max, r2.max);
    if (hi.x - lo.x <= rounding || hi.y - lo.y <= rounding) {
        return "";
    }
    return "\"" + a[0].text + "\" at " + show(r1) + " overlaps \"" + a[1].text + "\" at " +
           show(r2);
}

std::string expect_blocked(ScenarioRunner& runner, const Args& a) {
    double x = 0, y = 0;
    if (a.size() != 2 || !scenario_number(a[0], x) || !scenario_number(a[1], y)) {
        return "usage: expect blocked X Y";
    }
    if (std::string e = runner.need_engine(); !e.empty()) {
        return e;
    }
    UiSystem& ui = UiSystem::of(*runner.engine());
    Widget* blocker = ui.blocking_widget();
    if (!blocker) {
        return "no blocking widget is shown";
    }
    Widget* hit = ui.widget_at({static_cast<float>(x), static_cast<float>(y)});
    const Transform& panel = blocker->transform();
    if (hit && (&hit->transform() == &panel || hit->transform().is_child_of(panel))) {
        return "";
    }
    return "the touch reaches \"" + (hit ? object_path(hit->game_object()) : "(nothing)") +
           "\" beneath \"" + object_path(blocker->game_object()) + "\"";
}

std::string safe_area_step(ScenarioRunner& runner, const Args& a) {
    const char* usage = "usage: safe_area LEFT RIGHT TOP BOTTOM (pixels, 0 or more)";
    double v[4] = {0, 0, 0, 0};
    if (a.size() != 4) {
        return usage;
    }
    for (int i = 0; i < 4; ++i) {
        if (!scenario_number(a[i], v[i]) || !(v[i] >= 0) || !(v[i] <= 16384)) {
            return usage;
        }
    }
    if (std::string e = runner.need_engine(); !e.empty()) {
        return e;
    }
    UiSystem::of(*runner.engine())
        .set_safe_area({static_cast<float>(v[0]), static_cast<float>(v[1]),
                        static_cast<float>(v[2]), static_cast<float>(v[3])});
    return "";
}

}  // namespace

void add_layout_steps(ScenarioRunner& runner) {
    ScenarioRunner* r = &runner;
    runner.add_step("safe_area", [r](const Args& a) { return safe_area_step(*r, a); });
    runner.add_check("onscreen", [r](const Args& a) { return expect_onscreen(*r, a); });
    runner.add_check("apart", [r](const Args& a) { return expect_apart(*r, a); });
    runner.add_check("blocked", [r](const Args& a) { return expect_blocked(*r, a); });
}

}  // namespace viza
