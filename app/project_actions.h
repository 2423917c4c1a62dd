#pragma once
// The project actions: what happens inside each frame of the loop, as a short list of calls.
// Part one runs the menu bar (its action, the windows it opens), opens a pending image, runs the
// toolbar and applies its changes (app/toolbar_effects.h), advances the project session by one
// stage at most and uploads what it produced, fills the overlay's rows, makes the viewport's input
// (ui/viewport_input.h) and lets the viewport run, takes the pipette's colour, and draws the open
// windows from one list. Part two renders the start screen or the viewport under the user
// interface, and the output windows' live preview.
//
// The project itself (the image, the pipeline, the hub's curves) is the session's
// (app/project_session.h); the output files are written by app/output_files.h. Main thread only;
// nothing here waits for the vectorization's worker.

#include "app/frame_loop.h"
#include "app/project_rules.h"
#include "app/project_session.h"
#include "renderer/shape_renderer.h"
#include "ui/about_window.h"
#include "ui/color_selection_window.h"
#include "ui/export_rendering_window.h"
#include "ui/menu_bar.h"
#include "ui/open_windows.h"
#include "ui/overlay_rows.h"
#include "ui/save_svg_window.h"
#include "ui/settings_window.h"
#include "ui/toolbar.h"
#include "ui/update_window.h"
#include "ui/viewport.h"

#include <cstdint>
#include <filesystem>
#include <memory>

class CheckUpdates;
struct PersistentSettings;
namespace gui {
class GLFWWindowContext;
}

namespace app {

/// The user-interface objects the project actions work with, in creation order: the start-screen
/// renderer (it owns the GPU resources the viewport's renderer shares, so it is created first and
/// destroyed last), the menu bar, the toolbar and the viewport.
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
    std::unique_ptr<ui::Toolbar> toolbar;
    std::unique_ptr<ui::Viewport> viewport;
    /// The world box of the start screen's drawing (ui::start_screen::prepare_asset).
    shapes::BoundingBox2d<double> start_screen_box;
};

/// What the windows need beyond the frame, owned by the assembly. A window whose objects are
/// missing (the tests of other actions) does not open.
struct WindowObjects
{
    const ui::Resources* resources = nullptr;             ///< About
    const ui::URLs* urls = nullptr;                       ///< About, update
    CheckUpdates* update_checker = nullptr;               ///< update; the menu's "Check for updates"
    renderer::ShapeRenderer* preview_renderer = nullptr;  ///< the save and export windows' live preview
};

/// The long-lived objects the project actions use, owned by the assembly.
struct ProjectObjects
{
    const stdutils::io::LogFn& log;
    gui::GLFWWindowContext& window;
    UIObjects& ui;
    ProjectSession& session;
    PersistentSettings& settings;
    /// The pending open path, filled by the menu and by file drops.
    std::filesystem::path& pending_open_path;
    WindowObjects windows;
};

class ProjectActions
{
public:
    explicit ProjectActions(const ProjectObjects& objects);

    bool part_one(FrameLoopState& state);
    bool part_two(FrameLoopState& state);

    /// Closes the open project (see CloseProjectPolicy): its windows, the viewport's images and
    /// geometry, the toolbar's session, the session; logs "Closed project" (Hard) or "Closed
    /// file" (Soft).
    void close_project(CloseProjectPolicy policy);
    /// Opens the image now: soft-closes the open project, opens the image in the session, sets
    /// the window title, the viewport's geometry and images, and the toolbar's upscale toggle. A
    /// load failure (alerted by the session) hard-closes. Returns whether the image was loaded.
    /// \pre no stage is pending (the callers refuse opening while computing)
    bool open_image(const std::filesystem::path& path);

    bool project_open() const noexcept { return o.session.is_open(); }
    /// Which windows are open.
    const ui::OpenWindows& open_windows() const noexcept { return m_open; }
    const ui::ExtraInfoArray& overlay_rows() const noexcept { return m_overlay_rows; }

private:
    // The steps of part one, in their order.
    void run_menu_bar();
    void open_pending_image();
    float run_toolbar();
    void advance_session();
    void update_overlay_rows();
    ui::Viewport::Output run_viewport(const FrameLoopState& state, float toolbar_height);
    std::uint32_t take_pipette_color(const ui::Viewport::Output& viewport);
    std::uint32_t draw_windows(float toolbar_height);
    void request_redraws(FrameLoopState& state, int state_before) const;

    // The windows of the list, each returning whether it stays open and adding the toolbar's
    // bits its edits raised.
    bool export_window(float toolbar_height, std::uint32_t& changes);
    bool save_window(float toolbar_height, std::uint32_t& changes);
    bool about_window();
    bool update_window();
    bool settings_window(std::uint32_t& changes);
    bool color_selection_window(std::uint32_t& changes);

    void upload(const ImageUploads& uploads);
    ui::output::PreviewSettings preview_settings() const;
    const ui::toolbar::State& toolbar_state() const noexcept { return o.ui.toolbar->state(); }

    ProjectObjects o;
    ui::ExtraInfoArray m_overlay_rows;
    // The windows: one flag each in m_open, drawn from draw_windows()'s list. The save and export
    // windows exist while open; the export settings and the preview flag outlive them.
    ui::OpenWindows m_open;
    ui::AboutWindow m_about;
    ui::CheckUpdatesWindow m_updates;
    ui::SettingsWindow m_settings_window;
    ui::ColorSelectionWindow m_color_selection;
    std::unique_ptr<ui::SaveSVGWindow> m_save_window;
    std::unique_ptr<ui::ExportRenderingWindow> m_export_window;
    ui::ExportRenderingWindow::Settings m_export_settings;
    bool m_show_preview = true;
};

}  // namespace app
