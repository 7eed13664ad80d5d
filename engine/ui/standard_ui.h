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

// A scroll view's arithmetic, in one unit for all lengths. The content is moved up in its box by
// (1 - value) x max(0, content - box): value 1 shows its top, 0 its bottom; `value` is clamped to
// 0..1 (not a number counts as 0, as the scrollbar reads it). Content that fits, or that is not
// a finite length, does not move.
float scroll_offset(float value, float content, float box);
// The handle's share of the track: the share of the content the box shows, box / content, at
// most 1 (content that fits, or that is not a finite length, gets a full handle), at least 0.
float scroll_handle_size(float content, float box);

// A text element ("Text"); fields as TextWidget ("text", "fontSize") and "scrollbar", a Scrollbar
// that scrolls it as a scroll view does (optional). Linked, the text's lines are drawn moved up
// by scroll_offset(scrollbar value, content height, box height) and clipped to the box, and
// every content height the renderer reports sizes the scrollbar's handle (scroll_handle_size), so
// that a drag on the scrollbar moves the text. Until a content height is known (headless, or
// before the first frame is drawn) the text does not move and the handle is left as it is.
//
// A drag on the text itself (when the scene data makes it "touchable") scrolls it too: the text
// follows the finger, through the scrollbar's value.
class Text final : public TextWidget, public UiEventHandler {
public:
    static void describe(TypeInfo<Text>& t) {
        describe_text(t);
        t.field("scrollbar", &Text::scrollbar_);
    }
    Scrollbar* scrollbar() const { return scrollbar_.get(); }
    void set_scrollbar(Scrollbar* scrollbar) { scrollbar_ = scrollbar; }

    // How far the lines are moved up in the box, in the widget's units; 0 without a linked
    // scrollbar or a known content height.
    float scroll_offset() const;
    // A content height reported by the renderer (widget units); sizes the linked handle.
    void report_content_height(float units);

protected:
    void on_drag(Vec2 delta) override;

private:
    Ref<Scrollbar> scrollbar_;
};

}  // namespace viza
