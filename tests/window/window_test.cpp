#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "app/run/game_setup.h"
#include "app/window/game_window.h"
#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/platform/application.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_system.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/clock.h"
#include "engine/ui/standard_ui.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widget.h"
#include "engine/ui/widgets.h"
#include "tests/support/real_game.h"
#include "tests/window/xvfb.h"

namespace viza::test {
namespace {

struct Rgb {
    float r, g, b;  // 0..255
};

// The game's engine on the source tree's assets, a simulated clock and a throwaway profile.
std::unique_ptr<Engine> game_engine() {
    EngineConfig config;
    config.assets_dir = game_assets();
    config.clock = std::make_unique<SimulatedClock>();
    return make_game_engine(std::move(config), Options{});
}

class WindowTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        engine = game_engine();
    }
    void open(WindowSettings::Profile profile = WindowSettings::Profile::automatic) {
        WindowSettings s;
        s.vsync = false;
        s.profile = profile;
        std::string error;
        window = GameWindow::open(*engine, s, error);
        ASSERT_NE(window, nullptr) << error;
    }
    void TearDown() override {
        window.reset();
        engine.reset();
    }
    // Runs `n` frames and keeps the last one's pixels.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(window->step(i == n - 1));
        }
    }
    Rgb pixel(Vec2 at) const {
        const int x = std::clamp(static_cast<int>(at.x), 0, window->pixel_width() - 1);
        const int y = std::clamp(static_cast<int>(at.y), 0, window->pixel_height() - 1);
        const auto& p = window->pixels();
        const std::size_t i = (static_cast<std::size_t>(y) * window->pixel_width() + x) * 4;
        return {static_cast<float>(p[i]), static_cast<float>(p[i + 1]),
                static_cast<float>(p[i + 2])};
    }
    const Frame& frame() { return RenderSystem::of(*engine).last_frame(); }
    void push(SDL_Event e) {
        e.common.timestamp = SDL_GetTicks();
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    void key(SDL_Keycode k, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = k;
        push(e);
    }
    // The left mouse button going down or up at a point in engine pixels (origin bottom-left).
    void mouse_button(Vec2 pixels, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = static_cast<int>(pixels.x);
        e.button.y = window->pixel_height() - static_cast<int>(pixels.y);
        push(e);
    }
    void click(Vec2 pixels) {
        mouse_button(pixels, true);
        mouse_button(pixels, false);
    }
    // A left-button drag: down at `from`, one move to `to`, up there.
    void drag(Vec2 from, Vec2 to) {
        mouse_button(from, true);
        SDL_Event m{};
        m.type = SDL_MOUSEMOTION;
        m.motion.state = SDL_BUTTON_LMASK;
        m.motion.x = static_cast<int>(to.x);
        m.motion.y = window->pixel_height() - static_cast<int>(to.y);
        push(m);
        mouse_button(to, false);
    }
    // The last frame's label of a text widget, or nullptr.
    const HudItem* item_of(const TextWidget* text) {
        for (const HudItem& item : frame().hud) {
            if (item.source == text) {
                return &item;
            }
        }
        return nullptr;
    }
    // Where a finger (or here the mouse) aims at `path`: the touch gestures' one rule.
    Vec2 centre_of(std::string_view path) {
        const TouchTarget target = touch_target(*engine, path);
        EXPECT_TRUE(target) << target.error;
        return target.point;
    }
    static void expect_near(Rgb got, Color want, float steps, const std::string& what) {
        EXPECT_NEAR(got.r, want.r * 255, steps) << what;
        EXPECT_NEAR(got.g, want.g * 255, steps) << what;
        EXPECT_NEAR(got.b, want.b * 255, steps) << what;
    }

    std::unique_ptr<Engine> engine;
    std::unique_ptr<GameWindow> window;
};

// The colour the HUD's panels, bars and buttons leave at a point, composited in drawing order
// over the frame's background (labels excluded: sample away from text).
Color composite_at(const Frame& f, Vec2 at) {
    Color c = f.clear_color;
    auto over = [&](Color top) {
        c = {top.r * top.a + c.r * (1 - top.a), top.g * top.a + c.g * (1 - top.a),
             top.b * top.a + c.b * (1 - top.a), 1};
    };
    for (const HudItem& item : f.hud) {
        if (!item.rect.contains(at) || item.kind == HudItem::Kind::label) {
            continue;
        }
        if (item.kind == HudItem::Kind::panel) {
            over(item.button && !item.enabled ? gles::HudStyle::disabled(item.color) : item.color);
        } else if (item.kind == HudItem::Kind::bar) {
            const float edge = item.rect.min.x + item.rect.size().x * item.value;
            over(at.x < edge ? item.color : gles::HudStyle::track(item.color));
        }
    }
    return c;
}

