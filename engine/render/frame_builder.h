#pragma once

#include <span>

namespace viza {

class Engine;
struct Frame;

// Particles one effect may show; a larger count in scene data draws this many.
inline constexpr int max_particles_per_effect = 4096;

// Fills `frame` with what the engine's scenes show now (the active and the persistent scene):
// - the screen size, and the main camera's matrices and background (Camera::main); without a
//   main camera, or with one that has no projection, no shapes and no particles;
// - the first enabled Light in hierarchy order, or the default light; the camera's sky;
// - every enabled MeshRenderer on an object active in the hierarchy and not being destroyed,
//   in hierarchy order, whitened while it flashes; shapes with a size or transform that is not
//   finite are left out;
// - every enabled ModelRenderer whose model loaded, posed for this frame, in place of the shapes
//   it hides (ModelRenderer::hide_shapes), unless its model's bounding ball lies wholly outside
//   the camera's view (one within twice its size of the view comes for the sun's shadow map only,
//   FrameModel::in_view false); objects with a BoneAttachment drawn at their bone (or not at all
//   while their twin rule hides them);
// - every enabled WorldText with text and a usable size, and every enabled TrailRenderer with two
//   remembered edges or more (what the render phase recorded, see TrailRenderer);
// - the particles alive now of every enabled ParticleEffect (see ParticleEffect);
// - the HUD: the UI system's draw list of visible sprites, labels, progress bars, buttons and
//   scrollbars (plain widgets, which are touch areas and groups, draw nothing); a Text linked to
//   a scrollbar is moved up by its scroll offset and clipped (HudItem::scroll, clip); every label
//   names its widget (HudItem::source).
// A pure function of the scene: it changes nothing in it, and headless runs can call it.
// `frame`'s storage is reused.
void build_frame(Engine& engine, Frame& frame);

// What a renderer measured, handed back to the scene: `content_pixels[i]` is how tall the laid-out
// lines of frame.hud[i] are, in pixels (negative: not a label, or not measured). Each label's
// widget learns its content height in its own units (TextWidget::set_content_height), and a Text
// linked to a scrollbar sizes its handle from it (Text::report_content_height). The one step where
// drawing changes the scene: call it right after drawing `frame`, before the scene steps again
// (the items' widgets are alive until then). Headless runs draw nothing and never call it.
void report_text_heights(const Frame& frame, std::span<const float> content_pixels);

}  // namespace viza
