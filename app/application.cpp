// The application assembly: reads the settings, creates the window and the user interface,
// builds the long-lived objects in a fixed order, runs the frame loop, then saves the settings
// and destroys everything in the reverse order (the locals of run_application, declared in
// creation order). Every failure before the frame loop logs one line and ends with exit code 1;
// the settings file is written only after a normal end of the frame loop.

#include "app/application.h"

#include "app/frame_loop.h"
#include "desktop/dialogs.h"
#include "desktop/url.h"
#include "gui/background_screen.h"
#include "gui/glfw_window_context.h"
#include "gui/image_atlas.h"
#include "gui/imgui_context.h"
#include "gui/key_shortcut.h"
#include "gui/style.h"
#include "gui/url_opener.h"
#include "identity/identity.h"
#include "net/check_updates.h"
#include "settings/ini_file.h"
#include "settings/persistent_settings.h"
#include "stdutils/color.h"
#include "stdutils/io.h"
#include "stdutils/logger.h"
#include "stdutils/worker.h"
#include "ui/about_window.h"
#include "ui/resources.h"
#include "ui/update_window.h"
#include "ui/urls.h"
#include "vectorization/vectorization.h"

#include <epoxy/gl.h>

#include <future>
#include <memory>
#include <optional>
#include <sstream>

namespace app {

namespace {

namespace Severity = stdutils::io::Severity;
using stdutils::io::log_if;
constexpr int exit_failure = 1;

/// The objects the project actions work with; for now the start screen draws without them.
struct UIObjects
{
    bool initialized() const noexcept { return true; }
};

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
    const URLs urls(update_host);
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
    GLFWOptions options;
    options.identifier = app::get_identifier().data();
    options.title = app::get_display_name();
    options.vsync = true;
    options.maximized = window_properties.maximized;
    options.msaa_samples = window_properties.msaa_samples;
    bool failed = false;
    unsigned back_framebuffer_id = 0;
    GLFWWindowContext window = create_glfw_window_load_opengl(window_properties.width, window_properties.height,
                                                              options, failed, back_framebuffer_id, &log);
    if (failed || !window.window())
    {
        log(Severity::FATAL, "Failed to initialize the window context");
        return exit_failure;
    }

    // 5. The user-interface context: our cursors, no settings file of its own.
    DearImGuiContext imgui(window.window(), failed, DearImGuiContext::no_ini_file | DearImGuiContext::custom_cursors);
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
    set_window_icon(window, log);
    imgui.load_ini_settings_from_file(ini_file.path(), log);
    imgui_set_style(false);
    if (!imgui.register_main_font(context.folders.fonts_folder, "Lato-Semibold.ttf", 16.f, true, log))
    {
        log(Severity::WARN, "Fallback on the default ImGui font");
    }

    // 12. The user-interface objects.
    UIObjects ui_objects;
    if (!ui_objects.initialized())
    {
        log(Severity::FATAL, "Failed to initialize the UI objects");
        return exit_failure;
    }

    // 14, 15. The pipeline with the initial segmentation settings, and its runner.
    Vectorization vectorization(log);
    vectorization.set_grayscale_image(false);
    vectorization.set_segmentation_color(persistent_settings.initial_segmentation_color);
    vectorization.set_color_tolerance(0.5f);
    VectorizationRunner vectorization_runner(vectorization);
    vectorization_runner.refresh_state();

    // 17. The resource texts and the About window's font (the font needs the user-interface
    // context and must exist before the first frame); a missing file is shown once.
    const Resources resources(context.folders.resources_folder, log);
    alert_if_resources_missing(resources, &log);

    // 18. The automatic update check.
    if (persistent_settings.check_for_updates_at_startup)
    {
        update_checker.send_server_request(CheckUpdates::Origin::Startup);
    }

    // 21. Whether the native dialogs can be shown: logged, nothing depends on it. Asking zenity
    // takes a few hundred milliseconds, so it runs beside the start-up (joined at the end).
    const auto dialog_backend_check = std::async(std::launch::async, [&log] { return desktop::check_backend(&log); });

    // 22. The frame loop's state.
    FrameLoopState loop_state(persistent_settings.ui_extra_scaling);
    loop_state.window_properties = window_properties;

    // The atlases are built before the first frame, with the GL context current.
    get_icon_atlas(log);
    get_app_img_atlas(log);

    // The information windows: About (opened by the Help menu) and the update window (opened when
    // the update checker asks for it).
    AboutWindow about_window;
    CheckUpdatesWindow update_window;
    bool show_about = false;
    bool show_updates = false;

    // 24. The frame loop. Part one: the project actions (menus, toolbar, pipeline, windows);
    // part two: the start screen while no image is open.
    const FrameHook part_one = [&](FrameLoopState& state) {
        get_icon_atlas(log).set_ui_scaling(state.ui_scaling);
        // Ctrl+Q quits (the menu bar's quit action, which it stands in for until the menu bar
        // exists).
        if (ImGui::IsShortcutPressed(ImGui::key_shortcut::quit())) { glfwSetWindowShouldClose(window.window(), GLFW_TRUE); }
        vectorization_runner.do_next_stage();
        // 16, 17. The About window, and the update window. The checker is asked every frame (that
        // moves its request along; it never waits).
        if (show_about) { show_about = about_window.ui_visit(resources, AboutWindow::Input{urls}, log); }
        if (update_checker.open_the_window_please()) { show_updates = true; }
        if (show_updates)
        {
            show_updates = update_window.ui_visit(CheckUpdatesWindow::Input{urls, update_checker}, persistent_settings);
        }
        return true;
    };
    const FrameHook part_two = [&](FrameLoopState&) {
        const auto [width, height] = window.framebuffer_size();
        const auto& bg = persistent_settings.viewport_background_color;
        glBindFramebuffer(GL_FRAMEBUFFER, back_framebuffer_id);
        glViewport(0, 0, width, height);
        glClearColor(bg[0], bg[1], bg[2], 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
        const ImVec2 display = ImGui::GetIO().DisplaySize;
        shapes::BoundingBox2d<float> screen_box;
        screen_box.add(0.f, 0.f).add(display.x, display.y);
        background_screen::draw_information_overlay(screen_box, stdutils::contrasted_grayscale_color(bg, 0.85f));
        return true;
    };
    if (!run_frame_loop(window, imgui, context.logger, log, loop_state, part_one, part_two)) { return exit_failure; }

    // Shutdown: stop the pipeline, then save the settings and append the library's entries.
    vectorization.kill_worker();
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
