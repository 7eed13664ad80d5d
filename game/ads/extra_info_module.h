#pragma once

#include <string>
#include <string_view>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"

namespace viza {

class Button;
class GameObject;
class Scrollbar;
class Text;

// The in-game privacy information: a list panel with three buttons, each opening one of the
// privacy texts shipped under resources/隐私政策清单文本/ in a text panel with a scrollbar.
// Persistent singleton like the ad bridge: the first module registers itself and moves its object
// to the persistent scene; a later one destroys its own object at creation, silently.
//
// Expected below its object: "ExtraInfoPanel" (the list panel, holding the Button children
// "btnPermissionList", "btnPersonalInfo", "btnInfoList") and "ShowInfoPanel" (the text panel).
// The close buttons, the text element and the scrollbar are scene data. Anything missing is an
// error line at creation (or at use) and the rest keeps working.
class ExtraInfoModule : public Behaviour {
public:
    static void describe(TypeInfo<ExtraInfoModule>& t);

    // The live module, or nullptr.
    static ExtraInfoModule* Instance() { return instance.get(); }

    // Shows the list panel of the live module. The way in: bound in scene data or sent by name.
    void ShowExtraInfoPanel();

protected:
    void awake() override;

private:
    // The panel operations below are attached to the panel buttons at creation and are also
    // reachable by name, for buttons that scene data binds instead.
    // Hides the list panel (btnCloseExtraInfoPanel).
    void CloseExtraInfoPanel();
    // Loads the text of the list button named `buttonName` (exact, case-sensitive) into
    // txtContent and switches from the list to the text panel. An unknown name logs the error
    // "未找到文本", keeps the text as it was and still switches.
    void OpenShowInfoPanel(const std::string& buttonName);
    // Scrollbar back to value 1 with a full handle, text emptied, back to the list.
    void CloseShowInfoPanel();
    void SetContentString(const std::string& content);

    void listen(Button* button, std::string_view what, void (ExtraInfoModule::*op)());
    void listen_list_button(std::string_view name);
    void set_panel_active(GameObject* panel, std::string_view name, bool active);
    void report(std::string_view problem);

    static inline Ref<ExtraInfoModule> instance;
    // Scene data.
    Ref<Button> btnCloseExtraInfoPanel;
    Ref<Button> btnCloseShowInfoPanel;
    Ref<Text> txtContent;
    Ref<Scrollbar> sbContentScrollbar;
    // Found at creation.
    Ref<GameObject> extraInfoPanel;
    Ref<GameObject> showInfoPanel;
};

}  // namespace viza