TEST_F(WindowTest, MainMenuButtonsShowTheirColours) {
    open();
    ASSERT_TRUE(SceneManager::of(*engine).load_now("MainMenuScene"));
    frames(3);
    int buttons = 0;
    for (const HudItem& item : frame().hud) {
        if (!item.button) {
            continue;
        }
        // Inside the lower-left corner: a button's label sits in its middle.
        const Vec2 at = item.rect.min + Vec2(4, 4);
        expect_near(pixel(at), composite_at(frame(), at), 3,
                    "button at " + std::to_string(at.x) + "," + std::to_string(at.y));
        ++buttons;
    }
    EXPECT_GE(buttons, 8);  // new game, wardrobe, mute, three pages, quit, privacy, free coins
}

// A scene in code: one HUD with a bar, a label and a missing character, seen without a camera.
class HudPictureTest : public WindowTest {
protected:
    template <class W>
    W& widget(const char* name, Vec2 hud_position, Vec2 size) {
        if (!root_) {
            root_ = &engine->create_object(hud::root);
            root_->add_component<UIRoot>();
        }
        GameObject& go = engine->create_object(name, &root_->transform());
        go.transform().set_local_position({hud_position, 0});
        W& w = go.add_component<W>();
        w.set_size(size);
        return w;
    }
    GameObject* root_ = nullptr;
};

TEST_F(HudPictureTest, ProgressBarFillEndsAtItsValue) {
    open();
    for (float value : {0.37f, 0.8f}) {
        auto& bar = widget<UIProgressBar>("Bar", {0, -300}, {1200, 60});
        bar.set_color({0.2f, 0.9f, 0.3f, 1});
        bar.set_value(value);
        frames(2);
        const UiRect r = bar.screen_rect();
        const float y = r.center().y;
        float edge = r.min.x;
        for (float x = r.min.x; x < r.max.x; x += 1) {
            if (pixel({x, y}).g > 0.9f * 255 - 20) {
                edge = x + 1;
            }
        }
        EXPECT_NEAR(edge, r.min.x + r.size().x * value, 2.0f) << value;
        engine->destroy(&bar.game_object());
    }
}

TEST_F(HudPictureTest, LabelInkMatchesFreeTypeCoverageAndMissingCharactersShowAsBoxes) {
    open();
    const std::string caught = "被老师抓住了,下次小心!";
    auto& label = widget<UILabel>("Caught", {0, 200}, {1400, 160});
    label.set_text(caught);
    label.set_font_size(90);
    label.set_color({1, 1, 1, 1});
    auto& odd = widget<UILabel>("Odd", {0, -200}, {400, 160});
    odd.set_text("\xF4\x8F\xBF\xBD");  // U+10FFFD, a private-use character no font has
    odd.set_font_size(90);
    frames(2);

    const Frame& f = frame();
    ASSERT_EQ(f.hud.size(), 2u);
    const HudItem& item = f.hud[0];
    // What FreeType gives for the same text at the same size, laid out the same way.
    gles::GlyphAtlas atlas;
    std::string error;
    ASSERT_TRUE(atlas.load_font(font_file(VIZA_SOURCE_DIR "/assets"), error)) << error;
    std::vector<gles::PlacedGlyph> glyphs;
    gles::layout_text(atlas, item.text, item.rect, item.font_pixels, glyphs);
    double expected = 0;
    for (const gles::PlacedGlyph& g : glyphs) {
        ASSERT_FALSE(g.missing);
        for (int row = 0; row < g.height; ++row) {
            for (int col = 0; col < g.width; ++col) {
                expected +=
                    atlas.pixels()[static_cast<std::size_t>(g.atlas_y + row) * atlas.size() +
                                   g.atlas_x + col] /
                    255.0;
            }
        }
    }
    auto ink_in = [&](const UiRect& r) {
        const float bg = f.clear_color.g * 255;
        double ink = 0;
        for (int y = static_cast<int>(r.min.y); y < static_cast<int>(r.max.y); ++y) {
            for (int x = static_cast<int>(r.min.x); x < static_cast<int>(r.max.x); ++x) {
                ink +=
                    std::max(0.0f, pixel({static_cast<float>(x), static_cast<float>(y)}).g - bg) /
                    (255 - bg);
            }
        }
        return ink;
    };
    EXPECT_GT(expected, 1000.0);
    EXPECT_NEAR(ink_in(item.rect), expected, expected * 0.03);

    // The missing character: an outlined box with ink on its edges and none in its middle.
    gles::layout_text(atlas, f.hud[1].text, f.hud[1].rect, f.hud[1].font_pixels, glyphs);
    ASSERT_EQ(glyphs.size(), 1u);
    ASSERT_TRUE(glyphs[0].missing);
    const UiRect box{glyphs[0].min, glyphs[0].max};
    EXPECT_GT(ink_in({box.min, {box.max.x, box.min.y + 2}}), 0.8 * 2 * box.size().x);
    EXPECT_LT(ink_in({box.center() - Vec2(5, 5), box.center() + Vec2(5, 5)}), 1.0);
}

