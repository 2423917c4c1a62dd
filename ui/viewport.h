#pragma once
// The viewport: the large area below the toolbar where the open image and the vector result are
// shown. It owns the view geometry (which part of the world is visible), turns mouse, wheel and
// trackpad input into pan and zoom, keeps a small queue of image layers to draw each frame,
// draws the project's vector shapes through its own shape renderer, and draws the overlays: the
// split line, the resolution ruler, the zoom box, the information table and the progress bar.
//
// World coordinates are those of the image model: one unit per source pixel, y downwards. The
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

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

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
        int checkerboard_side_log2 = 4;  ///< squares of 16 screen units
    };

    /// Slots of uploaded images.
    enum class ImageId : unsigned
    {
        SourceColor = 0,
        UpscaledColor = 1,
        SourceGrayscale = 2,
        UpscaledGrayscale = 3,
        ColorDistance = 4,
    };

    /// Filled by the project actions every frame.
    struct Input
    {
        int framebuffer_width = 0;  ///< pixels
        int framebuffer_height = 0;
        float toolbar_height = 0.f;  ///< screen units: the toolbar band at the top
        unsigned asset_id = 0;       ///< the project's asset in the hub; 0 none
        bool project_open = false;
        bool show_image = false;
        bool show_curves = false;
        int background_type = 1;            ///< renderer::BackgroundType: 1 clear, 3 checkerboard
        int image_canvas_flags = 0;         ///< 1: the image in the left half only
        int curves_canvas_flags = 0;        ///< 2: the curves in the right half only
        std::uint8_t source_selection = 0;  ///< 1: the upscaled image
        bool grayscale = false;
        bool show_color_distance = false;  ///< the segmentation preview
        float color_tolerance = 0.5f;
        bool selection_inversion = false;
        double resolution_length = 0.0;  ///< world units; 0: no ruler
        float resolution_bar_thickness = 1.f;
        std::uint8_t resolution_bar_corner = 1;
        bool show_start_screen_info = false;
        const ExtraInfoArray* extra_info = nullptr;  ///< null hides the table
        std::uint8_t extra_info_corner = 3;
        bool split_view = false;
        int zoom_command = 0;         ///< 0 none, 1 actual size, 2 fit, 3 in, 4 out
        int color_picker_active = 0;  ///< 1 while a pipette is armed
        bool show_progress_bar = false;
        int vectorization_state = 0;
        int stage_count = 13;
        std::uint8_t progress_bar_corner = 2;
        Color overlay_color{0.f, 0.f, 0.f, 1.f};
        Color background_color{0.f, 0.f, 0.f, 1.f};
        Color start_screen_text_color{1.f, 1.f, 1.f, 1.f};
        std::int64_t frame_time_ns = 0;  ///< since the logger's time origin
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

    void set_framebuffer_scale(float scale);
    void set_color_picker_callback(std::function<void(const shapes::Vect2d<double>&)> callback);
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

    void set_cbps_colors(const Color& stroke, const Color& fill);
    void set_cps_colors(const Color& point, const Color& outline);
    void display_cbps_cps(bool show);
    /// Pixels; multiplied by the framebuffer scale.
    void set_point_size(float size);
    void set_path_style(renderer::PathStyle style);
    void set_viewport_background_color(const Color& color);
    void set_viewport_checkerboard_colors(const Color& color, const Color& alt_color);

    /// The interface pass of the frame.
    void visit(const Input& input, const renderer::GraphicsHub& hub);
    /// Draws the background, the queued images and the curves into the back framebuffer.
    /// False when a renderer is missing.
    bool render();
    renderer::ShapeRenderer& renderer();

    struct Impl;

private:
    std::unique_ptr<Impl> p_impl;
};

}  // namespace ui
