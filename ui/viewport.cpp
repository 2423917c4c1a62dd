#include "ui/viewport.h"

#include "gui/cursors.h"
#include "gui/style.h"
#include "gui/widgets.h"
#include "renderer/draw_images.h"
#include "renderer/rgba_texture.h"
#include "ui/start_screen.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <optional>
#include <stdexcept>

namespace ui {

// Contents
//   [SECTION] Image queue and canvases
//   [SECTION] Impl and construction
//   [SECTION] Interface pass
//   [SECTION] Overlays
//   [SECTION] Rendering
//   [SECTION] Viewport

namespace {

using stdutils::io::log_if;
using stdutils::io::Severity::FATAL;

// ---------------------------------------------------------------------------------------------
// [SECTION] Image queue and canvases
// ---------------------------------------------------------------------------------------------

/// One image layer to draw this frame.
struct ImageRequest
{
    unsigned image = 0;  ///< id in the image renderer
    renderer::Filter filter = renderer::Filter::None;
    float threshold = 0.5f;
    bool threshold_gt = false;
};

class ImageQueue
{
public:
    void clear() noexcept { m_items.clear(); }
    void push(const ImageRequest& request) { m_items.push_back(request); }
    bool empty() const noexcept { return m_items.empty(); }
    bool any_of(renderer::Filter filter) const noexcept
    {
        return std::any_of(m_items.begin(), m_items.end(), [filter](const ImageRequest& r) { return r.filter == filter; });
    }
    std::size_t size() const noexcept { return m_items.size(); }
    ImageRequest pop()
    {
        if (m_items.empty()) { throw std::out_of_range("Cannot pop from an empty queue"); }
        ImageRequest front = m_items.front();
        m_items.pop_front();
        return front;
    }

private:
    std::deque<ImageRequest> m_items;
};

/// The canvas in framebuffer pixels: positions, sizes and the scale times the framebuffer scale.
renderer::Canvas<double> to_framebuffer(const renderer::Canvas<double>& c, double s)
{
    renderer::Canvas<double> out = c;
    out.screen_origin *= s;
    out.screen_size *= s;
    out.screen_offset *= s;
    out.scale *= s;
    return out;
}

shapes::Vect2d<float> to_vect(const ImVec2& v) { return {v.x, v.y}; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] Impl and construction
// ---------------------------------------------------------------------------------------------

struct Viewport::Impl
{
    Settings settings;
    stdutils::io::LogFn log;
    std::optional<renderer::ShapeRenderer> shapes;  // the background; the curves too without a cache
    std::optional<renderer::DrawImages> images;
    // The cached layer of the curves: its target and the renderer that draws into it (with GPU
    // resources of its own: its masks follow the layer's size, not the window's).
    std::optional<renderer::RGBATexture> cache_texture;
    std::optional<renderer::ShapeRenderer> cache_shapes;
    /// What the cached layer shows; it is drawn again when this changes.
    struct CacheKey
    {
        renderer::Canvas<double> canvas;  // framebuffer pixels
        int width = 0, height = 0;        // framebuffer
        renderer::DrawOptions options;
        std::array<float, 4> point_color{}, point_outline_color{}, line_color{}, fill_color{};
        bool show_points = false;
        float stroke_width = 0.f;
        unsigned version = 0;  // the hub's asset (its geometry, stroke width, visible layers)
        unsigned asset = 0;
        std::size_t commands = 0;
        unsigned ssaa = 1;
        bool operator==(const CacheKey&) const = default;
    };
    std::optional<CacheKey> cache_key;
    /// How the curves look this frame: the style every draw command of the asset takes (a
    /// layered asset's layers keep their own fill colours).
    renderer::DrawCommand<double> look = curves_look();
    unsigned asset = 0;
    unsigned asset_version = 0;
    std::size_t asset_commands = 0;
    float node_size_px = 1.f;  // framebuffer pixels
    /// The asset is made of colour layers: they reach a little past the image's frame, where
    /// the saved document's viewport clips them, and so does the view.
    bool layered = false;
    /// The framebuffer canvas of the last frame that drew the curves: a frame whose view
    /// differs is a frame of a moving view.
    std::optional<renderer::Canvas<double>> previous_fb_canvas;
    /// The layer shown this frame is the last one drawn, moved to the view: drawn again at rest.
    bool layer_moved = false;
    std::int64_t last_move_ns = 0;  ///< the frame time of the last view change
    static constexpr std::int64_t settle_time_ns = 150'000'000;
    unsigned long long cache_draws = 0;
    renderer::FilterParams filter_params;
    std::array<unsigned, 5> slots{};
    ImageQueue queue;

    std::optional<view::Geometry> geometry;
    renderer::Canvas<double> canvas;  // last frame, screen units; scale 0 until a frame drew one
    float framebuffer_scale = 1.f;    // applied to the checkerboard (the last visit's)

