// The application assembly: reads the settings, creates the window and the user interface,
// builds the long-lived objects in a fixed order, runs the frame loop, then saves the settings
// and destroys everything in the reverse order (the locals of run_application, declared in
// creation order). Every failure before the frame loop logs one line and ends with exit code 1;
// the settings file is written only after a normal end of the frame loop.

#include "app/application.h"

#include "app/command_line.h"
#include "app/frame_loop.h"
#include "app/project_actions.h"
#include "desktop/dialogs.h"
#include "desktop/url.h"
#include "gui/glfw_window_context.h"
#include "gui/image_atlas.h"
#include "gui/style.h"
#include "gui/ui_context.h"
#include "gui/url_opener.h"
#include "identity/identity.h"
#include "net/check_updates.h"
#include "renderer/graphics_hub.h"
#include "renderer/shape_renderer.h"
#include "settings/ini_file.h"
#include "settings/persistent_settings.h"
#include "stdutils/color.h"
#include "stdutils/io.h"
#include "stdutils/logger.h"
#include "stdutils/worker.h"
#include "ui/about_window.h"
#include "ui/preview_window.h"
#include "ui/resources.h"
#include "ui/start_screen.h"
#include "ui/toolbar.h"
#include "ui/update_window.h"
#include "ui/urls.h"
#include "ui/view_geometry.h"
#include "ui/viewport.h"
#include "vectorization/vectorization.h"

#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <optional>
#include <sstream>

