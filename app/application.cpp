// The application assembly: reads the settings, creates the window and the user interface,
// builds the long-lived objects in a fixed order, runs the frame loop, then saves the settings
// and destroys everything in the reverse order (the locals of run_application, declared in
// creation order). Every failure before the frame loop logs one line and ends with exit code 1;
// the settings file is written only after a normal end of the frame loop.

#include "app/application.h"

#include "app/frame_loop.h"
#include "desktop/url.h"
#include "gui/background_screen.h"
#include "gui/glfw_window_context.h"
#include "gui/image_atlas.h"
#include "gui/imgui_context.h"
#include "gui/key_shortcut.h"
#include "gui/style.h"
#include "gui/url_opener.h"
#include "identity/identity.h"
#include "renderer/graphics_hub.h"
#include "renderer/shape_renderer.h"
#include "settings/ini_file.h"
#include "settings/persistent_settings.h"
#include "stdutils/color.h"
#include "stdutils/io.h"
#include "stdutils/logger.h"
#include "vectorization/vectorization.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <sstream>

namespace app {

namespace {

namespace Severity = stdutils::io::Severity;
using stdutils::io::log_if;
constexpr int exit_failure = 1;

/// The objects the project actions work with. So far the start screen's renderer, which owns the
/// GPU resources the other shape renderers share.
struct UIObjects
{
    UIObjects(unsigned back_framebuffer_id, int msaa_samples, const stdutils::io::LogFn& log)
        : background_renderer(background_screen::make_renderer(back_framebuffer_id,
                                                               static_cast<unsigned>(std::max(msaa_samples, 0)), log))
    {}
    bool initialized() const noexcept { return background_renderer && background_renderer->initialized(); }

    std::unique_ptr<renderer::ShapeRenderer> background_renderer;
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
    UIObjects ui_objects(back_framebuffer_id, window_properties.msaa_samples, log);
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
    renderer::GraphicsHub graphics_hub;
    const unsigned vectorization_asset_id = graphics_hub.add_geometric_asset();
    (void)vectorization_asset_id;  // the viewport draws it once it exists

    // 19. The start screen's drawing.
    const auto [background_asset_id, background_world_box] =
        background_screen::prepare_asset(ui_objects.background_renderer.get(), graphics_hub, persistent_settings);
    (void)background_asset_id;

    // 22. The frame loop's state.
    FrameLoopState loop_state(persistent_settings.ui_extra_scaling);
    loop_state.window_properties = window_properties;

    // 23. The preview renderer, sharing the start screen renderer's GPU resources.
    const auto checkerboard = gui_style::get_checkerboard_theme_colors(persistent_settings.checkerboard_theme);
    auto preview_renderer = std::make_unique<renderer::ShapeRenderer>(
        back_framebuffer_id,
        renderer::ShapeRenderer::RenderingSettings{std::max(window_properties.msaa_samples, 0), 1.5},
        renderer::DrawOptions{}, &log, "preview", ui_objects.background_renderer.get());
    if (!preview_renderer->initialized())
    {
        log(Severity::FATAL, "Failed to initialize the SVG preview");
        return exit_failure;
    }
    preview_renderer->draw_commands_add(renderer::standard_draw_command(), 1);
    preview_renderer->background_checkerboard_colors(checkerboard[0], checkerboard[1]);

    // The atlases are built before the first frame, with the GL context current.
    get_icon_atlas(log);
    get_app_img_atlas(log);

    // 24. The frame loop. Part one: the project actions (menus, toolbar, pipeline, windows);
    // part two: the start screen while no image is open.
    const FrameHook part_one = [&](FrameLoopState& state) {
        get_icon_atlas(log).set_ui_scaling(state.ui_scaling);
        // Ctrl+Q quits (the menu bar's quit action, which it stands in for until the menu bar
        // exists).
        if (ImGui::IsShortcutPressed(ImGui::key_shortcut::quit())) { glfwSetWindowShouldClose(window.window(), GLFW_TRUE); }
        vectorization_runner.do_next_stage();
        return true;
    };
    const FrameHook part_two = [&](FrameLoopState&) {
        const auto [width, height] = window.framebuffer_size();
        const auto& bg = persistent_settings.viewport_background_color;
        background_screen::render(ui_objects.background_renderer.get(), bg, width, height, background_world_box);
        glBindFramebuffer(GL_FRAMEBUFFER, back_framebuffer_id);
        glViewport(0, 0, width, height);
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