    // Pointer state kept between frames.
    bool zoom_box_active = false;
    shapes::Vect2d<float> zoom_box_start;
    shapes::Vect2d<float> zoom_box_current;
    shapes::Vect2d<float> pending_scroll{0.f, 0.f};
    double pending_zoom = 1.0;
    bool was_hovered = false;
    bool was_held = false;
    shapes::Vect2d<float> last_mouse;

    // What the last visit asked render() to draw: its input, and whether the curves show (the
    // segmentation preview over the whole image hides them).
    Input last;
    bool show_curves = false;

    static renderer::FilterParams default_filter_params()
    {
        renderer::FilterParams p;
        p.threshold = 0.5f;
        p.threshold_gt = false;
        p.color_0 = {0.1f, 0.1f, 0.1f, 0.7f};
        p.color_1 = {0.9f, 0.9f, 0.9f, 0.7f};
        p.gap_0 = 3.f;
        p.gap_1 = 9.f;
        p.ramp = -0.25f;
        p.time_frac = 0.f;
        return p;
    }

    static renderer::DrawCommand<double> curves_look()
    {
        renderer::DrawCommand<double> look = renderer::standard_draw_command();
        look.show_points = true;
        return look;
    }

    static renderer::DrawOptions default_draw_options()
    {
        // Filled Bézier paths with bevelled outlines, 2-pixel points; the rest as DrawOptions'
        // defaults.
        renderer::DrawOptions o;
        o.point_size = 2.f;
        o.fill_cbps = true;
        o.cbp_line_join = renderer::LineJoin::Bevel;
        return o;
    }

    bool shapes_ready() const { return shapes && shapes->initialized(); }
    bool images_ready() const { return images && images->initialized(); }
    bool cached() const { return cache_shapes.has_value(); }

    /// The renderer of the curves: the cached layer's, else the shared one.
    renderer::ShapeRenderer* curves_renderer()
    {
        if (cached()) { return cache_shapes->initialized() ? &*cache_shapes : nullptr; }
        return shapes_ready() ? &*shapes : nullptr;
    }
    bool draw_curves(const renderer::Canvas<double>& fb_canvas, const Input& in);
    std::optional<std::array<int, 4>> moved_placement(const renderer::Canvas<double>& from, const renderer::Canvas<double>& to,
                                                      int framebuffer_height) const;
    std::array<int, 4> curves_region(const renderer::Canvas<double>& part, int framebuffer_height);

    void apply_checkerboard_side()
    {
        const int side = view::checkerboard_side_log2(settings.checkerboard_side_log2, framebuffer_scale);
        if (shapes_ready()) { shapes->background_checkerboard_side_log2(static_cast<unsigned>(side)); }
        if (images_ready()) { images->set_viewport_background_checker_side_log2(static_cast<unsigned>(side)); }
    }

    void reset_canvas()
    {
        canvas = renderer::Canvas<double>{};
        canvas.scale = 0.0;
    }

    unsigned& slot(ImageId id)
    {
        const auto i = static_cast<std::size_t>(id);
        if (i >= slots.size()) { throw std::out_of_range("Invalid viewport image id"); }
        return slots[i];
    }

    template <typename Img>
    void upload(ImageId id, const Img& image, float scale)
    {
        unsigned& s = slot(id);
        if (!images_ready()) { return; }
        if (s == 0) { s = images->create_new_image(); }
        if (s != 0) { images->upload(s, image, renderer::DrawImages::ORIGIN, scale); }
    }

