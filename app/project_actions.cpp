#include "app/project_actions.h"

#include "bitmap/io/file_format.h"
#include "desktop/dialogs.h"
#include "gui/background_screen.h"
#include "gui/glfw_window_context.h"
#include "gui/image_atlas.h"
#include "gui/static_string.h"
#include "gui/style.h"
#include "identity/identity.h"
#include "settings/persistent_settings.h"
#include "stdutils/color.h"
#include "stdutils/io.h"
#include "vectorization/image_defaults.h"

#include <epoxy/gl.h>
#include <imgui.h>

#include <string>

namespace app {

namespace {

namespace Severity = stdutils::io::Severity;
namespace Action = ui::menu_bar::Action;
namespace Changes = ui::toolbar::Changes;
using State = Vectorization::State;
using SourceSelection = Vectorization::SourceSelection;

constexpr localize::StaticString alert_load_failed_title("alert-failed-to-load-image-file-title", "Failed to load the image file");
constexpr int warning_level = 2;

renderer::PathStyle path_style(int style) { return static_cast<renderer::PathStyle>(std::clamp(style, 0, 2)); }

ui::ExtraInfo& row(ui::ExtraInfoArray& rows, ui::ExtraInfoRow r) { return rows[static_cast<std::size_t>(r)]; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// UIObjects
// ---------------------------------------------------------------------------------------------

UIObjects::UIObjects(const stdutils::io::LogFn& log, const ui::MenuBar::Settings& menu_bar_settings,
                     const ui::Viewport::Settings& viewport_settings)
{
    // The start screen's renderer, owner of the GPU resources that the viewport shares (null
    // when it could not be made: initialized() then says so).
    background = background_screen::make_renderer(viewport_settings.back_framebuffer_id, viewport_settings.msaa_samples, log);
    menu_bar = std::make_unique<ui::MenuBar>(log, menu_bar_settings);
    toolbar = std::make_unique<ui::Toolbar>(log);
    viewport = std::make_unique<ui::Viewport>(viewport_settings, background.get(), log);
}

UIObjects::~UIObjects()
{
    viewport.reset();
    toolbar.reset();
    menu_bar.reset();
    background.reset();
}

bool UIObjects::initialized() const noexcept { return background && background->initialized() && viewport && viewport->initialized(); }

// ---------------------------------------------------------------------------------------------
// ProjectActions
// ---------------------------------------------------------------------------------------------

ProjectActions::ProjectActions(const ProjectObjects& objects, std::chrono::steady_clock::duration now)
    : o(objects)
    , m_last_segmentation_change(now)
    , m_last_stage_change(now)
    , m_now(now)
{}

void ProjectActions::add_window(WindowEntry entry) { m_windows.push_back(std::move(entry)); }

void ProjectActions::set_update_request(std::function<void()> request) { m_update_request = std::move(request); }

void ProjectActions::set_start_screen_drawing(std::function<void(int, int)> draw) { m_start_screen = std::move(draw); }

CurvesSelection ProjectActions::curves_selection() const
{
    return o.ui.toolbar->state().silhouette_only ? CurvesSelection::Silhouette : CurvesSelection::All;
}

void ProjectActions::set_control_point_colors(const ui::Toolbar::State& t)
{
    if (!o.settings.read_only.control_points_bw) { o.ui.viewport->set_cps_colors(t.background_color, t.segmentation_color); }
}

void ProjectActions::close_project(CloseProjectPolicy policy)
{
    m_export_window.reset();
    m_save_window.reset();
    o.window.reset_window_title();
    o.ui.viewport->clear_images();
    o.ui.viewport->close_geometry();
    o.ui.viewport_input.show_start_screen_info = true;
    o.ui.toolbar_input.grayscale_image = false;
    if (policy == CloseProjectPolicy::Hard) { o.ui.toolbar->hard_reset(o.settings); }
    else { o.ui.toolbar->soft_reset(); }
    o.hub.clear_geometry(o.asset_id);
    o.vectorization.reset_context();
    o.runner.refresh_state();
    m_project_open = false;
    o.log(Severity::INFO, policy == CloseProjectPolicy::Hard ? "Closed project" : "Closed file");
}

bool ProjectActions::open_image(const std::filesystem::path& path)
{
    if (m_project_open) { close_project(CloseProjectPolicy::Soft); }
    const Vectorization::ColorImageBundle* source =
        vectorization::open_image_file(o.vectorization, path, o.settings.transparent_image_background);
    o.runner.refresh_state();
    if (!source)
    {
        desktop::blocking_ui_alert(alert_load_failed_title.c_str(), o.vectorization.what().message, warning_level, &o.log);
        close_project(CloseProjectPolicy::Hard);
        return false;
    }

    // The viewport: the title, the image's world box, the source image (and its grayscale
    // component) and the curves' colours.
    m_image_width = source->image.width();
    m_image_height = source->image.height();
    const auto& info = source->source_info;
    o.window.set_window_title(
        project::window_title(app::get_display_name(), info.filename, bitmap::io::format_to_str(info.format), m_image_width, m_image_height)
            .c_str());
    const auto extent = project::image_world_extent(source->coordinates);
    shapes::BoundingBox2d<double> box;
    box.add(extent[0], extent[1]).add(extent[2], extent[3]);
    o.ui.viewport->setup_geometry(box);
    o.ui.viewport->upload_image_bundle(ui::Viewport::ImageId::SourceColor, *source);
    unsigned uploads = 1;
    if (const auto* gray = o.vectorization.get_grayscale_component(SourceSelection::Original))
    {
        o.ui.viewport->upload_image_bundle(ui::Viewport::ImageId::SourceGrayscale, *gray);
        ++uploads;
    }
    ++m_upload_frames;
    m_uploaded_images += uploads;
    const ui::Toolbar::State& t = o.ui.toolbar->state();
    o.ui.viewport->set_cbps_colors(t.stroke_color, t.fill_color);
    set_control_point_colors(t);
    o.ui.viewport->display_cbps_cps(o.settings.show_vectorization_nodes);
    o.ui.viewport->set_path_style(path_style(o.settings.vectorization_path_style));
    o.ui.viewport_input.show_start_screen_info = false;

    // The toolbar: grayscale images, and the upscale toggle by the image's size; then every
    // pipeline parameter from the toolbar (grayscale forced for grayscale images).
    const vectorization::NewImageParameters p = project::new_image_parameters(t, info.is_grayscale, m_image_width, m_image_height,
                                                                              o.settings.read_only.force_upscale_image_size_threshold);
    o.ui.toolbar_input.grayscale_image = info.is_grayscale;
    o.ui.toolbar_input.force_upscale = p.upscale;
    o.ui.toolbar_input.apply_force_upscale = true;
    vectorization::configure_new_image(o.vectorization, *source, p);
    o.runner.refresh_state();
    m_project_open = true;
    return true;
}

void ProjectActions::run_menu_bar()
{
    const State state = o.vectorization.state();
    ui::MenuBar::Input& in = o.ui.menu_bar_input;
    in.menus_enabled = true;
    in.project_open = m_project_open;
    in.computation_in_progress = project::computation_in_progress(m_project_open, state);
    in.can_save = project::can_save(state, o.vectorization.cubic_bezier_paths(curves_selection()));
    const int code = o.ui.menu_bar->visit(in);
    switch (code)
    {
        case Action::Open: o.pending_open_path = o.ui.menu_bar->open_bitmap_path(); break;
        case Action::CheckUpdates:
            if (m_update_request) { m_update_request(); }
            break;
        case Action::ExportPng: open_export_window(); break;
        case Action::SaveSvg: open_save_window(); break;
        case Action::Settings: m_show_settings = true; break;
        case Action::Close: close_project(CloseProjectPolicy::Hard); break;
        case Action::Quit: glfwSetWindowShouldClose(o.window.window(), GLFW_TRUE); break;
        default: break;
    }
    // The other windows opened by a menu code.
    for (WindowEntry& w : m_windows)
    {
        if (code != Action::None && w.menu_code == code) { w.open = true; }
    }
}

ui::output::PreviewSettings ProjectActions::preview_settings() const
{
    const ui::Toolbar::State& t = o.ui.toolbar->state();
    PersistentSettings& s = o.settings;
    return ui::output::make_preview_settings(s.vectorization_path_style, s.output_file_force_transparent_background,
                                             t.checkerboard_background, t.stroke_color, t.fill_color, t.background_color,
                                             &s.vectorization_stroke_width_px, s.read_only.initial_preview_window_width_ratio);
}

ui::output::SourceCoordinates ProjectActions::source_coordinates() const
{
    const auto* b = o.vectorization.get_color_image(SourceSelection::Original);
    if (!b) { return {0.0, 0.0, 0.0, 0.0, 1.0}; }
    const auto& c = b->coordinates;
    return {c.size.x, c.size.y, c.origin.x, c.origin.y, c.scale};
}

// The save and export windows replace each other; each opens only with a project and the
// preview renderer.
void ProjectActions::open_export_window()
{
    if (m_export_window || !m_project_open || !o.preview_renderer) { return; }
    m_save_window.reset();
    m_export_window = std::make_unique<ui::ExportRenderingWindow>(bitmap::io::Format::PNG, o.hub, o.asset_id, o.preview_renderer,
                                                                  preview_settings(), &m_export_settings, &m_show_preview);
}

void ProjectActions::open_save_window()
{
    if (m_save_window || !m_project_open || !o.preview_renderer) { return; }
    m_export_window.reset();
    const auto* info = o.vectorization.get_source_image_info();
    m_save_window = std::make_unique<ui::SaveSVGWindow>(o.hub, o.asset_id, o.preview_renderer, preview_settings(), o.settings,
                                                        info ? std::string_view(info->filename) : std::string_view(), &m_show_preview);
}

void ProjectActions::visit_export_window(const ui::Toolbar::State&, float toolbar_height)
{
    if (!m_export_window) { return; }
    ui::ExportRenderingWindow::InOut io;
    io.can_save = project::can_save(o.vectorization.state(), o.vectorization.cubic_bezier_paths(curves_selection()));
    io.toolbar_height = toolbar_height;
    io.preview_corner = static_cast<std::uint8_t>(o.settings.read_only.preview_render_corner);
    io.coordinates = source_coordinates();
    if (!m_export_window->ui_visit(io, o.log)) { m_export_window.reset(); }
}

void ProjectActions::visit_save_window(const ui::Toolbar::State&, float toolbar_height)
{
    if (!m_save_window) { return; }
    Vectorization& v = o.vectorization;
    const CurvesSelection curves = curves_selection();
    ui::SaveSVGWindow::InOut io;
    io.can_save = project::can_save(v.state(), v.cubic_bezier_paths(curves));
    io.toolbar_height = toolbar_height;
    io.preview_corner = static_cast<std::uint8_t>(o.settings.read_only.preview_render_corner);
    io.coordinates = source_coordinates();
    const bool open = m_save_window->ui_visit(io, o.settings, o.log);
    if (io.save_request)
    {
        // The window closes after its request, whatever the outcome: a failure was alerted and
        // logged, a cancelled dialog needs nothing more.
        const auto* info = v.get_source_image_info();
        const SaveSVG::Metadata metadata = SaveSVG::make_metadata(v, curves, SaveSVG::generator_line(""));
        const ui::SaveSVGFileInput in{
            info ? std::string_view(info->filename) : std::string_view(),
            {o.settings.read_only.enable_extra_svg_metadata, o.settings.read_only.svg_file_include_xml_declaration_header},
            v.cubic_bezier_paths(curves),
            &metadata};
        ui::save_svg_request_to_file(*io.save_request, in, o.log);
        m_save_window.reset();
    }
    else if (!open) { m_save_window.reset(); }
}

void ProjectActions::visit_settings_window(const ui::Toolbar::State& t)
{
    if (!m_show_settings) { return; }
    m_show_settings = m_settings_window.ui_visit(ui::SettingsWindow::Input{t.background_color, t.segmentation_color}, o.settings);
    // Without a project, the toolbar takes the new initial colours and values at once.
    if (!m_show_settings && !m_project_open) { o.ui.toolbar->hard_reset(o.settings); }
}

void ProjectActions::apply_toolbar_changes(const ui::Toolbar::State& t)
{
    const std::uint32_t c = t.changes;
    Vectorization& v = o.vectorization;
    if (c & Changes::Upscale) { v.set_source(t.upscale ? SourceSelection::Upscaled2x : SourceSelection::Original); }
    if (c & Changes::Grayscale) { v.set_grayscale_image(o.ui.toolbar_input.grayscale_image || t.grayscale); }
    if (c & Changes::BackgroundColor) { set_control_point_colors(t); }
    if (c & Changes::SegmentationColor)
    {
        v.set_segmentation_color(t.segmentation_color);
        set_control_point_colors(t);
        m_last_segmentation_change = m_now;
    }
    if (c & Changes::ColorTolerance)
    {
        v.set_color_tolerance(t.color_tolerance);
        m_last_segmentation_change = m_now;
    }
    if (c & Changes::SelectionInversion)
    {
        v.set_segmentation_selection_inversion(t.selection_inversion);
        m_last_segmentation_change = m_now;
    }
    if (c & Changes::Precision) { v.set_curve_fitting_resolution_ratio(static_cast<double>(t.curve_fitting_resolution_ratio)); }
    if (c & Changes::Corners) { v.set_curve_fitting_enable_corners(t.enable_corners); }
    if (c & (Changes::StrokeColor | Changes::FillColor)) { o.ui.viewport->set_cbps_colors(t.stroke_color, t.fill_color); }
    if ((c & Changes::Silhouette) && v.state() == State::VectorizationIsDone)
    {
        if (const auto* paths = v.cubic_bezier_paths(curves_selection())) { o.hub.update_geometry(o.asset_id, *paths); }
    }
}

void ProjectActions::hand_over_stage_results(const ui::Toolbar::State& t)
{
    if (!o.runner.advanced()) { return; }
    Vectorization& v = o.vectorization;
    unsigned uploads = 0;
    switch (v.state())
    {
        case State::UpscaledImage:
            if (t.upscale)
            {
                if (const auto* image = v.get_color_image(SourceSelection::Upscaled2x))
                {
                    o.ui.viewport->upload_image_bundle(ui::Viewport::ImageId::UpscaledColor, *image);
                    ++uploads;
                }
                if (const auto* gray = v.get_grayscale_component(SourceSelection::Upscaled2x))
                {
                    o.ui.viewport->upload_image_bundle(ui::Viewport::ImageId::UpscaledGrayscale, *gray);
                    ++uploads;
                }
            }
            break;
        case State::ColorDistance:
        {
            const auto* distance = v.get_color_distance_component(t.upscale ? SourceSelection::Upscaled2x : SourceSelection::Original);
            if (distance && distance->image.width() > 0 && distance->image.height() > 0)
            {
                o.ui.viewport->upload_image_bundle(ui::Viewport::ImageId::ColorDistance, *distance);
                ++uploads;
            }
            break;
        }
        case State::CurveFitting:
            if (const auto* paths = v.cubic_bezier_paths(curves_selection()))
            {
                o.log(Severity::TRACE, project::completion_message(v, curves_selection()));
                o.hub.update_geometry(o.asset_id, *paths);
            }
            break;
        default: break;
    }
    if (uploads > 0)
    {
        ++m_upload_frames;
        m_uploaded_images += uploads;
    }
}

void ProjectActions::fill_viewport_input(const FrameLoopState& state, const ui::Toolbar::State& t, float toolbar_height)
{
    const auto [width, height] = o.window.framebuffer_size();
    ui::Viewport::Input& in = o.ui.viewport_input;
    in.framebuffer_width = width;
    in.framebuffer_height = height;
    in.toolbar_height = toolbar_height;
    in.frame_time_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(state.now).count();
    if (!m_project_open)
    {
        in.start_screen_text_color = stdutils::contrasted_grayscale_color(t.background_color, 0.65f);
        in.asset_id = 0;
        in.project_open = in.show_image = in.show_curves = false;
        in.background_type = 0;
        in.image_canvas_flags = in.curves_canvas_flags = 0;
        in.split_view = false;
        in.extra_info = nullptr;
        in.show_progress_bar = false;
        in.show_color_distance = false;
        in.zoom_command = 0;
        in.color_picker_active = 0;
        in.resolution_length = 0.0;
        return;
    }
    const auto& s = o.settings;
    const State vstate = o.vectorization.state();
    in.asset_id = o.asset_id;
    in.project_open = true;
    // View modes: 0 hidden, 1 split (image on the left half, curves on the right), 2 shown.
    in.show_image = t.image_view != 0;
    in.show_curves = t.curve_fitting_view != 0;
    in.image_canvas_flags = t.image_view == 1 ? 1 : 0;
    in.curves_canvas_flags = t.curve_fitting_view == 1 ? 2 : 0;
    in.split_view = t.image_view == 1 || t.curve_fitting_view == 1;
    in.background_type = t.checkerboard_background ? static_cast<int>(renderer::BackgroundType::Checkerboard)
                                                   : static_cast<int>(renderer::BackgroundType::Clear);
    in.source_selection = t.upscale ? 1 : 0;
    in.grayscale = t.grayscale || o.ui.toolbar_input.grayscale_image;
    in.show_color_distance = m_show_color_distance;
    in.color_tolerance = t.color_tolerance;
    in.selection_inversion = t.selection_inversion;
    in.resolution_length = o.vectorization.read_curve_fitting_latest_main_parameters().resolution_length;
    in.resolution_bar_thickness = s.resolution_bar_thickness;
    in.extra_info = (s.show_view_info || s.show_vectorization_info) ? &o.extra_info : nullptr;
    in.zoom_command = t.zoom_command;
    in.color_picker_active = t.color_picker_destination != 0 ? 1 : 0;
    in.show_progress_bar = project::show_progress_bar(vstate, s.read_only.progress_bar_show, m_now, m_last_stage_change);
    in.vectorization_state = static_cast<int>(vstate);
    in.overlay_color = t.checkerboard_background ? gui::style::get_checkerboard_theme_colors(s.checkerboard_theme)[2]
                                                 : stdutils::contrasted_grayscale_color(t.background_color, 0.85f);
    in.background_color = t.background_color;
}

bool ProjectActions::part_one(FrameLoopState& state)
{
    m_now = state.now;
    ui::Viewport& viewport = *o.ui.viewport;
    Vectorization& v = o.vectorization;

    // 1. Scales.
    viewport.set_framebuffer_scale(state.framebuffer_scale);
    gui::get_icon_atlas(o.log).set_ui_scaling(state.ui_scaling);

    // 2. The menu bar and its action.
    m_project_open = project::is_project_open(v.state());
    run_menu_bar();

    // 3, 4. The pending open path: refused while computing, else opened.
    const bool computing = project::computation_in_progress(m_project_open, v.state());
    project::refuse_pending_open_while_computing(o.pending_open_path, computing, &o.log);
    if (!o.pending_open_path.empty())
    {
        const std::filesystem::path path = std::move(o.pending_open_path);
        o.pending_open_path.clear();
        open_image(path);
    }

    // 5. The toolbar, and its changes to the vectorization and the viewport.
    ui::Toolbar::Input& tin = o.ui.toolbar_input;
    tin.project_open = m_project_open;
    // The save and export windows keep the keys, and so does a text field being edited.
    tin.shortcuts_enabled = !m_export_window && !m_save_window && !ImGui::GetIO().WantTextInput;
    float toolbar_height = 0.f;
    const ui::Toolbar::State& t = o.ui.toolbar->visit(tin, o.settings, toolbar_height);
    if (m_project_open && t.changes != 0) { apply_toolbar_changes(t); }

    // 6. The settings window may have changed these.
    viewport.display_cbps_cps(o.settings.show_vectorization_nodes);
    viewport.set_path_style(path_style(o.settings.vectorization_path_style));

    // 7. The view rows of the overlay.
    ui::ExtraInfo& size_row = row(o.extra_info, ui::ExtraInfoRow::ImageSize);
    size_row.value = std::to_string(m_image_width) + " x " + std::to_string(m_image_height);
    size_row.enabled = o.settings.show_view_info;
    ui::ExtraInfo& zoom_row = row(o.extra_info, ui::ExtraInfoRow::ZoomValue);
    zoom_row.value = project::zoom_percent(viewport.get_geometry_zoom_factor());
    zoom_row.enabled = o.settings.show_view_info;

    // 8. One stage at most.
    o.runner.do_next_stage();
    if (o.runner.changed()) { m_last_stage_change = m_now; }

    // 9. The vectorization rows of the overlay.
    row(o.extra_info, ui::ExtraInfoRow::ResolutionLength).value =
        static_cast<float>(v.read_curve_fitting_latest_main_parameters().resolution_length);
    row(o.extra_info, ui::ExtraInfoRow::ResolutionLength).enabled = false;
    const CurveStats stats = v.get_info(curves_selection());
    const bool show_info = o.settings.show_vectorization_info;
    row(o.extra_info, ui::ExtraInfoRow::ContourGroups).value = static_cast<int>(stats.groups);
    row(o.extra_info, ui::ExtraInfoRow::ContourPaths).value = static_cast<int>(stats.paths);
    row(o.extra_info, ui::ExtraInfoRow::ContourNodes).value = static_cast<int>(stats.nodes);
    row(o.extra_info, ui::ExtraInfoRow::ContourGroups).enabled = show_info;
    row(o.extra_info, ui::ExtraInfoRow::ContourPaths).enabled = show_info;
    row(o.extra_info, ui::ExtraInfoRow::ContourNodes).enabled = show_info;

    // 10. What the stage produced.
    hand_over_stage_results(t);

    // 11. The segmentation preview: asked for by the toolbar, or shortly after a change.
    const auto* distance = v.get_color_distance_component(t.upscale ? SourceSelection::Upscaled2x : SourceSelection::Original);
    const bool has_distance = distance && distance->image.width() > 0 && distance->image.height() > 0;
    m_show_color_distance =
        has_distance
        && ((t.changes & Changes::SegmentationPreview) != 0 || project::recent_segmentation_change(m_now, m_last_segmentation_change));

    // 12, 13. The hub's stroke width, the viewport.
    o.hub.update_geometric_properties(o.asset_id, {o.settings.vectorization_stroke_width_px});
    fill_viewport_input(state, t, toolbar_height);
    viewport.visit(o.ui.viewport_input, o.hub);

    // 14, 15. The export and save windows.
    visit_export_window(t, toolbar_height);
    visit_save_window(t, toolbar_height);

    // 16, 17. The windows of the dispatch list.
    for (WindowEntry& w : m_windows)
    {
        if (w.wants_open && w.wants_open()) { w.open = true; }
        if (w.open && w.ui_visit) { w.open = w.ui_visit(); }
    }

    // 18. The settings window.
    visit_settings_window(o.ui.toolbar->state());

    // 19. Control points.
    viewport.set_point_size(o.settings.control_points_size);
    return true;
}

bool ProjectActions::part_two(FrameLoopState& state)
{
    const auto [width, height] = o.window.framebuffer_size();
    const auto& bg = o.ui.toolbar->state().background_color;
    if (!m_project_open)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, o.back_framebuffer_id);
        glViewport(0, 0, width, height);
        glClearColor(bg[0], bg[1], bg[2], 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
        if (m_start_screen)
        {
            m_start_screen(width, height);
            glBindFramebuffer(GL_FRAMEBUFFER, o.back_framebuffer_id);
            glViewport(0, 0, width, height);
        }
    }
    o.ui.background->update_framebuffer_size(width, height);
    o.ui.viewport->set_viewport_background_color(bg);
    if (!o.ui.viewport->render())
    {
        o.log(Severity::FATAL, std::string("Rendering failure. Open project: ") + (m_project_open ? "1" : "0"));
        return false;
    }
    // 3. The output window's live preview over the viewport. False only means that the preview
    // has no layout this frame (nothing to draw), which is no failure.
    if (m_export_window) { m_export_window->render_preview(width, height, state.framebuffer_scale); }
    if (m_save_window) { m_save_window->render_preview(width, height, state.framebuffer_scale); }
    return true;
}

}  // namespace app