namespace app {

namespace {

namespace Severity = stdutils::io::Severity;
using stdutils::io::log_if;
constexpr int exit_failure = 1;

}  // namespace

int run_application(const StartupContext& context)
{
    const stdutils::io::LogFn& log = context.log;

    // 1. The settings file and the persistent settings.
    const ini::IniFile ini_file(context.folders.app_data_folder);
    ini::IniFile::Settings ini_settings = ini_file.parse_file_and_split_sections(log);
    PersistentSettings persistent_settings = PersistentSettings::from_ini_section(ini_settings.settings);

    // 2. The trace level, when asked for.
    if (persistent_settings.read_only.enable_trace_log)
    {
        log(Severity::INFO, std::string("Change the log level to: ") + std::string(stdutils::io::str_severity_code(Severity::TRACE)));
        context.log_files.update_log_level(Severity::TRACE);
    }

    // 3. The update server's pages, the worker "Val" and the update checker on it. Declared before
    // the window: they go after it, and the worker's end waits for a request still running.
    const std::string_view update_host = ini::get_http_hostname(ini_settings);
    const ui::URLs urls(update_host);
    stdutils::async::Worker update_worker("Val", &log);
    CheckUpdates update_checker(update_worker, update_host, log);

    // Links open web pages with the desktop's URL opener.
    gui::set_url_opener([&log](std::string_view url) { return desktop::open_url(url, &log); });
    struct ForgetUrlOpener
    {
        ~ForgetUrlOpener() { gui::set_url_opener({}); }
    } forget_url_opener;

    // 4. The window and its OpenGL context.
    main_window::Properties window_properties = ini::window_properties_from_ini_file_settings(ini_settings);
    gui::GLFWOptions options;
    options.identifier = app::get_identifier().data();
    options.title = app::get_display_name();
    options.vsync = true;
    options.maximized = window_properties.maximized;
    options.msaa_samples = window_properties.msaa_samples;
    bool failed = false;
    unsigned back_framebuffer_id = 0;
    gui::GLFWWindowContext window =
        gui::create_glfw_window_load_opengl(window_properties.width, window_properties.height, options, failed, back_framebuffer_id, &log);
    if (failed || !window.window())
    {
        log(Severity::FATAL, "Failed to initialize the window context");
        return exit_failure;
    }

    // 5. The user-interface context: our cursors, no settings file of its own.
    gui::DearImGuiContext imgui(window.window(), failed, gui::DearImGuiContext::no_ini_file | gui::DearImGuiContext::custom_cursors);
    if (failed)
    {
        log(Severity::FATAL, "Failed to initialize Dear ImGui");
        return exit_failure;
    }

    // 6, 7. The graphics line and the log file.
    {
        std::ostringstream info;
        imgui.backend_info(info);
        log(Severity::INFO, info.str());
    }
    if (context.log_files.initialized())
    {
        log(Severity::INFO, "Log file location: " + stdutils::io::details::quoted(context.log_files.log_filename()));
    }

    // 8-11. Window icon, the library's own entries, style and main font.
    gui::set_window_icon(window, log);
    imgui.load_ini_settings_from_file(ini_file.path(), log);
    gui::imgui_set_style(false);
    if (!imgui.register_main_font(context.folders.fonts_folder, "Lato-Semibold.ttf", 16.f, true, log))
    {
        log(Severity::WARN, "Fallback on the default ImGui font");
    }

    // 12. The user-interface objects; the checkerboard in the theme's colours.
    const auto checkerboard_theme = gui::style::get_checkerboard_theme_colors(persistent_settings.checkerboard_theme);
    ui::Viewport::Settings viewport_settings;
    viewport_settings.back_framebuffer_id = back_framebuffer_id;
    // The curves are cached in a layer of their own. A GPU antialiases it with the samples
    // asked for; a software rasteriser (whose window has no multisampling) draws it at twice the
    // size and reduces it, once per change, and draws its masks without samples.
    const unsigned msaa_samples = static_cast<unsigned>(std::max(window_properties.msaa_samples, 0));
    viewport_settings.msaa_samples = window.software_renderer() ? 0u : msaa_samples;
    viewport_settings.cache_msaa_samples = window.software_renderer() ? 0u : msaa_samples;
    viewport_settings.cache_ssaa_factor = window.software_renderer() ? 2u : 1u;
    viewport_settings.checkerboard_side_log2 = 4;
    viewport_settings.checkerboard_color = checkerboard_theme[0];
    viewport_settings.checkerboard_alt_color = checkerboard_theme[1];
    UIObjects ui_objects(log, ui::MenuBar::Settings{urls}, viewport_settings);
    if (!ui_objects.initialized())
    {
        log(Severity::FATAL, "Failed to initialize the UI objects");
        return exit_failure;
    }

    // 13. The toolbar from the persistent settings, with the preferences it keeps for the run.
    ui_objects.toolbar->hard_reset(persistent_settings);
    ui_objects.toolbar->set_preferences(ui::toolbar::preferences_from(persistent_settings));

    // The frame loop sleeps while nothing changes: the workers wake it when their work returns
    // (the update check's answer here, the pipeline's stages below). Forgotten before the window
    // goes.
    update_worker.set_idle_notifier([] { glfwPostEmptyEvent(); });
    struct ForgetIdleNotifier
    {
        stdutils::async::Worker& worker;
        ~ForgetIdleNotifier() { worker.set_idle_notifier({}); }
    } forget_idle_notifier{update_worker};

    // 14, 15. The pipeline with the toolbar's segmentation settings and the graphics hub with the
    // project's asset.
    Vectorization vectorization(log);
    vectorization.set_grayscale_image(ui_objects.toolbar->state().grayscale);
    vectorization.set_segmentation_color(ui_objects.toolbar->state().segmentation_color);
    vectorization.set_color_tolerance(ui_objects.toolbar->state().color_tolerance);
    vectorization.set_stage_done_notifier([] { glfwPostEmptyEvent(); });
    renderer::GraphicsHub graphics_hub;
    const unsigned asset_id = graphics_hub.add_geometric_asset();

    // 16. The resource texts and the About window's font (the font needs the user-interface
    // context and must exist before the first frame); a missing file is shown once.
    const ui::Resources resources(context.folders.resources_folder, log);
    ui::alert_if_resources_missing(resources, &log);

    // 17. The automatic update check.
    if (persistent_settings.check_for_updates_at_startup) { update_checker.send_server_request(CheckUpdates::Origin::Startup); }

    // 18. The start screen's drawing: the bird, in the start-screen renderer and the hub.
    ui_objects.start_screen_box = ui::start_screen::prepare_asset(ui_objects.background.get(), graphics_hub, persistent_settings).second;

    // 19. The wheel and the trackpad go through the viewport.
    window.set_scroll_event_callback([&](shapes::Vect2d<float> offsets) { ui_objects.viewport->signal_scroll_event(offsets); });
    window.set_zoom_event_callback([&](float factor) { ui_objects.viewport->signal_zoom_event(factor); });
    // A dropped file becomes the pending open path; folders and missing paths are ignored.
    std::filesystem::path pending_open_path;
    // An image named on the command line ("Open with", `pelmora image.png`) is opened on the first
    // frame as if chosen from the menu: the same log lines, the same alert when it does not load.
    {
        std::vector<std::string> ignored;
        if (auto path = startup_image_path(context.arguments.unmatched(), ignored)) { pending_open_path = std::move(*path); }
        if (!ignored.empty())
        {
            std::string text = "Several images on the command line; opening the first, ignoring";
            for (const std::string& p : ignored) { text += " " + stdutils::io::details::quoted(std::filesystem::path(p)); }
            log(Severity::WARN, text);
        }
    }
    window.set_dropped_file_callback([&](std::filesystem::path&& path) {
        if (accept_dropped_path(path)) { pending_open_path = std::move(path); }
    });
    struct ForgetWindowCallbacks
    {
        gui::GLFWWindowContext& window;
        ~ForgetWindowCallbacks()
        {
            window.reset_scroll_event_callback();
            window.set_zoom_event_callback({});
            window.reset_dropped_file_callback();
        }
    } forget_window_callbacks{window};

    // 20. Whether the native dialogs can be shown: logged, nothing depends on it. Asking zenity
    // takes a few hundred milliseconds, so it runs beside the start-up (joined at the end).
    const auto dialog_backend_check = std::async(std::launch::async, [&log] { return desktop::check_backend(&log); });

    // 21. The preview renderer, sharing the start-screen renderer's GPU resources.
    auto preview_renderer = std::make_unique<renderer::ShapeRenderer>(
        back_framebuffer_id, renderer::ShapeRenderer::RenderingSettings{std::max(window_properties.msaa_samples, 0), 1.5},
        ui::PreviewWindow::default_draw_options(), &log, "preview", ui_objects.background.get());
    if (!preview_renderer->initialized())
    {
        log(Severity::FATAL, "Failed to initialize the SVG preview");
        return exit_failure;
    }
    preview_renderer->draw_commands_add(ui::PreviewWindow::default_draw_command(), 1);
    preview_renderer->background_checkerboard_colors(checkerboard_theme[0], checkerboard_theme[1]);

    // 22. The frame loop's state.
    FrameLoopState loop_state(persistent_settings.ui_extra_scaling);
    loop_state.window_properties = window_properties;

    // The atlases are built before the first frame, with the GL context current.
    gui::get_icon_atlas(log);
    gui::get_app_img_atlas(log);

    // 23. The project session, and the frame loop with the project actions and their windows.
    ProjectSession session(vectorization, graphics_hub, asset_id, log, std::chrono::steady_clock::now() - context.logger.time_server());
    session.set_stage_done_notifier([] { glfwPostEmptyEvent(); });
    ProjectActions actions(ProjectObjects{log, window, ui_objects, session, persistent_settings, pending_open_path,
                                          WindowObjects{&resources, &urls, &update_checker, preview_renderer.get()}});
    const FrameHook part_one = [&](FrameLoopState& state) { return actions.part_one(state); };
    const FrameHook part_two = [&](FrameLoopState& state) { return actions.part_two(state); };
    if (!run_frame_loop(window, imgui, context.logger, log, loop_state, part_one, part_two)) { return exit_failure; }

    // Shutdown: stop the pipeline and close the project, then save the settings (with the
    // toolbar's preferences) and append the library's entries.
    const bool project_open = actions.project_open();
    vectorization.kill_worker();
    if (project_open) { actions.close_project(CloseProjectPolicy::Hard); }
    ui::toolbar::store_preferences(ui_objects.toolbar->state().preferences, persistent_settings);
    window_properties.width = loop_state.window_properties.width;
    window_properties.height = loop_state.window_properties.height;
    window_properties.maximized = loop_state.window_properties.maximized;
    ini::set_mutable_window_properties_in_gui_section(window_properties, ini_settings.gui);
    persistent_settings.update_ini_section(ini_settings.settings);
    ini::update_mutable_rendering_properties_if_present(window_properties, ini_settings.rendering);
    ini_file.save_ini_settings(ini_settings, log, app::get_name());
    imgui.append_ini_settings_to_file(ini_file.path(), log);
    return 0;
}

}  // namespace app