    void apply_look(const Input& input);
    void queue_images(const Input& input);
    std::optional<shapes::Vect2d<double>> interface_pass(const Input& input);
    void draw_extra_info(const Input& input, const overlay::ScreenBox& area) const;
    void draw_progress_bar(const Input& input, const overlay::ScreenBox& area) const;
};

Viewport::Viewport(const Settings& settings, const renderer::ShapeRenderer* shared, const stdutils::io::LogFn& log)
    : p_impl(std::make_unique<Impl>())
{
    Impl& d = *p_impl;
    d.settings = settings;
    d.log = log;
    d.reset_canvas();

    renderer::ShapeRenderer::RenderingSettings rendering;
    rendering.msaa_samples = static_cast<int>(settings.msaa_samples);
    rendering.cbp_length_resolution = 1.5;
    d.shapes.emplace(settings.back_framebuffer_id, rendering, Impl::default_draw_options(), &d.log, "viewport", shared);
    if (!d.shapes->initialized())
    {
        log_if(d.log, FATAL, "Viewport: Failed to initialize the shape renderer");
        d.shapes.reset();
    }
    if (d.shapes && settings.cache_curves)
    {
        renderer::RGBATexture::Settings layer;
        layer.width = layer.height = 1;  // sized by the first render
        layer.msaa_samples = settings.cache_msaa_samples;
        layer.ssaa_factor = settings.cache_ssaa_factor;
        layer.back_framebuffer_id = settings.back_framebuffer_id;
        d.cache_texture.emplace(layer, &d.log);
        renderer::ShapeRenderer::RenderingSettings cache_rendering = rendering;
        cache_rendering.msaa_samples = static_cast<int>(d.cache_texture->msaa_samples());
        d.cache_shapes.emplace(settings.back_framebuffer_id, d.cache_texture->get_framebuffer_id(), cache_rendering,
                               Impl::default_draw_options(), &d.log, "viewport_cache", nullptr);
        if (!d.cache_texture->initialized() || !d.cache_shapes->initialized())
        {
            log_if(d.log, FATAL, "Viewport: Failed to initialize the cached layer of the curves");
            d.shapes.reset();
        }
    }
    if (renderer::ShapeRenderer* curves = d.curves_renderer()) { curves->draw_commands_add(d.look, 1); }

    renderer::DrawImages::Settings image_settings;
    image_settings.back_framebuffer_id = settings.back_framebuffer_id;
    image_settings.render_framebuffer_id = settings.back_framebuffer_id;
    d.images.emplace(image_settings, &d.log);
    if (!d.images->initialized())
    {
        log_if(d.log, FATAL, "Viewport: Failed to initialize the image renderer");
        d.images.reset();
    }
    d.filter_params = Impl::default_filter_params();
    d.apply_checkerboard_side();
    if (d.shapes_ready()) { d.shapes->background_checkerboard_colors(settings.checkerboard_color, settings.checkerboard_alt_color); }
    if (d.images_ready())
    {
        d.images->set_viewport_background_color(settings.checkerboard_color);
        d.images->set_viewport_background_alt_color(settings.checkerboard_alt_color);
    }
}

Viewport::~Viewport() = default;
Viewport::Viewport(Viewport&&) noexcept = default;
Viewport& Viewport::operator=(Viewport&&) noexcept = default;

bool Viewport::initialized() const noexcept { return p_impl->shapes_ready() && p_impl->images_ready(); }

unsigned long long Viewport::curves_cache_draws() const noexcept { return p_impl->cache_draws; }

void Viewport::setup_geometry(const shapes::BoundingBox2d<double>& box)
{
    Impl& d = *p_impl;
    if (d.shapes_ready()) { d.shapes->clear_all_assets(); }
    if (d.cached()) { d.cache_shapes->clear_all_assets(); }
    d.cache_key.reset();
    d.layer_moved = false;
    d.previous_fb_canvas.reset();
    d.reset_canvas();
    d.pending_zoom = 1.0;
    d.zoom_box_active = false;
    d.geometry.emplace(box);
}

void Viewport::close_geometry()
{
    Impl& d = *p_impl;
    d.geometry.reset();
    if (d.shapes_ready()) { d.shapes->clear_all_assets(); }
    if (d.cached())
    {
        // The layer and its masks shrink to a pixel until the next project shows.
        d.cache_shapes->clear_all_assets();
        if (d.cache_texture->initialized() && d.cache_texture->update_framebuffer_size(1, 1))
        {
            d.cache_shapes->update_framebuffer_size(d.cache_texture->width(), d.cache_texture->height());
        }
    }
    d.cache_key.reset();
    d.layer_moved = false;
    d.reset_canvas();
    d.zoom_box_active = false;
}

bool Viewport::has_geometry() const noexcept { return p_impl->geometry.has_value(); }

double Viewport::get_geometry_zoom_factor() const noexcept
{
    const Impl& d = *p_impl;
    return d.geometry ? d.canvas.scale : 1.0;
}

const view::Geometry* Viewport::geometry() const noexcept { return p_impl->geometry ? &*p_impl->geometry : nullptr; }
const renderer::Canvas<double>& Viewport::canvas() const noexcept { return p_impl->canvas; }

void Viewport::signal_scroll_event(shapes::Vect2d<float> offsets) { p_impl->pending_scroll += offsets; }
void Viewport::signal_zoom_event(double factor) { p_impl->pending_zoom = factor; }

void Viewport::upload_image_bundle(ImageId id, const bitmap::ImageBundle<double, bitmap::Image<bitmap::ColorPixel>>& bundle)
{
    p_impl->upload(id, bundle.image, static_cast<float>(bundle.coordinates.scale));
}
void Viewport::upload_image_bundle(ImageId id, const bitmap::ImageBundle<double, bitmap::Component>& bundle)
{
    p_impl->upload(id, bundle.image, static_cast<float>(bundle.coordinates.scale));
}
void Viewport::upload_image(ImageId id, const bitmap::Image<bitmap::ColorPixel>& image, float scale) { p_impl->upload(id, image, scale); }
void Viewport::upload_image(ImageId id, const bitmap::Component& component, float scale) { p_impl->upload(id, component, scale); }

void Viewport::clear_images()
{
    Impl& d = *p_impl;
    if (d.images_ready()) { d.images->clear_all(); }
    d.filter_params = Impl::default_filter_params();
    d.slots = {};
    d.queue.clear();
}

bool Viewport::animating() const noexcept
{
    const Impl& d = *p_impl;
    if (!d.geometry) { return false; }
    // A layer drawn while the view moved is drawn again, supersampled, once it rests.
    const bool reduced = d.cache_key && d.cache_key->ssaa < std::max(1u, d.settings.cache_ssaa_factor);
    return reduced || d.layer_moved || (d.last.show_image && d.queue.any_of(renderer::Filter::ThresholdStripesAnimated));
}

renderer::ShapeRenderer& Viewport::renderer()
{
    renderer::ShapeRenderer* r = p_impl->curves_renderer();
    if (!r) { throw std::logic_error("Viewport: no shape renderer"); }
    return *r;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Interface pass
// ---------------------------------------------------------------------------------------------

Viewport::Output Viewport::visit(const Input& input, const renderer::GraphicsHub& hub)
{
    Impl& d = *p_impl;
    d.last = input;
    // The segmentation preview over the whole image hides the curves.
    const bool preview_covers_image = input.show_color_distance && input.show_image && input.curves_half != renderer::CanvasHalf::Right;
    d.show_curves = input.show_curves && !preview_covers_image;

    d.apply_look(input);
    d.queue_images(input);

    if (renderer::ShapeRenderer* curves = d.curves_renderer(); input.asset_id != 0 && curves)
    {
        const std::vector<renderer::DrawCommand<double>> commands = renderer::asset_draw_commands(hub, input.asset_id, d.look);
        d.asset = input.asset_id;
        d.asset_version = hub.version(input.asset_id);
        d.layered = hub.nb_layers(input.asset_id) > 0;
        d.asset_commands = commands.size();
        curves->set_draw_commands(commands, d.asset_version);
    }

    Output out;
    out.picked_point = d.interface_pass(input);
    return out;
}

/// The renderers' settings of the frame: the framebuffer scale (checkerboard squares, node size),
/// the background colour, the path style and the colours of the curves and their nodes.
void Viewport::Impl::apply_look(const Input& input)
{
    if (input.framebuffer_scale != framebuffer_scale)
    {
        framebuffer_scale = input.framebuffer_scale;
        apply_checkerboard_side();
    }
    if (shapes_ready()) { shapes->background_uniform_color(input.background_color); }
    if (renderer::ShapeRenderer* curves = curves_renderer())
    {
        // Node sizes are in pixels of the target: the cached layer's are supersampled (see
        // draw_curves).
        renderer::DrawOptions& options = curves->draw_options();
        node_size_px = input.node_size * input.framebuffer_scale;
        options.point_size = node_size_px;
        renderer::apply_path_style(options, input.path_style);
    }
    if (images_ready()) { images->set_viewport_background_color(input.background_color); }
    look.line_color = input.stroke_color;
    look.fill_color = input.fill_color;
    look.show_points = input.show_nodes;
    const renderer::DrawCommand<double> standard = curves_look();
    look.point_color = input.node_colors ? (*input.node_colors)[0] : standard.point_color;
    look.point_outline_color = input.node_colors ? (*input.node_colors)[1] : standard.point_outline_color;
}

void Viewport::Impl::queue_images(const Input& input)
{
    queue.clear();
    const unsigned selection = input.upscaled_source ? 1u : 0u;
    if (input.grayscale)
    {
        const unsigned id = slots[2 + selection] != 0 ? slots[2 + selection] : slots[2];
        if (id != 0) { queue.push({id, renderer::Filter::Grayscale, 0.5f, false}); }
    }
    else
    {
        const unsigned id = slots[selection] != 0 ? slots[selection] : slots[0];
        if (id != 0) { queue.push({id, renderer::Filter::None, 0.5f, false}); }
    }
    if (input.show_color_distance && slots[4] != 0)
    {
        queue.push({slots[4], renderer::Filter::ThresholdStripesAnimated, input.color_tolerance, input.selection_inversion});
    }
}

std::optional<shapes::Vect2d<double>> Viewport::Impl::interface_pass(const Input& input)
{
    std::optional<shapes::Vect2d<double>> picked;
    const float pending_zoom_factor = static_cast<float>(pending_zoom);
    pending_zoom = 1.0;
    const shapes::Vect2d<float> scroll = pending_scroll;
    pending_scroll = {0.f, 0.f};

    if (input.toolbar_height <= 0.f) { return picked; }

    const ImGuiViewport* main = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(main->WorkPos);
    ImGui::SetNextWindowSize(main->WorkSize);
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove
                                       | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBackground
                                       | ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoCollapse
                                       | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.f, 0.f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.f);
    const bool began = ImGui::Begin("viewport", nullptr, flags);
    ImGui::PopStyleVar(2);
    const ImVec2 win_pos = ImGui::GetWindowPos();
    const ImVec2 win_size = ImGui::GetWindowSize();
    if (!began || win_size.x <= 0.f || win_size.y <= 0.f)
    {
        ImGui::End();
        return picked;
    }

    overlay::ScreenBox window_box;
    window_box.add(win_pos.x, win_pos.y).add(win_pos.x + win_size.x, win_pos.y + win_size.y);
    overlay::ScreenBox area;
    area.add(win_pos.x, win_pos.y + input.toolbar_height).add(win_pos.x + win_size.x, win_pos.y + win_size.y);
    if (input.toolbar_height >= win_size.y)
    {
        ImGui::End();
        return picked;
    }

    // The split line, drawn over the rendered layers in the background colour, and the border.
    if (geometry && input.split_view)
    {
        const float x = std::ceil(win_pos.x + 0.5f * win_size.x);
        ImGui::GetBackgroundDrawList()->AddLine(ImVec2(x, win_pos.y), ImVec2(x, win_pos.y + win_size.y),
                                                ImGui::to_imgui_compact_color(input.background_color), 1.f);
    }
    ImGui::GetWindowDrawList()->AddRect(win_pos, ImVec2(win_pos.x + win_size.x, win_pos.y + win_size.y),
                                        ImGui::to_imgui_compact_color(gui::style::get_viewer_border_color()), 0.f, 0, 1.f);

    if (!geometry)
    {
        was_hovered = was_held = false;
        if (input.show_start_screen_info) { start_screen::draw_information_overlay(window_box, input.start_screen_text_color); }
        ImGui::End();
        return picked;
    }

    const ImGuiIO& io = ImGui::GetIO();
    const shapes::Vect2d<float> mouse = to_vect(io.MousePos);
    const double area_w = area.x_max - area.x_min;
    const double area_h = area.y_max - area.y_min;
    shapes::BoundingBox2d<double> area_d;
    area_d.add(area.x_min, area.y_min).add(area.x_max, area.y_max);
    canvas = renderer::Canvas<double>::reframe_in_screen_space(geometry->user_view, area_d, true);

    ImGui::SetCursorScreenPos(ImVec2(area.x_min, area.y_min));
    ImGui::InvisibleButton("canvas", ImVec2(static_cast<float>(area_w), static_cast<float>(area_h)),
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
    const bool hovered = ImGui::IsItemHovered();
    const bool held = ImGui::IsItemActive();
    const auto to_world = [&](const shapes::Vect2d<float>& p) { return shapes::Vect2d<double>{canvas.world_x(p.x), canvas.world_y(p.y)}; };

    // Colour picking with the pipette.
    if (hovered && input.color_picker_active)
    {
        ImGui::SetCustomMouseCursor(gui::CustomMouseCursorManager::eyedropper_slot);
        if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) { picked = to_world(mouse); }
    }

    // Zoom box: from a left press on the canvas to the release; it counts only when dragged
    // right and down.
    if (hovered && !input.color_picker_active && ImGui::IsMouseClicked(ImGuiMouseButton_Left) && !zoom_box_active)
    {
        zoom_box_active = true;
        zoom_box_start = zoom_box_current = mouse;
    }
    if (zoom_box_active)
    {
        if (ImGui::IsMouseDown(ImGuiMouseButton_Left)) { zoom_box_current = mouse; }
        else
        {
            zoom_box_active = false;
            if (view::zoom_box_counts(zoom_box_start, zoom_box_current))
            {
                view::Box b;
                b.add(to_world(zoom_box_start)).add(to_world(zoom_box_current));
                geometry->zoom_to_box(b);
            }
        }
    }

    // Right button: pan by the drag.
    if (hovered && ImGui::IsMouseDown(ImGuiMouseButton_Right)) { ImGui::SetMouseCursor(ImGuiMouseCursor_Hand); }
    if (held && !zoom_box_active && ImGui::IsMouseDragging(ImGuiMouseButton_Right) && canvas.scale > 0.0)
    {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        geometry->pan(view::screen_to_world_delta(to_vect(io.MouseDelta), canvas.scale, canvas.flip_y));
    }

    // Zoom: buttons and keys (through the toolbar's command), or the trackpad's factor.
    if (!zoom_box_active)
    {
        const view::Point zoom_point = hovered ? to_world(mouse) : geometry->user_view.center();
        using toolbar::ZoomCommand;
        switch (input.zoom_command)
        {
            case ZoomCommand::None:
                if (pending_zoom_factor > 0.f && pending_zoom_factor != 1.f && hovered)
                {
                    geometry->scale_around(zoom_point, 1.0 / static_cast<double>(pending_zoom_factor));
                }
                break;
            case ZoomCommand::ActualSize: geometry->one_to_one(area_w, area_h); break;
            case ZoomCommand::Fit: geometry->fit(); break;
            case ZoomCommand::ZoomIn: geometry->scale_around(zoom_point, 2.0 / 3.0); break;
            case ZoomCommand::ZoomOut: geometry->scale_around(zoom_point, 1.5); break;
        }
    }

    // The wheel pans (Shift: horizontally); under Ctrl it zooms about the pointer, whose world
    // point stays under it since the view is scaled about that point.
    if (hovered && !zoom_box_active && (scroll.x != 0.f || scroll.y != 0.f) && canvas.scale > 0.0)
    {
        const view::WheelAction wheel = view::wheel_action(scroll, io.KeyCtrl, io.KeyShift);
        if (wheel.zoom != 1.0) { geometry->scale_around(to_world(mouse), wheel.zoom); }
        if (wheel.pan.x != 0.f || wheel.pan.y != 0.f)
        {
            geometry->pan(view::screen_to_world_delta(wheel.pan, canvas.scale, canvas.flip_y));
        }
    }

    // This frame's view, for the overlays and the rendering.
    canvas = renderer::Canvas<double>::reframe_in_screen_space(geometry->user_view, area_d, true);

    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->PushClipRect(ImVec2(area.x_min, area.y_min), ImVec2(area.x_max, area.y_max), true);
    if (input.resolution_length > 0.0)
    {
        RulerStyle style;
        style.color = input.overlay_color;
        style.corner = input.resolution_bar_corner;
        style.thickness = input.resolution_bar_thickness;
        imgui_draw_simple_ruler(draw, canvas, input.resolution_length, style);
    }
    if (zoom_box_active && view::zoom_box_counts(zoom_box_start, zoom_box_current))
    {
        draw->AddRect(ImVec2(zoom_box_start.x, zoom_box_start.y), ImVec2(zoom_box_current.x, zoom_box_current.y),
                      ImGui::to_imgui_compact_color(gui::style::get_zoom_box_color()), 0.f, 0, 0.5f);
    }
    draw->PopClipRect();
    ImGui::End();

    if (input.extra_info) { draw_extra_info(input, area); }
    if (input.show_progress_bar) { draw_progress_bar(input, area); }

    was_hovered = hovered;
    was_held = held;
    last_mouse = mouse;
    return picked;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Overlays
// ---------------------------------------------------------------------------------------------

namespace {

constexpr ImGuiWindowFlags overlay_flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize
                                           | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav
                                           | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse;

void place_in_corner(const overlay::ScreenBox& area, int corner)
{
    const overlay::Anchor a = overlay::corner_anchor(area, corner, 15.f);
    ImGui::SetNextWindowPos(ImVec2(a.position.x, a.position.y), ImGuiCond_Always, ImVec2(a.pivot.x, a.pivot.y));
}

}  // namespace

void Viewport::Impl::draw_extra_info(const Input& input, const overlay::ScreenBox& area) const
{
    const ExtraInfoArray& rows = *input.extra_info;
    if (std::none_of(rows.begin(), rows.end(), [](const ExtraInfo& r) { return r.enabled; })) { return; }
    place_in_corner(area, input.extra_info_corner);
    ImGui::SetNextWindowBgAlpha(0.55f);
    if (ImGui::Begin("extra_info_overlay", nullptr, overlay_flags | ImGuiWindowFlags_AlwaysAutoResize))
    {
        if (ImGui::BeginTable("toolbar_table", 2))
        {
            for (const ExtraInfo& row : rows)
            {
                if (!row.enabled) { continue; }
                ImGui::TableNextRow();
                ImGui::TableSetColumnIndex(0);
                ImGui::TextUnformatted(row.label.c_str());
                ImGui::TableSetColumnIndex(1);
                const std::string value = to_string(row);
                ImGui::TextUnformatted(value.c_str());
            }
            ImGui::EndTable();
        }
    }
    ImGui::End();
}

void Viewport::Impl::draw_progress_bar(const Input& input, const overlay::ScreenBox& area) const
{
    place_in_corner(area, input.progress_bar_corner);
    ImGui::SetNextWindowSize(ImVec2((area.x_max - area.x_min) / 3.f, 30.f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1.f, 1.f));  // the style's minimum is 32
    const bool open = ImGui::Begin("progress_bar", nullptr, overlay_flags);
    ImGui::PopStyleVar();
    if (open) { ImGui::ProgressBar(std::clamp(input.progress, 0.f, 1.f), ImVec2(-1.f, -1.f), ""); }
    ImGui::End();
}

void imgui_draw_simple_ruler(ImDrawList* draw, const renderer::Canvas<double>& canvas, double length, const RulerStyle& style)
{
    const shapes::BoundingBox2d<double> box = canvas.get_screen_bounding_box();
    overlay::ScreenBox area;
    area.add(static_cast<float>(box.x_min), static_cast<float>(box.y_min))
        .add(static_cast<float>(box.x_max), static_cast<float>(box.y_max));
    const auto r = ruler_layout(area, canvas.scale, length, style);
    if (!r) { return; }
    const ImU32 color = ImGui::to_imgui_compact_color(style.color);
    draw->AddLine(ImVec2(r->start.x, r->start.y), ImVec2(r->end.x, r->end.y), color, style.thickness);
    draw->AddLine(ImVec2(r->start.x, r->start.y), ImVec2(r->start.x, r->start.y - r->tick), color, style.thickness);
    draw->AddLine(ImVec2(r->end.x, r->end.y), ImVec2(r->end.x, r->end.y - r->tick), color, style.thickness);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Rendering
// ---------------------------------------------------------------------------------------------

bool Viewport::render()
{
    Impl& d = *p_impl;
    if (!d.shapes_ready() || !d.images_ready()) { return false; }
    const Input& in = d.last;
    const renderer::Canvas<double> fb_canvas = to_framebuffer(d.canvas, in.framebuffer_scale);
    const bool drawable = fb_canvas.scale > 0.0 && d.geometry.has_value();
    bool ok = true;

    if (in.project_open && drawable)
    {
        d.shapes->background_set_type(in.checkerboard ? renderer::BackgroundType::Checkerboard : renderer::BackgroundType::Clear);
        d.shapes->draw_options().canvas_half = in.image_half;
        ok = d.shapes->update_framebuffer_size(in.framebuffer_width, in.framebuffer_height) && ok;
        d.shapes->render(fb_canvas, renderer::RenderLayers::Background);
    }

    if (in.show_image && drawable)
    {
        constexpr std::int64_t period = 10'000'000'000;  // 10 s: the stripes move 28 periods in it
        d.filter_params.time_frac = static_cast<float>(static_cast<double>(in.frame_time_ns % period) / 1e10 * 28.0);
        ok = d.images->update_framebuffer_size(in.framebuffer_width, in.framebuffer_height) && ok;
        // The images take the float canvas the curves are drawn with.
        const renderer::Canvas<float> image_canvas = renderer::convert_canvas(fb_canvas);
        ImageQueue queue = d.queue;
        while (!queue.empty())
        {
            const ImageRequest request = queue.pop();
            renderer::FilterParams params = d.filter_params;
            params.threshold = request.threshold;
            params.threshold_gt = request.threshold_gt;
            d.images->render(request.image, image_canvas, in.image_half, request.filter, &params);
        }
    }

    if (d.show_curves && drawable) { ok = d.draw_curves(fb_canvas, in) && ok; }
    return ok;
}

/// The curves over the layers drawn before: straight into the back framebuffer, or through the
/// cached layer, drawn again only when its key changed and composited every frame.
bool Viewport::Impl::draw_curves(const renderer::Canvas<double>& fb_canvas, const Input& in)
{
    if (!cached())
    {
        shapes->draw_options().canvas_half = in.curves_half;
        const bool ok = shapes->update_framebuffer_size(in.framebuffer_width, in.framebuffer_height);
        shapes->render(fb_canvas, renderer::RenderLayers::Shapes);
        return ok;
    }
    renderer::ShapeRenderer* curves = curves_renderer();
    const renderer::DrawCommand<double>* c = curves ? curves->draw_commands_get(0).first : nullptr;
    if (!curves || !c || !cache_texture->initialized()) { return false; }
    curves->draw_options().canvas_half = in.curves_half;
    // The key of the layer drawn for `canvas` at `ssaa`; sets the renderer's node size for it.
    const auto key_of = [&](const renderer::Canvas<double>& canvas, unsigned ssaa) {
        curves->draw_options().point_size = node_size_px * static_cast<float>(ssaa);
        CacheKey k;
        k.canvas = canvas;
        k.width = in.framebuffer_width;
        k.height = in.framebuffer_height;
        k.options = curves->draw_options();
        k.point_color = look.point_color;
        k.point_outline_color = look.point_outline_color;
        k.line_color = look.line_color;
        k.fill_color = look.fill_color;
        k.show_points = look.show_points;
        k.stroke_width = c->stroke_width;
        k.version = asset_version;
        k.asset = asset;
        k.commands = asset_commands;
        k.ssaa = ssaa;
        return k;
    };
    const bool moving = previous_fb_canvas && !(*previous_fb_canvas == fb_canvas);
    previous_fb_canvas = fb_canvas;
    if (moving) { last_move_ns = in.frame_time_ns; }
    // The view rests once it has not moved for a moment: the wheel's steps and a drag's pauses
    // come a few frames apart.
    const bool settling = layer_moved && in.frame_time_ns - last_move_ns < settle_time_ns;
    const std::array<int, 4> region = curves_region(fb_canvas.part(in.curves_half), in.framebuffer_height);
    // While the view moves (pan, zoom) and nothing else changed, the layer drawn for an earlier
    // view is moved and scaled into place instead of drawn: a frame costs one textured quad,
    // however many curves there are. Once the view rests the layer is drawn again, sharp
    // (animating() asks for the frames until then).
    if ((moving || settling) && cache_key && fb_canvas.flip_y == cache_key->canvas.flip_y
        && key_of(cache_key->canvas, cache_key->ssaa) == *cache_key)
    {
        if (const auto placement = moved_placement(cache_key->canvas, fb_canvas, in.framebuffer_height))
        {
            layer_moved = true;
            return cache_texture->composite(settings.back_framebuffer_id, in.framebuffer_width, in.framebuffer_height, region, placement);
        }
    }
    // Otherwise a moving view's layer is drawn without supersampling, whose cost a software
    // rasteriser pays in full, and again supersampled at rest.
    const unsigned ssaa = moving ? 1u : std::max(1u, settings.cache_ssaa_factor);
    const CacheKey key = key_of(fb_canvas, ssaa);
    if (!cache_key || !(*cache_key == key) || layer_moved)
    {
        if (!cache_texture->set_ssaa_factor(ssaa) || !cache_texture->update_framebuffer_size(in.framebuffer_width, in.framebuffer_height)
            || !curves->update_framebuffer_size(cache_texture->width(), cache_texture->height()))
        {
            cache_key.reset();
            return false;
        }
        cache_texture->clear_framebuffer({0.f, 0.f, 0.f, 0.f});
        // The layer's pixels are the framebuffer's times the supersampling factor.
        const double ssaa = static_cast<double>(cache_texture->width()) / static_cast<double>(in.framebuffer_width);
        curves->render(to_framebuffer(fb_canvas, ssaa), renderer::RenderLayers::Shapes);
        cache_texture->resolve();
        cache_key = key;
        layer_moved = false;
        ++cache_draws;
    }
    return cache_texture->composite(settings.back_framebuffer_id, in.framebuffer_width, in.framebuffer_height, region);
}

/// Where a layer drawn for the framebuffer canvas `from` goes for the canvas `to` (same
/// orientation): both map world to pixels as p = (w - view min) x scale + offset (y from the top;
/// from the view's top edge when y grows upwards), so a pixel of `from` moves to a x p + b, with
/// a the ratio of the scales. The layer's quad, the whole framebuffer of `from`, becomes a
/// viewport (x, y, width, height from the lower left corner); none when it would exceed the
/// context's limits.
std::optional<std::array<int, 4>> Viewport::Impl::moved_placement(const renderer::Canvas<double>& from, const renderer::Canvas<double>& to,
                                                                 int framebuffer_height) const
{
    if (!(from.scale > 0.0) || !(to.scale > 0.0) || !cache_key) { return std::nullopt; }
    const double a = to.scale / from.scale;
    const double bx = to.screen_offset.x - a * from.screen_offset.x + (from.view.x_min - to.view.x_min) * to.scale;
    const double by = to.screen_offset.y - a * from.screen_offset.y
                      + (to.flip_y ? (from.view.y_min - to.view.y_min) : (to.view.y_max - from.view.y_max)) * to.scale;
    const double w = a * static_cast<double>(cache_key->width);
    const double h = a * static_cast<double>(cache_key->height);
    const double y = static_cast<double>(framebuffer_height) - by - h;
    const double limit = static_cast<double>(renderer::RGBATexture::max_placement_size());
    const double reach = 4.0 * limit;  // offsets far off screen mean nothing to show
    if (!(w >= 1.0 && h >= 1.0 && w <= limit && h <= limit && std::abs(bx) < reach && std::abs(y) < reach)) { return std::nullopt; }
    return std::array<int, 4>{static_cast<int>(std::lround(bx)), static_cast<int>(std::lround(y)), static_cast<int>(std::lround(w)),
                              static_cast<int>(std::lround(h))};
}

/// Where the curves can be on the framebuffer: the geometry's box on the canvas, widened for
/// the nodes and the strokes that stand out of it, within the canvas's part. (x, y, width,
/// height) from the lower left corner, as the scissor box takes it.
std::array<int, 4> Viewport::Impl::curves_region(const renderer::Canvas<double>& part, int framebuffer_height)
{
    const view::Box& g = geometry->geometry_box;
    const renderer::DrawCommand<double>* c = cache_shapes->draw_commands_get(0).first;
    const double margin =
        layered ? 0.0 : 4.0 + static_cast<double>(cache_shapes->draw_options().point_size) + (c ? c->stroke_width * part.scale : 0.0);
    const auto to_px_x = [&](double wx) { return (wx - part.view.x_min) * part.scale + part.screen_offset.x; };
    const auto to_px_y = [&](double wy) {
        return (part.flip_y ? wy - part.view.y_min : part.view.y_max - wy) * part.scale + part.screen_offset.y;
    };
    const double x0 = std::max(std::min(to_px_x(g.x_min), to_px_x(g.x_max)) - margin, part.screen_origin.x);
    const double x1 = std::min(std::max(to_px_x(g.x_min), to_px_x(g.x_max)) + margin, part.screen_origin.x + part.screen_size.x);
    const double y0 = std::max(std::min(to_px_y(g.y_min), to_px_y(g.y_max)) - margin, part.screen_origin.y);
    const double y1 = std::min(std::max(to_px_y(g.y_min), to_px_y(g.y_max)) + margin, part.screen_origin.y + part.screen_size.y);
    if (!(x1 > x0) || !(y1 > y0)) { return {0, 0, 0, 0}; }
    const int left = static_cast<int>(std::floor(x0));
    const int top = static_cast<int>(std::floor(y0));
    const int right = static_cast<int>(std::ceil(x1));
    const int bottom = static_cast<int>(std::ceil(y1));
    return {left, framebuffer_height - bottom, right - left, bottom - top};
}

}  // namespace ui
