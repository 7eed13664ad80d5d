#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "engine/ui/widgets.h"

// The standard UI: the button, text element and scrollbar that dialogs and panels are built of.
// They are widgets like the HUD's (same rectangle, depth, colour and touch rules, see widget.h);
// what differs is the flag names and that code attaches listeners.
namespace viza {

// A button with click listeners added by code ("Button"). Interactable flag: field
// "interactable" (default true); a button that is not interactable takes no touches. It also
// takes the scene bindings of ButtonBase ("onClick", "onPress", "onRelease").
class Button final : public ButtonBase {
public:
    static void describe(TypeInfo<Button>& t) {
        describe_button(t);
        t.field("interactable", &Button::on_);
    }
    bool is_interactable() const { return on_; }
    void set_interactable(bool on) { on_ = on; }
};

// A text element ("Text"); fields as TextWidget ("text", "fontSize").
class Text final : public TextWidget {
public:
    static void describe(TypeInfo<Text>& t) { describe_text(t); }
};

// A scrollbar ("Scrollbar"): `value` is where the handle sits along the track, 0 to 1 (0 at the
// bottom or left, 1 at the top or right), `handle_size` the handle's share of the track, 0 to 1.
// Fields: "value", "handleSize", "vertical" (default true). Touchable: dragging along the track
// moves the value by the drag's share of the track's free length (track length in pixels times
// 1 - handle size); with no free length (a full handle, a zero-size track) a drag changes
// nothing. Out-of-range values (set here or in scene data) read back clamped, values that are
// not numbers as 0.
class Scrollbar final : public Widget, public UiEventHandler {
public:
    static void describe(TypeInfo<Scrollbar>& t) {
        describe_widget(t);
        t.field("value", &Scrollbar::value_)
            .field("handleSize", &Scrollbar::handle_size_)
            .field("vertical", &Scrollbar::vertical_);
    }

    float value() const;
    // Runs the value listeners when the value read back changes.
    void set_value(float value);
    float handle_size() const;
    void set_handle_size(float size) { handle_size_ = size; }
    bool is_vertical() const { return vertical_; }
    void set_vertical(bool on) { vertical_ = on; }

    // Called with the new value whenever set_value or a drag changes it. Not copied by
    // instantiate.
    ListenerId add_listener(std::function<void(float)> listener);
    void remove_all_listeners() { listeners_.clear(); }

protected:
    void on_drag(Vec2 delta) override;

private:
    float value_ = 0;
    float handle_size_ = 0.2f;
    bool vertical_ = true;
    std::vector<std::pair<ListenerId, std::function<void(float)>>> listeners_;
    ListenerId next_listener_ = 1;
};

}  // namespace viza
