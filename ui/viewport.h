#pragma once
// The viewport: the large area below the toolbar where the open image and the vector result are
// shown. It owns the view geometry (which part of the world is visible), turns mouse, wheel and
// trackpad input into pan and zoom, keeps a small queue of image layers to draw each frame,
// draws the project's vector shapes through its own shape renderer, and draws the overlays: the
// split line, the resolution ruler, the zoom box, the information table and the progress bar.
//
// Each frame it takes its whole input (ui/viewport_input.h, made by one function from the
// toolbar, the settings and the project) and returns what the user did with it. World
// coordinates are those of the image model: one unit per source pixel, y downwards. The
// interface pass (visit) works in screen units; render() multiplies the canvas by the
// framebuffer scale. The shape renderer shares the GPU resources of the renderer given at
// construction, which must outlive the viewport. Main thread only, OpenGL context current.

#include "bitmap/component.h"
#include "bitmap/image.h"
#include "bitmap/image_bundle.h"
#include "geometry/shapes/bounding_box.h"
#include "geometry/shapes/vect.h"
#include "renderer/canvas.h"
#include "renderer/graphics_hub.h"
#include "renderer/shape_renderer.h"
#include "stdutils/log_fn.h"
#include "ui/view_geometry.h"
#include "ui/viewport_input.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

struct ImDrawList;

namespace ui {

/// The resolution ruler of `length` world units in the canvas's screen box (see ruler_layout):
/// a bar of the style's thickness and two ticks rising from its ends; nothing when it does not
/// fit.
void imgui_draw_simple_ruler(ImDrawList* draw, const renderer::Canvas<double>& canvas, double length, const RulerStyle& style);

class Viewport
{
public:
    using Color = std::array<float, 4>;

    struct Settings
    {
        unsigned back_framebuffer_id = 0;
        unsigned msaa_samples = 0;
        int checkerboard_side_log2 = 4;                ///< squares of 16 screen units
        Color checkerboard_color{0.f, 0.f, 0.f, 1.f};  ///< the squares (the theme's colours)
        Color checkerboard_alt_color{1.f, 0.f, 0.f, 1.f};
        /// The curves are drawn into a cached layer, drawn again only when what it shows
        /// changes (their geometry, the view, their look, the framebuffer's size), and
        /// composited over the image each frame. Its antialiasing: `cache_msaa_samples` per
        /// pixel, and/or rendered at `cache_ssaa_factor` times the size and reduced (a software
        /// rasteriser pays for it once per change rather than every frame).
        bool cache_curves = true;
        unsigned cache_msaa_samples = 0;
        unsigned cache_ssaa_factor = 1;
    };

    using ImageId = viewport::ImageId;
    using Input = viewport::Input;

    /// What the user did in the viewport this frame.
    struct Output
    {
        /// The world point clicked with an armed pipette.
        std::optional<shapes::Vect2d<double>> picked_point;
    };

    /// Never throws; check initialized().
    Viewport(const Settings& settings, const renderer::ShapeRenderer* shared, const stdutils::io::LogFn& log);
    ~Viewport();
    Viewport(Viewport&&) noexcept;
    Viewport& operator=(Viewport&&) noexcept;
    Viewport(const Viewport&) = delete;
    Viewport& operator=(const Viewport&) = delete;

    /// Both renderers are ready.
    bool initialized() const noexcept;

    /// A new geometry for the box (the image's world extent): the view is the box enlarged by
    /// 10 %; the shape renderer forgets its assets.
    void setup_geometry(const shapes::BoundingBox2d<double>& box);
    void close_geometry();
    bool has_geometry() const noexcept;
    /// The scale of the last frame in screen units per world unit; 1 without a geometry.
    double get_geometry_zoom_factor() const noexcept;
    /// The user view (the world box asked for), when there is a geometry.
    const view::Geometry* geometry() const noexcept;
    /// The canvas of the last frame in screen units.
    const renderer::Canvas<double>& canvas() const noexcept;

    /// Pending wheel offsets (screen units) and trackpad zoom factor for the next visit.
    void signal_scroll_event(shapes::Vect2d<float> offsets);
    void signal_zoom_event(double factor);

    /// Uploads into a slot at the world origin with the bundle's scale. An id above 4 throws
    /// std::out_of_range.
    void upload_image_bundle(ImageId id, const bitmap::ImageBundle<double, bitmap::Image<bitmap::ColorPixel>>& bundle);
    void upload_image_bundle(ImageId id, const bitmap::ImageBundle<double, bitmap::Component>& bundle);
    void upload_image(ImageId id, const bitmap::Image<bitmap::ColorPixel>& image, float scale);
    void upload_image(ImageId id, const bitmap::Component& component, float scale);
    void clear_images();

    /// The interface pass of the frame: pointer input, view changes, the overlays, and what
    /// render() will draw (the input is kept until the next visit).
    Output visit(const Input& input, const renderer::GraphicsHub& hub);
    /// Draws the background, the queued images and the curves of the last visit into the back
    /// framebuffer. False when a renderer is missing.
    bool render();
    /// What render() draws changes with time alone (the segmentation preview's moving stripes):
    /// the next frame must be drawn even when nothing else happens.
    bool animating() const noexcept;
    /// The renderer of the curves (the cached layer's when there is one).
    renderer::ShapeRenderer& renderer();
    /// How many times the cached layer of the curves was drawn so far.
    unsigned long long curves_cache_draws() const noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> p_impl;
};

}  // namespace ui