// Chinese line breaking: a closing mark that would begin a line takes the character before it
// down with it; Latin text still breaks at spaces. Needs the font only, no window.
TEST(TextLayout, ClosingMarksNeverBeginALine) {
    gles::GlyphAtlas atlas;
    std::string error;
    ASSERT_TRUE(atlas.load_font(font_file(VIZA_SOURCE_DIR "/assets"), error)) << error;
    const float px = 40;
    const float advance = atlas.glyph(U'\u4e00', static_cast<int>(px)).advance;
    ASSERT_GT(advance, 0);
    // Room for four characters and a half on each line.
    const UiRect box{{0, 0}, {advance * 4.5f, px * 10}};
    auto first_line_glyphs = [&](const std::string& text) {
        std::vector<gles::PlacedGlyph> glyphs;
        gles::layout_text(atlas, text, box, px, glyphs);
        float top = -1e9f;
        for (const gles::PlacedGlyph& g : glyphs) {
            top = std::max(top, g.max.y);
        }
        int n = 0;
        for (const gles::PlacedGlyph& g : glyphs) {
            n += g.max.y > top - px * 0.75f;  // glyphs on the top line
        }
        return n;
    };
    struct Case {
        const char* text;
        int on_first_line;
    } cases[] = {
        {"一二三四五六", 4},    // plain: four fit
        {"一二三四。五六", 3},  // "。" would begin line two: "四" goes down with it
        {"一二三四，五六", 3},  // the same for "，"
        {"一二三四」五六", 3},  // and a closing quote
        {"一。二三四五六", 4},  // a mark inside a line changes nothing
    };
    for (const Case& c : cases) {
        EXPECT_EQ(first_line_glyphs(c.text), c.on_first_line) << c.text;
    }
}

// Text ink over what lies behind it: per pixel, how far the green channel rises from the HUD's
// panels there (composite_at) towards full white, summed. 1 per fully inked pixel.
double ink_over_hud(const Frame& f, const UiRect& r, const std::function<Rgb(Vec2)>& pixel) {
    double ink = 0;
    for (int y = static_cast<int>(std::floor(r.min.y)); y < static_cast<int>(std::ceil(r.max.y));
         ++y) {
        for (int x = static_cast<int>(std::floor(r.min.x));
             x < static_cast<int>(std::ceil(r.max.x)); ++x) {
            const Vec2 at(x + 0.5f, y + 0.5f);
            const float bg = composite_at(f, at).g * 255;
            ink += std::max(0.0f, pixel(at).g - bg) / std::max(1.0f, 255 - bg);
        }
    }
    return ink;
}

// FreeType's coverage of placed glyphs, 1 per fully covered pixel; only the columns at or right
// of `from_x` count.
double glyph_ink(const gles::GlyphAtlas& atlas, const std::vector<gles::PlacedGlyph>& glyphs,
                 float from_x = -1e9f) {
    double ink = 0;
    for (const gles::PlacedGlyph& g : glyphs) {
        for (int row = 0; row < g.height; ++row) {
            for (int col = 0; col < g.width; ++col) {
                if (g.min.x + static_cast<float>(col) < from_x) {
                    continue;
                }
                ink += atlas.pixels()[static_cast<std::size_t>(g.atlas_y + row) * atlas.size() +
                                      g.atlas_x + col] /
                       255.0;
            }
        }
    }
    return ink;
}

