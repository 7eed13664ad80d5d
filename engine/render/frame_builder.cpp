#include "engine/render/frame_builder.h"

#include <algorithm>
#include <cmath>
#include <span>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/core/type_registry.h"
#include "engine/model/model.h"
#include "engine/platform/application.h"
#include "engine/render/bone_attachment.h"
#include "engine/render/camera.h"
#include "engine/render/frame.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/model_renderer.h"
#include "engine/render/particle_effect.h"
#include "engine/render/trail_renderer.h"
#include "engine/render/world_text.h"
#include "engine/ui/standard_ui.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widget.h"
#include "engine/ui/widgets.h"

namespace viza {

void Frame::clear() {
    has_camera = false;
    camera = {};
    light = {};
    clear_color = Frame{}.clear_color;
    sky_gradient = false;
    sky = Frame{}.sky;
    shapes.clear();
    texts.clear();
    trails.clear();
    trail_points.clear();
    models.clear();
    model_matrices.clear();
    particles.clear();
    hud.clear();
}

namespace {

// A NaN or an infinity anywhere makes the sum NaN or infinite.
bool finite(const glm::mat4& m) {
    const Vec4 sum = m[0] + m[1] + m[2] + m[3];
    return std::isfinite(sum.x + sum.y + sum.z + sum.w);
}

bool finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The component types the world part of a frame draws, looked up once per frame: the registry
// hands every component its type's entry, so a pointer comparison finds them.
struct WorldTypes {
    const TypeInfoBase* mesh = TypeRegistry::global().find<MeshRenderer>();
    const TypeInfoBase* light = TypeRegistry::global().find<Light>();
    const TypeInfoBase* particles = TypeRegistry::global().find<ParticleEffect>();
    const TypeInfoBase* text = TypeRegistry::global().find<WorldText>();
    const TypeInfoBase* trail = TypeRegistry::global().find<TrailRenderer>();
    const TypeInfoBase* model = TypeRegistry::global().find<ModelRenderer>();
    const TypeInfoBase* attachment = TypeRegistry::global().find<BoneAttachment>();

    bool drawn(const TypeInfoBase* info) const {
        return info && (info == mesh || info == light || info == particles || info == text ||
                        info == trail || info == model || info == attachment);
    }
};

class WorldCollector {
public:
    WorldCollector(Frame& frame, bool with_camera)
        : frame_(frame), with_camera_(with_camera), planes_(frame.camera.view_planes()) {}

