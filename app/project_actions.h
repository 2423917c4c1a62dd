#pragma once
// The project actions: what happens inside each frame of the loop between the user-interface
// objects and the vectorization. Part one lets the menu bar and the toolbar run, performs the
// project action the user asked for (open an image, close the project, open a window, quit),
// applies the toolbar's changes, advances the vectorization by at most one stage, hands new
// images and curves to the viewport and the hub, and draws the viewport and the open windows.
// Part two renders the viewport under the user interface. Main thread only; nothing here waits
// for the vectorization's worker.

#include "app/frame_loop.h"
#include "app/project_rules.h"
#include "renderer/graphics_hub.h"
#include "renderer/shape_renderer.h"
#include "ui/export_rendering_window.h"
#include "ui/menu_bar.h"
#include "ui/save_svg_window.h"
#include "ui/settings_window.h"
#include "ui/toolbar.h"
#include "ui/view_geometry.h"
#include "ui/viewport.h"
#include "vectorization/vectorization.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gui {
class GLFWWindowContext;
}
class CheckUpdates;
struct PersistentSettings;

namespace app {

using project::CloseProjectPolicy;

/// The user-interface objects the project actions work with, in creation order: the start-screen
/// renderer (it owns the GPU resources the viewport's renderer shares, so it is created first and
/// destroyed last), the menu bar, the toolbar and the viewport, each with its input.
struct UIObjects
{
    UIObjects(const stdutils::io::LogFn& log, const ui::MenuBar::Settings& menu_bar_settings,
              const ui::Viewport::Settings& viewport_settings);
    ~UIObjects();
    UIObjects(const UIObjects&) = delete;
    UIObjects& operator=(const UIObjects&) = delete;

    /// The renderer exists and is initialised, and so is the viewport.
    bool initialized() const noexcept;

    std::unique_ptr<renderer::ShapeRenderer> background;
    std::unique_ptr<ui::MenuBar> menu_bar;
    ui::MenuBar::Input menu_bar_input;
    std::unique_ptr<ui::Toolbar> toolbar;
    ui::Toolbar::Input toolbar_input;
    std::unique_ptr<ui::Viewport> viewport;
    ui::Viewport::Input viewport_input;
};

/// The long-lived objects the project actions use, owned by the assembly.
struct ProjectObjects
{
    const stdutils::io::LogFn& log;
    gui::GLFWWindowContext& window;
    unsigned back_framebuffer_id = 0;
    UIObjects& ui;
    Vectorization& vectorization;
    VectorizationRunner& runner;
    ui::ExtraInfoArray& extra_info;
    renderer::GraphicsHub& hub;
    unsigned asset_id = 0;
    PersistentSettings& settings;
    /// The pending open path, filled by the menu and by file drops.
    std::filesystem::path& pending_open_path;
    /// The renderer of the save and export windows' live preview; without it (tests of the
    /// other actions) those windows do not open.
    renderer::ShapeRenderer* preview_renderer = nullptr;
};

/// One window of the dispatch list: opened by a menu code, or by itself when `wants_open` says
/// so; `ui_visit` draws it and returns whether it stays open.
struct WindowEntry
{
    int menu_code = 0;                 ///< the menu code that opens it; 0 for none
    std::function<bool()> wants_open;  ///< asked every frame; may be empty
    std::function<bool()> ui_visit;
    bool open = false;
};

class ProjectActions
{
public:
    /// Takes the start time of the transient displays (the segmentation and stage changes).
    ProjectActions(const ProjectObjects& objects, std::chrono::steady_clock::duration now);

    /// The windows, drawn after the viewport in the order they were added.
    void add_window(WindowEntry entry);
    /// The update checker asked for by the menu's "Check for updates"; may stay unset.
    void set_update_request(std::function<void()> request);
    /// What the back framebuffer shows while no project is open, drawn after it is cleared to
    /// the background colour (width and height in framebuffer pixels); may stay unset.
    void set_start_screen_drawing(std::function<void(int width, int height)> draw);

    bool part_one(FrameLoopState& state);
    bool part_two(FrameLoopState& state);

    /// Closes the open project (see CloseProjectPolicy); logs "Closed project" (Hard) or
    /// "Closed file" (Soft).
    void close_project(CloseProjectPolicy policy);
    /// Opens the image now: soft-closes the open project, loads the file, configures the
    /// vectorization and the viewport. A load failure is alerted and hard-closes. Returns whether
    /// the image was loaded.
    /// \pre no stage is pending (the callers refuse opening while computing)
    bool open_image(const std::filesystem::path& path);

    bool project_open() const noexcept { return m_project_open; }
    /// Frames that uploaded images to the viewport, and the images uploaded in all.
    unsigned upload_frames() const noexcept { return m_upload_frames; }
    unsigned uploaded_images() const noexcept { return m_uploaded_images; }
    const std::vector<WindowEntry>& windows() const noexcept { return m_windows; }
    /// The output windows: at most one of save and export is open at a time.
    bool export_window_open() const noexcept { return static_cast<bool>(m_export_window); }
    bool save_window_open() const noexcept { return static_cast<bool>(m_save_window); }
    bool settings_window_open() const noexcept { return m_show_settings; }

private:
    void run_menu_bar();
    void apply_toolbar_changes(const ui::Toolbar::State& toolbar_state);
    void hand_over_stage_results(const ui::Toolbar::State& toolbar_state);
    void fill_viewport_input(const FrameLoopState& state, const ui::Toolbar::State& toolbar_state, float toolbar_height);
    void set_control_point_colors(const ui::Toolbar::State& toolbar_state);
    CurvesSelection curves_selection() const;
    void open_export_window();
    void open_save_window();
    ui::output::PreviewSettings preview_settings() const;
    ui::output::SourceCoordinates source_coordinates() const;
    void visit_export_window(const ui::Toolbar::State& toolbar_state, float toolbar_height);
    void visit_save_window(const ui::Toolbar::State& toolbar_state, float toolbar_height);
    void visit_settings_window(const ui::Toolbar::State& toolbar_state);

    ProjectObjects o;
    std::vector<WindowEntry> m_windows;
    std::function<void()> m_update_request;
    std::function<void(int, int)> m_start_screen;
    bool m_project_open = false;
    bool m_show_color_distance = false;
    unsigned m_image_width = 0;
    unsigned m_image_height = 0;
    std::chrono::steady_clock::duration m_last_segmentation_change{};
    std::chrono::steady_clock::duration m_last_stage_change{};
    std::chrono::steady_clock::duration m_now{};
    unsigned m_upload_frames = 0;
    unsigned m_uploaded_images = 0;
    // The output windows, and what outlives them: the export settings and the preview flag.
    std::unique_ptr<ui::ExportRenderingWindow> m_export_window;
    std::unique_ptr<ui::SaveSVGWindow> m_save_window;
    ui::ExportRenderingWindow::Settings m_export_settings;
    bool m_show_preview = true;
    ui::SettingsWindow m_settings_window;
    bool m_show_settings = false;
};

}  // namespace app