// A text longer than its box, linked to a scrollbar: 29 short numbered lines and one long last
// line, so the last line is the only ink right of the numbers. At value 1 it is nowhere in the
// box; dragged to the bottom, it fills the box's lowest line; lines are cut at the box's edges.
TEST_F(HudPictureTest, ALinkedTextShowsItsLastLineOnlyWhenScrolledToTheBottom) {
    open();
    std::string long_text;
    for (int i = 1; i <= 29; ++i) {
        long_text += "第" + std::to_string(i) + "行\n";
    }
    const std::string last_line = "最后一行 The last line";
    long_text += last_line;
    auto& text = widget<Text>("Text", {-30, 60}, {1600, 1000});
    text.set_text(long_text);
    text.set_font_size(60);
    auto& bar = widget<Scrollbar>("Scrollbar", {840, 60}, {40, 1000});
    bar.set_value(1);
    bar.set_handle_size(1);
    text.set_scrollbar(&bar);
    frames(3);

    const UiRect box = text.screen_rect();
    const HudItem* item = item_of(&text);
    ASSERT_NE(item, nullptr);
    gles::GlyphAtlas atlas;
    std::string error;
    ASSERT_TRUE(atlas.load_font(font_file(VIZA_SOURCE_DIR "/assets"), error)) << error;
    const int px = gles::GlyphAtlas::clamp_size(static_cast<int>(std::lround(item->font_pixels)));
    const float line = atlas.metrics(px).line_height;
    const float content = 30 * line;
    ASSERT_GT(content, 2 * box.size().y);
    // The handle shows the visible share: box / content.
    ASSERT_TRUE(text.content_height());
    EXPECT_NEAR(*text.content_height() * box.size().y / text.size().y, content, 0.5f);
    EXPECT_NEAR(bar.handle_size(), box.size().y / content, 1e-3f);

    std::vector<gles::PlacedGlyph> glyphs;
    gles::layout_text(atlas, "第1行", box, item->font_pixels, glyphs);
    const double first_ink = glyph_ink(atlas, glyphs);
    float numbers_end = box.min.x;  // right of every numbered line
    gles::layout_text(atlas, "\n第29行", box, item->font_pixels, glyphs);
    for (const gles::PlacedGlyph& g : glyphs) {
        numbers_end = std::max(numbers_end, g.max.x + 2);
    }
    gles::layout_text(atlas, "\n" + last_line, box, item->font_pixels, glyphs);
    const double last_ink = glyph_ink(atlas, glyphs);
    numbers_end = std::round(numbers_end);
    const double last_ink_right = glyph_ink(atlas, glyphs, numbers_end);
    ASSERT_GT(first_ink, 200.0);
    ASSERT_GT(last_ink_right, 0.4 * last_ink);
    auto ink = [&](const UiRect& r) {
        return ink_over_hud(frame(), r, [&](Vec2 at) { return pixel(at); });
    };
    const UiRect top{{box.min.x, box.max.y - line}, box.max};
    const UiRect bottom{box.min, {box.max.x, box.min.y + line}};
    const UiRect right{{numbers_end, box.min.y}, box.max};
    // Outside the box: from the whole-pixel edges the text is cut at.
    const float edge_top = std::round(box.max.y), edge_bottom = std::round(box.min.y);
    const UiRect above{{box.min.x, edge_top}, {box.max.x, edge_top + 3 * line}};
    const UiRect below{{box.min.x, edge_bottom - 3 * line}, {box.max.x, edge_bottom}};

    // Value 1: the top of the text; the last line is not in the box, and the line that crosses
    // the bottom edge is cut there.
    EXPECT_NEAR(ink(top), first_ink, first_ink * 0.03);
    EXPECT_LT(ink(right), last_ink * 0.01);
    EXPECT_LT(ink(below), first_ink * 0.01);

    // Down by a quarter of the handle's free track: a quarter of the overflow.
    const Vec2 handle = bar.screen_rect().center() +
                        Vec2(0, bar.screen_rect().size().y * (1 - bar.handle_size()) * 0.5f);
    const float free_track = bar.screen_rect().size().y * (1 - bar.handle_size());
    drag(handle, handle - Vec2(0, std::round(free_track * 0.25f)));
    frames(2);
    EXPECT_NEAR(bar.value(), 0.75f, 1.0f / free_track);
    ASSERT_NE(item_of(&text), nullptr);
    EXPECT_NEAR(item_of(&text)->scroll, (1 - bar.value()) * (content - box.size().y), 0.5f);

    // All the way down: the last line fills the lowest line of the box, and the lines scrolled
    // past the top edge are cut there rather than drawn over what lies above.
    drag(handle, handle - Vec2(0, box.size().y));
    frames(2);
    EXPECT_EQ(bar.value(), 0);
    EXPECT_NEAR(ink(bottom), last_ink, last_ink * 0.03);
    EXPECT_NEAR(ink(right), last_ink_right, last_ink_right * 0.03);
    EXPECT_LT(ink(above), first_ink * 0.01);
    EXPECT_LT(ink(below), first_ink * 0.01);
}