    // Depth first in hierarchy order; an inactive object hides everything below it. World
    // matrices are carried down the tree rather than computed from each object up to its root,
    // which keeps a pass linear in the size of the scene. `hiding`: a model above draws in place
    // of the shapes (ModelRenderer::hide_shapes).
    void visit(GameObject& go, const glm::mat4& parent_world, bool hiding = false) {
        if (!go.active_in_hierarchy() || go.is_destroying()) {
            return;
        }
        const Transform& t = go.transform();
        // Most objects of a level (route points, markers) draw nothing and have no children:
        // they need no matrix.
        glm::mat4 world;
        bool have_world = false;
        auto world_matrix = [&]() -> const glm::mat4& {
            if (!have_world) {
                world = parent_world * Widget::local_matrix(t);
                have_world = true;
            }
            return world;
        };
        ModelRenderer* model = nullptr;
        std::size_t shapes_from = frame_.shapes.size();
        for (const auto& c : go.components()) {
            const TypeInfoBase* info = c->type_info();
            if (!types_.drawn(info)) {
                continue;
            }
            auto& b = static_cast<Behaviour&>(*c);
            if (!b.enabled()) {
                continue;
            }
            if (info == types_.mesh) {
                if (!hiding) {
                    add_shape(static_cast<const MeshRenderer&>(b), world_matrix());
                }
            } else if (info == types_.light) {
                add_light(static_cast<const Light&>(b));
            } else if (info == types_.particles) {
                add_particles(static_cast<const ParticleEffect&>(b));
            } else if (info == types_.text) {
                add_text(static_cast<const WorldText&>(b), world_matrix());
            } else if (info == types_.trail) {
                add_trail(static_cast<const TrailRenderer&>(b));
            } else if (info == types_.model) {
                model = static_cast<ModelRenderer*>(&b);
                hiding = false;
            } else if (with_camera_) {
                // An attachment places the whole object, so the shapes already added move too.
                auto& attached = static_cast<BoneAttachment&>(b);
                if (!attached.shown_now()) {
                    frame_.shapes.resize(shapes_from);
                    return;
                }
                hiding = false;
                if (auto at = attached.world_matrix()) {
                    world = *at;
                    have_world = true;
                    frame_.shapes.resize(shapes_from);
                    for (const auto& again : go.components()) {
                        if (again->type_info() == types_.mesh &&
                            static_cast<const Behaviour&>(*again).enabled()) {
                            add_shape(static_cast<const MeshRenderer&>(*again), world);
                        }
                    }
                }
            }
        }
        if (model && with_camera_ && add_model(*model, world_matrix())) {
            if (model->hide_shapes) {
                frame_.shapes.resize(shapes_from);
                hiding = true;
            }
        }
        for (const Transform* child : t.children()) {
            visit(child->game_object(), world_matrix(), hiding);
        }
    }

private:
    void add_shape(const MeshRenderer& m, const glm::mat4& world) {
        if (!with_camera_) {
            return;
        }
        const glm::mat4 model = glm::translate(world, m.center);
        const Vec3 size = glm::abs(m.size);
        if (!finite(model) || !finite(size)) {
            return;
        }
        Color color = m.color;
        if (const float white = m.flash_amount(); white > 0) {
            color = {color.r + (1 - color.r) * white, color.g + (1 - color.g) * white,
                     color.b + (1 - color.b) * white, color.a};
        }
        const float tile = std::isfinite(m.tile) && m.tile > 0.01f ? m.tile : 1.0f;
        frame_.shapes.push_back({m.shape, model, size, color, m.texture, tile, m.cast_shadows});
    }

    void add_text(const WorldText& w, const glm::mat4& world) {
        if (!with_camera_ || w.text.empty() || !finite(world) || !(w.size.x > 0) ||
            !(w.size.y > 0) || !(w.letter_height > 0) || !std::isfinite(w.letter_height) ||
            !std::isfinite(w.size.x + w.size.y)) {
            return;
        }
        frame_.texts.push_back({world, w.size, w.letter_height, w.color, w.text});
    }

    void add_trail(const TrailRenderer& t) {
        const auto& moments = t.moments();
        if (!with_camera_ || moments.size() < 2 || !(t.time > 0)) {
            return;
        }
        frame_.trails.push_back({frame_.trail_points.size(), moments.size(), t.color});
        for (const TrailRenderer::Moment& m : moments) {
            frame_.trail_points.push_back(m.base);
            frame_.trail_points.push_back(m.tip);
        }
    }

    // False when the model is refused: the object's shapes stand in for it. A model outside the
    // camera's view is left out of the frame (and not posed) unless it stands within twice its
    // size of the view, where its shadow may fall into it (a sun higher than about 25 degrees):
    // that one comes for the shadow map only (FrameModel::in_view false).
    bool add_model(ModelRenderer& r, const glm::mat4& world) {
        const Model* m = r.loaded();
        if (!m || !finite(world)) {
            return false;
        }
        const bool seen = in_view(world, m->bounds_center, m->bounds_radius);
        if (!seen && !in_view(world, m->bounds_center, 3 * m->bounds_radius)) {
            return true;
        }
        const auto nodes = r.node_matrices();
        auto& out = frame_.model_matrices;
        const auto first = static_cast<std::uint32_t>(out.size());
        for (int node : m->mesh_nodes) {
            out.push_back(world * nodes[static_cast<std::size_t>(node)]);
        }
        for (const ModelSkin& skin : m->skins) {
            for (std::size_t j = 0; j < skin.joints.size(); ++j) {
                out.push_back(world * nodes[static_cast<std::size_t>(skin.joints[j])] *
                              skin.inverse_bind[j]);
            }
        }
        const float scale = std::max({glm::length(Vec3(world[0])), glm::length(Vec3(world[1])),
                                      glm::length(Vec3(world[2]))});
        frame_.models.push_back({m, r.loaded_far(), first, r.color, r.flash_amount(),
                                 Vec3(world * Vec4(m->bounds_center, 1)), m->bounds_radius * scale,
                                 seen});
        return true;
    }

