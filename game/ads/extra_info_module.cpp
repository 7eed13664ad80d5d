/*
 * Links a list of buttons to stored texts and switches between the list panel and the panel that
 * shows a text. awake claims the singleton slot, then finds both panels, then attaches the click
 * handlers; that order matters because the list buttons are searched below the list panel. A list
 * button hands its own name to OpenShowInfoPanel, which turns it into a resource through
 * info_texts, and closing the text panel resets it and brings the list back.
 */
#include "game/ads/extra_info_module.h"

#include <array>
#include <utility>

#include "engine/core/engine.h"
#include "engine/resources/resources.h"
#include "engine/ui/standard_ui.h"

namespace viza {

namespace {
struct InfoText {
    std::string_view button;
    std::string_view resource;
};
// Each button name is used twice: awake looks up the child with that name, and OpenShowInfoPanel
// matches the clicked name against it. A renamed child therefore needs the same change here.
constexpr std::array<InfoText, 3> info_texts{{
    {"btnPermissionList", "隐私政策清单文本/权限清单"},
    {"btnPersonalInfo", "隐私政策清单文本/个人信息收集"},
    {"btnInfoList", "隐私政策清单文本/第三方共享个人信息清单"},
}};
}  // namespace

void ExtraInfoModule::describe(TypeInfo<ExtraInfoModule>& t) {
    t.field("btnCloseExtraInfoPanel", &ExtraInfoModule::btnCloseExtraInfoPanel)
        .field("btnCloseShowInfoPanel", &ExtraInfoModule::btnCloseShowInfoPanel)
        .field("txtContent", &ExtraInfoModule::txtContent)
        .field("sbContentScrollbar", &ExtraInfoModule::sbContentScrollbar)
        .operation("ShowExtraInfoPanel", &ExtraInfoModule::ShowExtraInfoPanel)
        .operation("CloseExtraInfoPanel", &ExtraInfoModule::CloseExtraInfoPanel)
        .operation("OpenShowInfoPanel", &ExtraInfoModule::OpenShowInfoPanel)
        .operation("CloseShowInfoPanel", &ExtraInfoModule::CloseShowInfoPanel);
}

void ExtraInfoModule::report(std::string_view problem) {
    engine().log().error("ExtraInfoModule on \"" + object_path(game_object()) +
                         "\": " + std::string(problem));
}

void ExtraInfoModule::awake() {
    // A duplicate returns before it touches `instance` or attaches a handler, so the registered
    // module stays in charge.
    if (instance && instance.get() != this) {
        engine().destroy(&game_object());
        return;
    }
    instance = this;
    engine().dont_destroy_on_load(game_object());

    // The pairs hold the addresses of the two Ref members, so the loop fills the members
    // themselves; a panel not found stays empty and is reported again at each use.
    for (auto [panel, name] : {std::pair{&extraInfoPanel, "ExtraInfoPanel"},
                               std::pair{&showInfoPanel, "ShowInfoPanel"}}) {
        if (Transform* found = transform().find(name)) {
            *panel = &found->game_object();
        } else {
            report(std::string("no child \"") + name + "\"");
        }
    }
    for (const InfoText& info : info_texts) {
        listen_list_button(info.button);
    }
    listen(btnCloseExtraInfoPanel.get(), "btnCloseExtraInfoPanel",
           &ExtraInfoModule::CloseExtraInfoPanel);
    listen(btnCloseShowInfoPanel.get(), "btnCloseShowInfoPanel",
           &ExtraInfoModule::CloseShowInfoPanel);
}

void ExtraInfoModule::listen(Button* button, std::string_view what, void (ExtraInfoModule::*op)()) {
    if (!button) {
        report(std::string(what) + " is not set in the scene data; that button does nothing");
        return;
    }
    // The handler keeps a Ref instead of a bare `this`, so a click after the module is destroyed
    // does nothing.
    button->add_listener([self = Ref<ExtraInfoModule>(this), op] {
        if (self) {
            (self.get()->*op)();
        }
    });
}

// Without the list panel the lookup yields nullptr, so each of the three names gets its own error
// line.
void ExtraInfoModule::listen_list_button(std::string_view name) {
    Transform* child = extraInfoPanel ? extraInfoPanel->transform().find(name) : nullptr;
    Button* button = child ? child->game_object().get_component<Button>() : nullptr;
    if (!button) {
        report("no Button \"ExtraInfoPanel/" + std::string(name) +
               "\"; that text cannot be opened");
        return;
    }
    // The name is copied into a std::string because the handler runs long after the view passed in
    // here.
    button->add_listener([self = Ref<ExtraInfoModule>(this), arg = std::string(name)] {
        if (self) {
            self->OpenShowInfoPanel(arg);
        }
    });
}

void ExtraInfoModule::set_panel_active(GameObject* panel, std::string_view name, bool active) {
    if (!panel) {
        report("no child \"" + std::string(name) + "\" to " + (active ? "show" : "hide"));
        return;
    }
    panel->set_active(active);
}

void ExtraInfoModule::ShowExtraInfoPanel() {
    // Goes through `instance` rather than `this`, so a call that lands on another module still
    // opens the registered one's panel.
    if (!instance) {
        report("no live module (ExtraInfoModule::Instance) to show");
        return;
    }
    instance->set_panel_active(instance->extraInfoPanel.get(), "ExtraInfoPanel", true);
}

void ExtraInfoModule::CloseExtraInfoPanel() {
    set_panel_active(extraInfoPanel.get(), "ExtraInfoPanel", false);
}

void ExtraInfoModule::OpenShowInfoPanel(const std::string& buttonName) {
    const InfoText* match = nullptr;
    for (const InfoText& info : info_texts) {
        if (buttonName == info.button) {
            match = &info;
            break;
        }
    }
    // When no text is loaded the panels switch all the same, and the text panel shows whatever
    // txtContent already held.
    if (!match) {
        engine().log().error("未找到文本");
    } else if (std::optional<std::string> text =
                   Resources::of(engine()).load_text(match->resource)) {
        // A missing resource is already an error line from the resources; the text stays.
        SetContentString(*text);
    }
    set_panel_active(extraInfoPanel.get(), "ExtraInfoPanel", false);
    set_panel_active(showInfoPanel.get(), "ShowInfoPanel", true);
}

void ExtraInfoModule::CloseShowInfoPanel() {
    if (sbContentScrollbar) {
        sbContentScrollbar->set_value(1);
        sbContentScrollbar->set_handle_size(1);
    } else {
        report("sbContentScrollbar is not set in the scene data; no scrollbar to reset");
    }
    // Emptied on closing so that a later opening whose load fails shows a blank panel, not the
    // previous text.
    SetContentString("");
    set_panel_active(extraInfoPanel.get(), "ExtraInfoPanel", true);
    set_panel_active(showInfoPanel.get(), "ShowInfoPanel", false);
}

void ExtraInfoModule::SetContentString(const std::string& content) {
    if (!txtContent) {
        report("txtContent is not set in the scene data; the text cannot be shown");
        return;
    }
    txtContent->set_text(content);
}

}  // namespace viza