// The privacy panel of the main menu, as a player reaches it: the shared-information list is
// longer than its box; its scrollbar's handle shows the visible share, and dragging the handle to
// the bottom brings the last line into the box. Going back resets the scrollbar.
TEST_F(WindowTest, PrivacyTextScrollsToItsLastLineWithTheScrollbar) {
    open();
    ASSERT_TRUE(SceneManager::of(*engine).load_now("MainMenuScene"));
    frames(2);
    click(centre_of("ExtraInfoModule/PrivacyButton"));
    frames(2);
    click(centre_of("ExtraInfoModule/ExtraInfoPanel/btnInfoList"));
    frames(3);
    auto* text = engine->find("ExtraInfoModule/ShowInfoPanel/txtContent")->get_component<Text>();
    auto* bar = engine->find("ExtraInfoModule/ShowInfoPanel/Scrollbar")->get_component<Scrollbar>();
    ASSERT_NE(text, nullptr);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(text->scrollbar(), bar);
    ASSERT_NE(text->text().find("除上述广告服务外"), std::string::npos);
    ASSERT_TRUE(text->content_height());
    EXPECT_GT(*text->content_height(), text->size().y);
    EXPECT_NEAR(bar->handle_size(), text->size().y / *text->content_height(), 1e-4f);
    EXPECT_LT(bar->handle_size(), 1.0f);
    EXPECT_EQ(bar->value(), 1);

    const HudItem* item = item_of(text);
    ASSERT_NE(item, nullptr);
    const UiRect box = item->rect;
    // The text's last line with ink (the file ends with a newline), as the layout breaks it: the
    // whole text laid out in a box tall enough for all of it, its lines at one pitch from the top.
    gles::GlyphAtlas atlas;
    std::string error;
    ASSERT_TRUE(atlas.load_font(font_file(VIZA_SOURCE_DIR "/assets"), error)) << error;
    const int px = gles::GlyphAtlas::clamp_size(static_cast<int>(std::lround(item->font_pixels)));
    const gles::GlyphAtlas::Metrics m = atlas.metrics(px);
    std::vector<gles::PlacedGlyph> glyphs;
    const UiRect tall{{box.min.x, box.max.y - 10 * box.size().y}, box.max};
    const float content = gles::layout_text(atlas, item->text, tall, item->font_pixels, glyphs);
    EXPECT_NEAR(*text->content_height() * box.size().y / text->size().y, content, 0.5f);
    const float first_top = std::round(box.max.y - m.ascender) + m.ascender;
    auto line_of = [&](const gles::PlacedGlyph& g) {
        return static_cast<int>(std::floor((first_top - g.max.y) / m.line_height));
    };
    int last = 0;
    for (const gles::PlacedGlyph& g : glyphs) {
        last = std::max(last, line_of(g));
    }
    std::erase_if(glyphs, [&](const gles::PlacedGlyph& g) { return line_of(g) != last; });
    const double last_ink = glyph_ink(atlas, glyphs);
    ASSERT_GT(last_ink, 100.0);
    auto ink = [&](const UiRect& r) {
        return ink_over_hud(frame(), r, [&](Vec2 at) { return pixel(at); });
    };
    // Where that line lies once scrolled by `scroll` pixels, within the box.
    auto band = [&](float scroll) {
        const float top = first_top + scroll - static_cast<float>(last) * m.line_height;
        return UiRect{{box.min.x, std::max(box.min.y, top - m.line_height)},
                      {box.max.x, std::min(box.max.y, top)}};
    };
    EXPECT_TRUE(band(0).empty());  // value 1: below the box, not drawn

    const Vec2 handle = bar->screen_rect().center() +
                        Vec2(0, bar->screen_rect().size().y * (1 - bar->handle_size()) * 0.5f);
    drag(handle, handle - Vec2(0, box.size().y));
    frames(2);
    EXPECT_EQ(bar->value(), 0);
    ASSERT_NE(item_of(text), nullptr);
    const float scroll = item_of(text)->scroll;
    EXPECT_NEAR(scroll, content - box.size().y, 0.5f);
    ASSERT_FALSE(band(scroll).empty());
    EXPECT_NEAR(ink(band(scroll)), last_ink, last_ink * 0.05);

    click(centre_of("ExtraInfoModule/ShowInfoPanel/btnClose"));
    frames(3);
    EXPECT_EQ(bar->value(), 1);
    EXPECT_EQ(bar->handle_size(), 1);
    EXPECT_EQ(text->text(), "");
}