    bool in_view(const glm::mat4& world, Vec3 center, float radius) const {
        const Vec3 c = Vec3(world * Vec4(center, 1));
        const float scale = std::max({glm::length(Vec3(world[0])), glm::length(Vec3(world[1])),
                                      glm::length(Vec3(world[2]))});
        for (const Vec4& p : planes_) {
            if (glm::dot(Vec3(p), c) + p.w < -radius * scale) {
                return false;
            }
        }
        return true;
    }

    void add_light(const Light& l) {
        if (light_found_) {
            return;
        }
        const Vec3 direction = math::normalized(l.transform().forward());
        if (!finite(direction) || glm::length(direction) < 0.5f) {
            return;
        }
        light_found_ = true;
        const float intensity = std::isfinite(l.intensity) ? std::max(l.intensity, 0.0f) : 1.0f;
        frame_.light.direction = direction;
        frame_.light.color = {l.color.r * intensity, l.color.g * intensity, l.color.b * intensity,
                              1.0f};
        frame_.light.ambient = std::isfinite(l.ambient) ? math::clamp01(l.ambient) : 0.35f;
        frame_.light.sky = l.sky_color;
        frame_.light.ground = l.ground_color;
        frame_.light.shadows =
            l.shadows && std::isfinite(l.shadow_distance) && l.shadow_distance > 0;
        if (frame_.light.shadows) {
            frame_.light.shadow_distance = l.shadow_distance;
        }
    }

    void add_particles(const ParticleEffect& e) {
        // `!(x >= 0)` rejects NaN as well as negative numbers, which `x < 0` would let through;
        // isfinite then removes infinity.
        if (!with_camera_ || !e.particles_alive() || !(e.size >= 0) || !std::isfinite(e.size) ||
            !(e.speed >= 0) || !std::isfinite(e.speed)) {
            return;
        }
        // At age 1.5 of a lifetime of 2 the fade is 0.25, so a quarter of the effect's alpha is
        // left. Every particle of the burst shares this colour.
        const float fade =
            1.0f - static_cast<float>(e.cycle_age() / static_cast<double>(e.lifetime));
        Color color = e.color;
        color.a *= math::clamp01(fade);
        // Caps what one effect can add to the frame. A negative count simply skips the loop.
        const int count = std::min(e.count, max_particles_per_effect);
        for (int i = 0; i < count; ++i) {
            frame_.particles.push_back({e.particle_position(i), e.size, color});
        }
    }

