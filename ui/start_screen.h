#pragma once
// The start screen shown while no image is open: the built-in "bird" drawing, barely different
// from the background colour, behind two lines of guidance in the middle of the viewport.
//
// The "background" shape renderer made here owns the GPU resources that the viewport's and the
// preview's renderers share; it must outlive them.

#include "geometry/shapes/bounding_box.h"
#include "renderer/graphics_hub.h"
#include "renderer/shape_renderer.h"
#include "settings/persistent_settings.h"
#include "stdutils/log_fn.h"

#include <array>
#include <memory>
#include <string>
#include <utility>

namespace ui::start_screen {

/// The "background" renderer on `framebuffer`: cleared to the background colour, with the
/// standard draw command. Null when it could not be initialised.
std::unique_ptr<renderer::ShapeRenderer> make_renderer(unsigned framebuffer, unsigned msaa_samples, const stdutils::io::LogFn& log);

/// Adds the bird (built-in asset 2) to the hub as a new asset, points the renderer's command 0 at
/// it, and returns the asset id and the world box to show: the bird's box scaled about its centre
/// by 1 / background_asset_scale (1 / 1.12 by default) and moved by minus the translation
/// settings ((-270, -75) by default), so the drawing shows larger and to the lower right.
std::pair<unsigned, shapes::BoundingBox2d<double>> prepare_asset(renderer::ShapeRenderer* shape_renderer, renderer::GraphicsHub& hub,
                                                                 const PersistentSettings& settings);

/// The canvas that fits `world_box` in a width x height framebuffer (y down), centred along the
/// axis with room to spare.
renderer::Canvas<double> fit_canvas(int width, int height, const shapes::BoundingBox2d<double>& world_box);

/// Clears the renderer's framebuffer to `background_color` (opaque) and draws the bird in a
/// colour barely different from it.
void render(renderer::ShapeRenderer* shape_renderer, const std::array<float, 4>& background_color, int width, int height,
            const shapes::BoundingBox2d<double>& world_box);

/// "Drag and drop an image file here, or use the Ctrl+O shortcut." and "Supported formats: BMP,
/// JPEG, PNG, TGA and TIFF.", built once.
const std::array<std::string, 2>& information_texts();

/// The two lines centred on `screen_box`, one main-font line above and below its centre, at
/// size step 2, in `text_color`.
void draw_information_overlay(const shapes::BoundingBox2d<float>& screen_box, const std::array<float, 4>& text_color);

}  // namespace ui::start_screen