// One box straight ahead of the camera, lit at 60 degrees: its face shows
// colour * (ambient + (1 - ambient) * ramp(cos 60)), on GLES 3.0 and on GL 3.3 core alike.
class LitBoxTest : public WindowTest,
                   public ::testing::WithParamInterface<WindowSettings::Profile> {};

TEST_P(LitBoxTest, OneBoxFacingTheCameraInItsLitColour) {
    open(GetParam());
    EXPECT_EQ(window->dialect(), GetParam() == WindowSettings::Profile::core
                                     ? gles::Dialect::gl330
                                     : gles::Dialect::gles300);
    auto& camera = engine->create_object("Camera").add_component<Camera>();
    camera.background = {0.1f, 0.2f, 0.3f, 1};
    GameObject& sun = engine->create_object("Sun");
    sun.transform().set_euler_angles({0, 60, 0});
    Light& light = sun.add_component<Light>();
    light.ambient = 0.3f;
    GameObject& box_go = engine->create_object("Box");
    box_go.transform().set_position({0, 0, 6});
    auto& box = box_go.add_component<MeshRenderer>();
    box.color = {0.8f, 0.5f, 0.2f, 1};
    box.size = {2, 2, 2};
    frames(2);

    const Vec2 centre(window->pixel_width() / 2.0f, window->pixel_height() / 2.0f);
    const float lit = 0.3f + 0.7f * gles::ShapeStyle::sunlit(0.5f);
    expect_near(pixel(centre), {0.8f * lit, 0.5f * lit, 0.2f * lit, 1}, 2, "box face");
    expect_near(pixel({10, 10}), camera.background, 1, "background");
    // The box's edge lands where the camera projects it.
    const ScreenPoint edge = camera.world_to_screen({1, 0, 5});
    ASSERT_TRUE(edge.ok());
    expect_near(pixel(edge.pixels - Vec2(2, 0)), {0.8f * lit, 0.5f * lit, 0.2f * lit, 1}, 2,
                "inside the edge");
    expect_near(pixel(edge.pixels + Vec2(2, 0)), camera.background, 1, "outside the edge");
}

INSTANTIATE_TEST_SUITE_P(Contexts, LitBoxTest,
                         ::testing::Values(WindowSettings::Profile::gles,
                                           WindowSettings::Profile::core),
                         [](const auto& info) {
                             return info.param == WindowSettings::Profile::gles ? "gles3"
                                                                                : "gl33core";
                         });

