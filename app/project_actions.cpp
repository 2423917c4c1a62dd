#include "app/project_actions.h"

#include "app/output_files.h"
#include "app/toolbar_effects.h"
#include "desktop/dialogs.h"
#include "gui/glfw_window_context.h"
#include "gui/image_atlas.h"
#include "gui/style.h"
#include "net/check_updates.h"
#include "settings/persistent_settings.h"
#include "stdutils/io.h"
#include "stdutils/platform.h"
#include "ui/dialog_program_window.h"
#include "ui/start_screen.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>

#include <string>
#include <variant>

// Contents
//   [SECTION] UIObjects
//   [SECTION] Open and close
//   [SECTION] Part one
//   [SECTION] The windows
//   [SECTION] Part two

namespace app {

namespace {

namespace Severity = stdutils::io::Severity;
using menu_bar_action = ui::menu_bar::Action;

/// The folder of the open image's file, where the save and export dialogs start; empty when
/// unknown.
std::filesystem::path source_folder(const Vectorization& v)
{
    const auto* info = v.get_source_image_info();
    if (!info || info->path.empty()) { return {}; }
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::absolute(std::filesystem::path(info->path), ec);
    return ec ? std::filesystem::path() : path.parent_path();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] UIObjects
// ---------------------------------------------------------------------------------------------

UIObjects::UIObjects(const stdutils::io::LogFn& log, const ui::MenuBar::Settings& menu_bar_settings,
                     const ui::Viewport::Settings& viewport_settings)
{
    // The start screen's renderer, owner of the GPU resources that the viewport shares (null
    // when it could not be made: initialized() then says so).
    background = ui::start_screen::make_renderer(viewport_settings.back_framebuffer_id, viewport_settings.msaa_samples, log);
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

ProjectActions::ProjectActions(const ProjectObjects& objects) : o(objects), m_overlay_rows(ui::build_extra_info_array(":")) {}

// ---------------------------------------------------------------------------------------------
// [SECTION] Open and close
// ---------------------------------------------------------------------------------------------

void ProjectActions::close_project(CloseProjectPolicy policy)
{
    m_open.save_svg = m_open.export_png = false;
    m_export_window.reset();
    m_save_window.reset();
    o.window.reset_window_title();
    o.ui.viewport->clear_images();
    o.ui.viewport->close_geometry();
    if (policy == CloseProjectPolicy::Hard) { o.ui.toolbar->hard_reset(o.settings); }
    else { o.ui.toolbar->soft_reset(); }
    o.session.close();
    // The image's planes, mesh and curves were freed: give the memory back.
    stdutils::release_free_memory();
    o.log(Severity::INFO, policy == CloseProjectPolicy::Hard ? "Closed project" : "Closed file");
}

bool ProjectActions::open_image(const std::filesystem::path& path)
{
    if (o.session.is_open()) { close_project(CloseProjectPolicy::Soft); }
    const auto opened = o.session.open_image(path, toolbar_state(), o.settings);
    if (!opened)
    {
        close_project(CloseProjectPolicy::Hard);
        return false;
    }
    o.window.set_window_title(opened->window_title.c_str());
    o.ui.viewport->setup_geometry(opened->world_box);
    upload(opened->uploads);
    o.ui.toolbar->set_upscale(opened->upscale);
    return true;
}

void ProjectActions::upload(const ImageUploads& uploads)
{
    for (const ImageUpload& u : uploads)
    {
        std::visit([&](const auto* bundle) { o.ui.viewport->upload_image_bundle(u.slot, *bundle); }, u.image);
    }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Part one
// ---------------------------------------------------------------------------------------------

bool ProjectActions::part_one(FrameLoopState& state)
{
    o.session.set_now(state.now);
    gui::get_icon_atlas(o.log).set_ui_scaling(state.ui_scaling);

    run_menu_bar();
    open_pending_image();
    const float toolbar_height = run_toolbar();
    const int state_before = o.session.pipeline_state();
    advance_session();
    update_overlay_rows();
    const ui::Viewport::Output viewport = run_viewport(state, toolbar_height);
    // What reached the toolbar after its frame: the pipette's colour and the windows' edits.
    std::uint32_t changes = take_pipette_color(viewport);
    changes |= draw_windows(toolbar_height);
    if (o.session.is_open()) { apply_toolbar_changes(changes, toolbar_state(), o.session); }
    request_redraws(state, state_before);
    return true;
}

/// The frames that must come without any event. A stage that moved on may start the next one
/// at once; a running stage wakes the loop when it returns (the worker's notifier), the half
/// second is a safety net; the progress bar stays 500 ms after the last stage and must then go;
/// the segmentation preview's stripes move.
void ProjectActions::request_redraws(FrameLoopState& state, int state_before) const
{
    using std::chrono::milliseconds;
    const bool computing = o.session.computing();
    if (o.session.pipeline_state() != state_before) { state.request_redraw(milliseconds(0)); }
    if (computing) { state.request_redraw(milliseconds(500)); }
    else if (o.session.show_progress_bar(o.settings.read_only.progress_bar_show)) { state.request_redraw(milliseconds(100)); }
    if (o.ui.viewport->animating()) { state.request_redraw(milliseconds(0)); }
}

/// The menus and the document shortcuts: a window action has set its flag; the project's
/// actions are performed here.
void ProjectActions::run_menu_bar()
{
    const CurvesSelection curves = curves_selection(toolbar_state());
    ui::MenuBar::Input in;
    in.menus_enabled = true;
    in.project_open = o.session.is_open();
    in.computation_in_progress = o.session.computing();
    in.can_save = o.session.can_save(curves);
    switch (o.ui.menu_bar->visit(in, m_open))
    {
        case menu_bar_action::Open: o.pending_open_path = o.ui.menu_bar->open_bitmap_path(); break;
        case menu_bar_action::CheckUpdates:
            if (o.windows.update_checker) { o.windows.update_checker->send_server_request(CheckUpdates::Origin::UserRequest); }
            break;
        case menu_bar_action::Close: close_project(CloseProjectPolicy::Hard); break;
        case menu_bar_action::Quit: glfwSetWindowShouldClose(o.window.window(), GLFW_TRUE); break;
        default: break;  // none, or a window (its flag is set)
    }
}

/// The pending open path (the menu, a file drop): refused while computing, else opened.
void ProjectActions::open_pending_image()
{
    refuse_pending_open_while_computing(o.pending_open_path, o.session.computing(), &o.log);
    if (o.pending_open_path.empty()) { return; }
    const std::filesystem::path path = std::move(o.pending_open_path);
    o.pending_open_path.clear();
    open_image(path);
}

/// The toolbar, and the effects of what it changed. Returns the height of its band.
float ProjectActions::run_toolbar()
{
    ui::Toolbar::Input in;
    in.project_open = o.session.is_open();
    // The save and export windows keep the keys, and so does a text field being edited.
    in.shortcuts_enabled = !m_open.export_png && !m_open.save_svg && !ImGui::GetIO().WantTextInput;
    in.grayscale_image = o.session.grayscale_image();
    in.color_selection_open = &m_open.color_selection;
    in.palette = o.session.palette_colors();
    float toolbar_height = 0.f;
    const ui::toolbar::State& t = o.ui.toolbar->visit(in, toolbar_height);
    if (o.session.is_open() && t.changes != 0) { apply_toolbar_changes(t.changes, t, o.session); }
    return toolbar_height;
}

/// One stage at most; the images it produced go to the viewport.
void ProjectActions::advance_session()
{
    const bool was_computing = o.session.computing();
    upload(o.session.advance(toolbar_state()));
    // The stages' scratch memory (the mesh's, the fitting's) went at the end: give it back.
    if (was_computing && !o.session.computing()) { stdutils::release_free_memory(); }
}

void ProjectActions::update_overlay_rows()
{
    const ui::toolbar::State& t = toolbar_state();
    const Vectorization& v = o.session.vectorization();
    const CurveStats stats = v.get_info(curves_selection(t));
    ui::OverlayFacts facts;
    facts.image_width = o.session.image_width();
    facts.image_height = o.session.image_height();
    facts.zoom_factor = o.ui.viewport->get_geometry_zoom_factor();
    facts.resolution_length = v.read_curve_fitting_latest_main_parameters().resolution_length;
    facts.contour_groups = static_cast<int>(stats.groups);
    facts.contour_paths = static_cast<int>(stats.paths);
    facts.contour_nodes = static_cast<int>(stats.nodes);
    if (o.session.all_colors())
    {
        const ProjectSession::ColorCounts counts = o.session.color_counts();
        facts.all_colors = true;
        facts.colors = static_cast<int>(counts.colors);
        facts.arcs = static_cast<int>(counts.arcs);
        facts.contour_nodes = static_cast<int>(counts.nodes);
        facts.resolution_length = o.session.color_tracing().resolution_length();
    }
    facts.show_view_info = t.preferences.show_view_info;
    facts.show_vectorization_info = t.preferences.show_vectorization_info;
    ui::update_extra_info(m_overlay_rows, facts);
}

/// The viewport's input of this frame, and its visit.
ui::Viewport::Output ProjectActions::run_viewport(const FrameLoopState& state, float toolbar_height)
{
    const ui::toolbar::State& t = toolbar_state();
    const PersistentSettings& s = o.settings;
    ui::viewport::Look look;
    look.resolution_bar_thickness = s.resolution_bar_thickness;
    look.resolution_bar_corner = static_cast<std::uint8_t>(s.read_only.resolution_bar_corner);
    look.extra_info_corner = static_cast<std::uint8_t>(s.read_only.extra_info_overlay_corner);
    look.progress_bar_corner = static_cast<std::uint8_t>(s.read_only.progress_bar_corner);
    look.node_size = s.control_points_size;
    look.black_and_white_nodes = s.read_only.control_points_bw;
    look.checkerboard_text_color = gui::style::get_checkerboard_theme_colors(s.checkerboard_theme)[2];

    ui::viewport::Project project;
    project.open = o.session.is_open();
    project.asset_id = o.session.asset();
    project.state = o.session.vectorization().state();
    project.grayscale_image = o.session.grayscale_image();
    project.show_color_distance = o.session.show_color_distance(t, (t.changes & ui::toolbar::Changes::SegmentationPreview) != 0);
    project.show_progress_bar = o.session.show_progress_bar(s.read_only.progress_bar_show);
    project.progress = o.session.progress();
    project.resolution_length = o.session.all_colors()
                                    ? o.session.color_tracing().resolution_length()
                                    : o.session.vectorization().read_curve_fitting_latest_main_parameters().resolution_length;
    project.overlay_rows = &m_overlay_rows;

    ui::viewport::Frame frame;
    std::tie(frame.framebuffer_width, frame.framebuffer_height) = o.window.framebuffer_size();
    frame.framebuffer_scale = state.framebuffer_scale;
    frame.toolbar_height = toolbar_height;
    frame.time_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(state.now).count();

    return o.ui.viewport->visit(ui::viewport::make_input(t, look, project, frame), o.session.hub());
}

/// A click with the pipette: the colour under it, for the armed picker at once.
std::uint32_t ProjectActions::take_pipette_color(const ui::Viewport::Output& viewport)
{
    if (!viewport.picked_point) { return 0; }
    const auto color = pick_color(o.session.vectorization(), toolbar_state(), *viewport.picked_point);
    return color ? o.ui.toolbar->take_picked_color(*color, o.session.grayscale_image()) : 0u;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The windows
// ---------------------------------------------------------------------------------------------

/// Every open window, in the order they are drawn; each clears its flag when it closes. Returns
/// the toolbar's bits that the windows' edits raised.
std::uint32_t ProjectActions::draw_windows(float toolbar_height)
{
    ui::OpenWindows& open = m_open;
    std::uint32_t changes = 0;
    // The output windows exist while open; the update window opens by itself when an answer
    // comes that the user should see.
    if (!open.export_png) { m_export_window.reset(); }
    if (!open.save_svg) { m_save_window.reset(); }
    if (o.windows.update_checker && o.windows.update_checker->open_the_window_please()) { open.check_updates = true; }

    if (open.export_png) { open.export_png = export_window(toolbar_height, changes); }
    if (open.save_svg) { open.save_svg = save_window(toolbar_height, changes); }
    if (open.about) { open.about = about_window(); }
    if (open.check_updates) { open.check_updates = update_window(); }
    if (open.settings) { open.settings = settings_window(changes); }
    if (open.color_selection) { open.color_selection = color_selection_window(changes); }
    if (open.missing_dialog_program) { open.missing_dialog_program = ui::DialogProgramWindow::ui_visit(); }
    return changes;
}

ui::output::PreviewSettings ProjectActions::preview_settings() const
{
    const ui::toolbar::State& t = toolbar_state();
    const PersistentSettings& s = o.settings;
    return ui::output::make_preview_settings(t.preferences.path_style, s.output_file_force_transparent_background,
                                             t.checkerboard_background, t.stroke_color, t.fill_color, t.background_color,
                                             s.read_only.initial_preview_window_width_ratio, o.session.all_colors());
}

/// The export window; it closes after a successful export.
bool ProjectActions::export_window(float toolbar_height, std::uint32_t& changes)
{
    if (!m_export_window)
    {
        if (!o.session.is_open() || !o.windows.preview_renderer) { return false; }
        m_export_window = std::make_unique<ui::ExportRenderingWindow>(bitmap::io::Format::PNG, o.session.hub(), o.session.asset(),
                                                                      o.windows.preview_renderer, preview_settings(), &m_export_settings,
                                                                      &m_show_preview);
    }
    ui::ExportRenderingWindow::Input in;
    in.can_save = o.session.can_save(curves_selection(toolbar_state()));
    in.toolbar_height = toolbar_height;
    in.preview_corner = static_cast<std::uint8_t>(o.settings.read_only.preview_render_corner);
    in.coordinates = source_coordinates(o.session.vectorization());
    in.stroke_width_px = toolbar_state().preferences.stroke_width_px;
    ui::ExportRenderingWindow::Output out;
    const bool open = m_export_window->ui_visit(in, out);
    if (out.stroke_width_px) { changes |= o.ui.toolbar->set_stroke_width(*out.stroke_width_px); }
    if (out.export_request)
    {
        if (!desktop::dialogs_available())
        {
            m_open.missing_dialog_program = true;  // says what to install; the window stays
        }
        else if (export_request_to_file(*out.export_request, o.session.hub(), o.session.asset(),
                                         o.windows.preview_renderer->back_framebuffer_id(), o.log, source_folder(o.session.vectorization())))
        {
            return false;
        }
    }
    return open;
}

/// The save window; it closes after its request, whatever the outcome (a failure was alerted
/// and logged, a cancelled dialog needs nothing more).
bool ProjectActions::save_window(float toolbar_height, std::uint32_t& changes)
{
    Vectorization& v = o.session.vectorization();
    if (!m_save_window)
    {
        if (!o.session.is_open() || !o.windows.preview_renderer) { return false; }
        const auto* info = v.get_source_image_info();
        m_save_window =
            std::make_unique<ui::SaveSVGWindow>(o.session.hub(), o.session.asset(), o.windows.preview_renderer, preview_settings(),
                                                o.settings, info ? std::string_view(info->filename) : std::string_view(), &m_show_preview);
    }
    const CurvesSelection curves = curves_selection(toolbar_state());
    ui::SaveSVGWindow::Input in;
    in.can_save = o.session.can_save(curves);
    in.toolbar_height = toolbar_height;
    in.preview_corner = static_cast<std::uint8_t>(o.settings.read_only.preview_render_corner);
    in.coordinates = source_coordinates(v);
    in.stroke_width_px = toolbar_state().preferences.stroke_width_px;
    ui::SaveSVGWindow::Output out;
    const bool open = m_save_window->ui_visit(in, out);
    if (out.stroke_width_px) { changes |= o.ui.toolbar->set_stroke_width(*out.stroke_width_px); }
    if (out.settings_to_keep)
    {
        // The new defaults of the SVG settings (the file is written at shutdown).
        o.settings.svg_file_use_source_filename_as_title = out.settings_to_keep->use_source_filename_as_title;
        o.settings.svg_file_indentation = out.settings_to_keep->indentation;
        o.settings.svg_file_fp_fixed_precision = out.settings_to_keep->fp_fixed_precision;
    }
    if (out.save_request && !desktop::dialogs_available())
    {
        m_open.missing_dialog_program = true;  // says what to install; the window stays
        return open;
    }
    if (out.save_request)
    {
        const auto* info = v.get_source_image_info();
        const bool all_colors = o.session.all_colors();
        const std::vector<SaveSVG::ColorLayer> layers = all_colors ? o.session.visible_layers(toolbar_state()) : std::vector<SaveSVG::ColorLayer>();
        const SaveSVG::Metadata metadata = all_colors ? vectorization::color_metadata(o.session.color_tracing(), layering(toolbar_state()), SaveSVG::generator_line(""))
                                                      : SaveSVG::make_metadata(v, curves, SaveSVG::generator_line(""));
        const SaveSVGFileInput file{
            info ? std::string_view(info->filename) : std::string_view(),
            source_folder(v),
            {o.settings.read_only.enable_extra_svg_metadata, o.settings.read_only.svg_file_include_xml_declaration_header},
            all_colors ? nullptr : v.cubic_bezier_paths(curves),
            &metadata,
            all_colors ? &layers : nullptr};
        save_svg_request_to_file(*out.save_request, file, o.log);
        return false;
    }
    return open;
}

bool ProjectActions::about_window()
{
    if (!o.windows.resources || !o.windows.urls) { return false; }
    return m_about.ui_visit(*o.windows.resources, ui::AboutWindow::Input{*o.windows.urls}, o.log);
}

bool ProjectActions::update_window()
{
    if (!o.windows.urls || !o.windows.update_checker) { return false; }
    return m_updates.ui_visit(ui::CheckUpdatesWindow::Input{*o.windows.urls, *o.windows.update_checker}, o.settings);
}

/// The settings window edits the settings in place; the toolbar takes a new stroke width, the
/// preferences after "Reset to defaults", and, when the window closes without a project, the
/// new initial colours and values at once.
bool ProjectActions::settings_window(std::uint32_t& changes)
{
    const ui::toolbar::State& t = toolbar_state();
    ui::SettingsWindow::Output out;
    const bool open =
        m_settings_window.ui_visit({t.background_color, t.segmentation_color, t.preferences.stroke_width_px}, o.settings, out);
    if (out.stroke_width_px) { changes |= o.ui.toolbar->set_stroke_width(*out.stroke_width_px); }
    if (out.reset_to_defaults) { changes |= o.ui.toolbar->set_preferences(ui::toolbar::preferences_from(o.settings)); }
    if (!open && !o.session.is_open()) { o.ui.toolbar->hard_reset(o.settings); }
    return open;
}

bool ProjectActions::color_selection_window(std::uint32_t& changes)
{
    ui::toolbar::PathColorEdits edits;
    const bool open = m_color_selection.ui_visit(ui::ColorSelectionWindow::input_of(toolbar_state()), edits);
    changes |= o.ui.toolbar->apply_path_color_edits(edits);
    return open;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Part two
// ---------------------------------------------------------------------------------------------

bool ProjectActions::part_two(FrameLoopState& state)
{
    const auto [width, height] = o.window.framebuffer_size();
    if (!o.session.is_open())
    {
        // Without a project, the start screen's faint bird on the background colour.
        ui::start_screen::render(o.ui.background.get(), toolbar_state().background_color, width, height, o.ui.start_screen_box);
    }
    o.ui.background->update_framebuffer_size(width, height);
    if (!o.ui.viewport->render())
    {
        o.log(Severity::FATAL, std::string("Rendering failure. Open project: ") + (o.session.is_open() ? "1" : "0"));
        return false;
    }
    // The output window's live preview over the viewport. False only means that the preview has
    // no layout this frame (nothing to draw), which is no failure.
    if (m_export_window) { m_export_window->render_preview(width, height, state.framebuffer_scale); }
    if (m_save_window) { m_save_window->render_preview(width, height, state.framebuffer_scale); }
    return true;
}

}  // namespace app