    Frame& frame_;
    bool with_camera_;
    std::array<Vec4, 6> planes_;
    WorldTypes types_;
    bool light_found_ = false;
};

void add_hud(Engine& engine, Frame& frame) {
    // The screen's height spans hud_height widget units. A screen without height gives 0, which
    // makes every font size 0 and drops the labels below.
    const float pixels_per_unit = frame.height > 0 ? frame.height / hud_height : 0.0f;
    for (const UiDrawItem& d : UiSystem::of(engine).draw_list()) {
        Widget& w = *d.widget;
        HudItem item;
        item.rect = d.screen_rect;
        item.color = d.color;
        if (auto* text = dynamic_cast<TextWidget*>(&w)) {
            item.kind = HudItem::Kind::label;
            item.text = text->text();
            // The font grows and shrinks with the widget (a label's scale tween).
            const float units = w.size().y;
            // The rectangle's actual height over the height expected without scaling. With 2
            // pixels per unit, a widget 10 units high and a rectangle of 30 pixels, this is 30 /
            // 20 = 1.5, and a font of 8 units comes out at 24 pixels.
            const float scale =
                units > 0 ? d.screen_rect.size().y / (units * pixels_per_unit) : 1.0f;
            item.font_pixels = text->font_size() * pixels_per_unit *
                               (std::isfinite(scale) && scale > 0 ? scale : 1.0f);
            // The negated comparison drops a NaN font size too.
            if (item.text.empty() || !(item.font_pixels > 0)) {
                continue;
            }
            item.source = text;
            // Only a Text with a scrollbar is clipped and shifted; other labels keep scroll 0 and
            // may run over their rectangle.
            if (auto* scrolled = dynamic_cast<const Text*>(text);
                scrolled && scrolled->scrollbar()) {
                item.clip = true;
                // Widget units to pixels as the rectangle carries them.
                const float offset =
                    scrolled->scroll_offset() * (units > 0 ? d.screen_rect.size().y / units : 0.0f);
                item.scroll = std::isfinite(offset) ? offset : 0.0f;
            }
        } else if (auto* sprite = dynamic_cast<const UISprite*>(&w)) {
            item.sprite = sprite->sprite();
        } else if (auto* bar = dynamic_cast<const UIProgressBar*>(&w)) {
            item.kind = HudItem::Kind::bar;
            item.value = bar->value();
        } else if (auto* scroll = dynamic_cast<const Scrollbar*>(&w)) {
            item.kind = HudItem::Kind::scrollbar;
            item.value = scroll->value();
            item.handle_size = scroll->handle_size();
            item.vertical = scroll->is_vertical();
        } else if (auto* button = dynamic_cast<const UIButton*>(&w)) {
            // `kind` stays at its default, panel, for buttons as for sprites; this flag tells them
            // apart.
            item.button = true;
            item.enabled = button->is_enabled();
        } else if (auto* std_button = dynamic_cast<const Button*>(&w)) {
            item.button = true;
            item.enabled = std_button->is_interactable();
        } else {
            continue;  // a plain widget: a touch area or a group, nothing to see
        }
        // Tested after the type chain so that it applies to every kind of item alike.
        if (item.color.a <= 0.0f || item.rect.empty()) {
            continue;
        }
        frame.hud.push_back(item);
    }
}

}  // namespace

// content_pixels[i] belongs to frame.hud[i], so the list must keep the order and the gaps of the
// HUD. Entries for items other than labels are ignored, as are negative or non-finite heights, and
// surplus entries on either side.
void report_text_heights(const Frame& frame, std::span<const float> content_pixels) {
    const std::size_t n = std::min(frame.hud.size(), content_pixels.size());
    for (std::size_t i = 0; i < n; ++i) {
        const HudItem& item = frame.hud[i];
        const float pixels = content_pixels[i];
        const float box = item.rect.size().y;
        if (item.kind != HudItem::Kind::label || !item.source || !(pixels >= 0) ||
            !std::isfinite(pixels) || !(box > 0)) {
            continue;
        }
        // In the widget's units, through the same ratio that turned its size into the rectangle.
        const float units = pixels * item.source->size().y / box;
        if (auto* text = dynamic_cast<Text*>(item.source)) {
            text->report_content_height(units);
        } else {
            item.source->set_content_height(units);
        }
    }
}

void build_frame(Engine& engine, Frame& frame) {
    frame.clear();
    frame.width = std::max(Application::of(engine).screen_width(), 0);
    frame.height = std::max(Application::of(engine).screen_height(), 0);

    Camera* camera = Camera::main(engine);
    if (camera) {
        frame.clear_color = camera->background;
        frame.sky_gradient = camera->sky.a > 0;
        frame.sky = camera->sky;
        if (auto projection = camera->projection_matrix()) {
            frame.has_camera = true;
            frame.camera.view = camera->view_matrix();
            frame.camera.projection = *projection;
            frame.camera.position = camera->transform().position();
        }
    }

    WorldCollector world(frame, frame.has_camera);
    for (Scene* scene : {&engine.active_scene(), &engine.persistent_scene()}) {
        for (GameObject* root : scene->roots) {
            world.visit(*root, glm::mat4(1.0f));
        }
    }
    add_hud(engine, frame);
}

}  // namespace viza