// A character on the ground, the sun low from the side: with shadows the ground beside her, where
// her shadow falls, is darker than without; ground away from her is the same either way.
TEST_F(WindowTest, AShadowDarkensTheGroundBesideACharacter) {
    open();
    engine->create_object("Camera").add_component<Camera>();
    GameObject& sun = engine->create_object("Sun");
    sun.transform().set_euler_angles({50, 90, 0});
    Light& light = sun.add_component<Light>();
    light.ambient = 0.4f;
    GameObject& ground = engine->create_object("Ground");
    ground.transform().set_position({0, -1.5f, 10});
    auto& floor = ground.add_component<MeshRenderer>();
    floor.size = {30, 1, 30};
    floor.color = {0.8f, 0.8f, 0.8f, 1};
    floor.cast_shadows = false;
    GameObject& student = engine->create_object("Student");
    student.transform().set_position({-1, -1, 10});
    auto& body = student.add_component<MeshRenderer>();
    body.shape = MeshShape::capsule;
    body.size = {0.6f, 1.7f, 0.6f};
    body.center = {0, 0.85f, 0};

    const Vec3 to_ground = sun.transform().forward() * (0.85f / -sun.transform().forward().y);
    const Vec3 shade = Vec3(-1, -0.15f, 10) + to_ground;  // where her middle's shadow falls
    const Vec3 away(3, -1, 14);
    auto ground_at = [&](Vec3 world) {
        const ScreenPoint p = Camera::main_world_to_screen(*engine, world);
        EXPECT_TRUE(p.ok());
        return pixel(p.pixels);
    };
    light.shadows = false;
    frames(2);
    const Rgb open_shade = ground_at(shade), open_away = ground_at(away);
    light.shadows = true;
    frames(2);
    const Rgb shaded = ground_at(shade), shaded_away = ground_at(away);
    EXPECT_LT(shaded.g, open_shade.g * 0.75f) << "the shadow beside her";
    EXPECT_GT(shaded.g, 0.8f * 255 * 0.4f - 3) << "shade keeps the ambient share";
    EXPECT_NEAR(shaded_away.g, open_away.g, 2) << "sunlit ground elsewhere";

    // The camera and the map's square stay put while she steps aside: what the still shapes cast
    // is kept between frames, yet her shadow goes with her and the ground she left is lit again.
    student.transform().set_position({2, -1, 10});
    frames(2);
    EXPECT_NEAR(ground_at(shade).g, open_shade.g, 2) << "where she stood";
    EXPECT_LT(ground_at(shade + Vec3(3, 0, 0)).g, open_shade.g * 0.75f) << "where she stands";
}

// A wall with the school's wood texture shows its planks (many shades); the same wall untextured
// is one colour. A flashing shape is drawn white, and its own colour again once the flash is over.
TEST_F(WindowTest, TexturedWallsShowTheirImageAndAFlashWhitens) {
    open();
    engine->create_object("Camera").add_component<Camera>();
    GameObject& sun = engine->create_object("Sun");
    // The default sun travels along +z: straight at the wall's face.
    sun.add_component<Light>();
    GameObject& wall_go = engine->create_object("Wall");
    wall_go.transform().set_position({0, 0, 8});
    auto& wall = wall_go.add_component<MeshRenderer>();
    wall.size = {6, 4, 0.4f};
    wall.color = {1, 1, 1, 1};
    auto spread = [&] {
        float lo = 255, hi = 0;
        const Vec2 c(window->pixel_width() / 2.0f, window->pixel_height() / 2.0f);
        for (float dy = -60; dy <= 60; dy += 6) {
            for (float dx = -60; dx <= 60; dx += 6) {
                const float g = pixel(c + Vec2(dx, dy)).g;
                lo = std::min(lo, g);
                hi = std::max(hi, g);
            }
        }
        return hi - lo;
    };
    frames(2);
    EXPECT_LT(spread(), 2.0f) << "untextured: one colour";
    wall.texture = "textures/wood.png";
    frames(2);
    EXPECT_GT(spread(), 30.0f) << "the planks and their joints";

    wall.texture.clear();
    wall.color = {0.2f, 0.3f, 0.8f, 1};
    frames(2);
    const Vec2 centre(window->pixel_width() / 2.0f, window->pixel_height() / 2.0f);
    const Rgb own = pixel(centre);
    wall.flash(0.5);
    frames(1);
    const Rgb flashed = pixel(centre);
    EXPECT_GT(flashed.r, 240) << "white at the hit";
    EXPECT_GT(flashed.g, 240);
    frames(40);  // past the flash (frames of 1/60 s)
    EXPECT_NEAR(pixel(centre).r, own.r, 2);
    EXPECT_NEAR(pixel(centre).b, own.b, 2);
}

