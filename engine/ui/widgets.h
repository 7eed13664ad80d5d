#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/ui/ui_binding.h"
#include "engine/ui/widget.h"

namespace viza {

// A widget that shows a line of text: its colour is the text colour, its rectangle the box the
// text is laid out in. Extra fields: "text" (UTF-8), "fontSize" (HUD units, default 30). Not
// touchable unless the scene data says so.
//
// Content height: how tall the laid-out lines of the text are, in the widget's own units (as
// size()). Only a renderer with a font can know it: the window's reports it after drawing each
// frame the text is visible in; headless it stays unknown. A new text or font size forgets it
// until the next report.
class TextWidget : public Widget {
public:
    TextWidget() { touchable_ = false; }
    const std::string& text() const { return text_; }
    void set_text(std::string text) {
        text_ = std::move(text);
        content_height_.reset();
    }
    float font_size() const { return font_size_; }
    void set_font_size(float size) {
        font_size_ = size;
        content_height_.reset();
    }
    std::optional<float> content_height() const { return content_height_; }
    void set_content_height(float units) { content_height_ = units; }

protected:
    template <class T>
    static void describe_text(TypeInfo<T>& t) {
        describe_widget(t);
        t.field("text", &TextWidget::text_).field("fontSize", &TextWidget::font_size_);
    }

private:
    std::string text_;
    float font_size_ = 30.0f;
    std::optional<float> content_height_;
};

// The HUD's label widget ("UILabel"): counters, hints, captions.
class UILabel final : public TextWidget {
public:
    static void describe(TypeInfo<UILabel>& t) { describe_text(t); }
};

// An image by name, tinted by its colour ("UISprite"). Extra field: "sprite" (the image's name;
// the renderer resolves it). Not touchable unless the scene data says so.
class UISprite final : public Widget {
public:
    static void describe(TypeInfo<UISprite>& t) {
        describe_widget(t);
        t.field("sprite", &UISprite::sprite_);
    }
    UISprite() { touchable_ = false; }
    const std::string& sprite() const { return sprite_; }
    void set_sprite(std::string name) { sprite_ = std::move(name); }

private:
    std::string sprite_;
};

// A bar filled from its left edge to `value` of its width ("UIProgressBar"). Extra field:
// "value". Not touchable unless the scene data says so.
class UIProgressBar final : public Widget {
public:
    static void describe(TypeInfo<UIProgressBar>& t) {
        describe_widget(t);
        t.field("value", &UIProgressBar::value_);
    }
    UIProgressBar() { touchable_ = false; }
    // 0 to 1: a larger or smaller value set here or in scene data reads back clamped, one that
    // is not a number as 0.
    float value() const;
    void set_value(float value) { value_ = value; }

private:
    float value_ = 0;
};

using ListenerId = int;

// What both kinds of button share: a touchable rectangle whose events run scene bindings and
// code listeners. Fields: "onClick", "onPress", "onRelease" (arrays of bindings, see UiBinding).
// While the button is off (UIButton: enabled, Button: interactable) it accepts no touch: a touch
// going down there lands on whatever lies beneath. Turning it off while it is held still lets
// the release through (onRelease runs) but gives no click.
//
// Order of a click: onClick bindings, then listeners in the order they were added. Listeners
// added or removed during a click take effect from the next one. Listeners are not copied by
// instantiate (they hold code, not scene data).
class ButtonBase : public Widget, public UiEventHandler {
public:
    bool accepts_touches() const override { return touchable_ && on_; }

    ListenerId add_listener(std::function<void()> listener);
    void remove_listener(ListenerId id);
    void remove_all_listeners() { listeners_.clear(); }
    int listener_count() const { return static_cast<int>(listeners_.size()); }

    std::vector<UiBinding>& click_bindings() { return on_click_; }
    std::vector<UiBinding>& press_bindings() { return on_press_; }
    std::vector<UiBinding>& release_bindings() { return on_release_; }

    // Runs the click as a touch would (bindings, then listeners), whether or not the button is
    // on. For code that presses a button on the player's behalf.
    void click();

protected:
    void on_press(bool pressed) override;
    void on_click() override { click(); }

    template <class T>
    static void describe_button(TypeInfo<T>& t) {
        describe_widget(t);
        t.field("onClick", &ButtonBase::on_click_)
            .field("onPress", &ButtonBase::on_press_)
            .field("onRelease", &ButtonBase::on_release_);
    }
    bool on_ = true;

private:
    std::vector<UiBinding> on_click_;
    std::vector<UiBinding> on_press_;
    std::vector<UiBinding> on_release_;
    std::vector<std::pair<ListenerId, std::function<void()>>> listeners_;
    ListenerId next_listener_ = 1;
};

// The HUD's button ("UIButton"), with an enabled flag: field "isEnabled" (default true). A
// disabled button is drawn as such by the renderer and takes no touches.
class UIButton final : public ButtonBase {
public:
    static void describe(TypeInfo<UIButton>& t) {
        describe_button(t);
        t.field("isEnabled", &UIButton::on_);
    }
    bool is_enabled() const { return on_; }
    void set_enabled(bool on) { on_ = on; }
};

}  // namespace viza