// The school: keys move the player through the stick, Escape pauses, a mouse click resumes and
// a finger on the pause button pauses again.
TEST_F(WindowTest, KeysMouseAndTouchReachTheGameAsTouches) {
    open();
    ASSERT_TRUE(SceneManager::of(*engine).load_now("MainScene"));
    frames(30);
    GameObject* player = engine->find("Player");
    ASSERT_NE(player, nullptr);
    const Vec3 start = player->transform().position();

    key(SDLK_w, true);
    frames(40);
    EXPECT_EQ(UiSystem::of(*engine).pressed_by(InputMapper::stick_finger),
              engine->find(hud::stick)->get_component<Widget>());
    key(SDLK_w, false);
    frames(2);
    EXPECT_GT(glm::distance(player->transform().position(), start), 0.5f);
    EXPECT_EQ(UiSystem::of(*engine).touch_count(), 0);

    key(SDLK_ESCAPE, true);
    key(SDLK_ESCAPE, false);
    frames(2);
    EXPECT_FLOAT_EQ(engine->time().time_scale(), 0.0f);
    ASSERT_NE(engine->find(hud::main_menu), nullptr);

    click(centre_of(hud::resume_button));
    frames(2);
    EXPECT_FLOAT_EQ(engine->time().time_scale(), 1.0f);
    EXPECT_EQ(engine->find(hud::main_menu), nullptr);

    const Vec2 pause = centre_of(hud::pause_button);
    SDL_Event f{};
    f.type = SDL_FINGERDOWN;
    f.tfinger.fingerId = 777;
    f.tfinger.x = pause.x / window->pixel_width();
    f.tfinger.y = 1.0f - pause.y / window->pixel_height();
    push(f);
    frames(1);
    EXPECT_EQ(UiSystem::of(*engine).pressed_by(1),
              engine->find(hud::pause_button)->get_component<Widget>());  // finger 777 is 1
    f.type = SDL_FINGERUP;
    push(f);
    frames(2);
    EXPECT_FLOAT_EQ(engine->time().time_scale(), 0.0f);
}

TEST_F(WindowTest, VirtualGameControllerDrivesTheStickAndTheAttackButton) {
    open();
    ASSERT_TRUE(SceneManager::of(*engine).load_now("MainScene"));
    const int device = SDL_JoystickAttachVirtual(
        SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    SDL_Joystick* joystick = SDL_JoystickOpen(device);
    ASSERT_NE(joystick, nullptr) << SDL_GetError();
    frames(30);
    ASSERT_EQ(window->input().open_controllers(), 1);
    GameObject* player = engine->find("Player");
    const Vec3 start = player->transform().position();

    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    frames(40);
    EXPECT_GT(window->input().stick_direction().x, 0.9f);
    EXPECT_GT(glm::distance(player->transform().position(), start), 0.5f);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, 0);
    frames(2);
    EXPECT_EQ(window->input().stick_direction(), Vec2(0, 0));

    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
    frames(2);
    EXPECT_EQ(UiSystem::of(*engine).pressed_by(InputMapper::attack_finger),
              engine->find(hud::attack_button)->get_component<Widget>());
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 0);
    frames(2);
    EXPECT_EQ(UiSystem::of(*engine).touch_count(), 0);

    SDL_JoystickClose(joystick);
    SDL_JoystickDetachVirtual(device);
    frames(2);
    EXPECT_EQ(window->input().open_controllers(), 0);
}

TEST_F(WindowTest, ResizeMinimiseAndClose) {
    open();
    ASSERT_TRUE(SceneManager::of(*engine).load_now("MainScene"));
    frames(2);
    SDL_SetWindowSize(window->sdl_window(), 800, 600);
    frames(3);
    EXPECT_EQ(Application::of(*engine).screen_width(), 800);
    EXPECT_EQ(Application::of(*engine).screen_height(), 600);
    EXPECT_EQ(window->pixel_width(), 800);
    EXPECT_EQ(static_cast<int>(window->pixels().size()), 800 * 600 * 4);
    // The HUD keeps 1500 units to the screen height.
    const Widget* pause = engine->find(hud::pause_button)->get_component<Widget>();
    EXPECT_NEAR(pause->screen_rect().size().y, pause->size().y * 600 / 1500, 1e-3f);

    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(window->sdl_window());
    e.window.event = SDL_WINDOWEVENT_MINIMIZED;
    push(e);
    const long drawn = window->frames_drawn();
    const auto game_frames = engine->time().frame_count();
    frames(5);
    EXPECT_TRUE(window->minimised());
    EXPECT_EQ(window->frames_drawn(), drawn);
    EXPECT_EQ(engine->time().frame_count(), game_frames + 5);  // the game goes on
    e.window.event = SDL_WINDOWEVENT_RESTORED;
    push(e);
    frames(1);
    EXPECT_EQ(window->frames_drawn(), drawn + 1);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    EXPECT_FALSE(window->step());
    EXPECT_TRUE(window->closed());
}

}  // namespace
}  // namespace viza::test
