#pragma once
// The export window: the scale (1x, 2x or 4x the source image size) and the antialiasing of an
// off-screen rendering of the vector paths, on top of the preview window. It returns what the
// user asked for: the export request of its "Save PNG" button, a new stroke width. The
// application asks where to write, renders and writes the file (app/output_files.h), and closes
// the window after a successful export. Main thread only.

#include "bitmap/io/file_format.h"
#include "ui/output_logic.h"
#include "ui/preview_window.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace ui {

class ExportRenderingWindow
{
public:
    /// Kept by the application so that it outlives the window.
    struct Settings
    {
        int antialiasing_level = 2;  ///< 0..2
        float scale = 1.f;           ///< 1, 2 or 4
    };

    struct Input
    {
        bool can_save = false;
        float toolbar_height = 0.f;
        std::uint8_t preview_corner = 0;
        output::SourceCoordinates coordinates;
        float stroke_width_px = 1.f;  ///< the toolbar's
    };
    struct Output
    {
        std::optional<output::ExportRequest> export_request;  ///< the button was pressed
        std::optional<float> stroke_width_px;                 ///< a new stroke width
    };

    ExportRenderingWindow(bitmap::io::Format format, const renderer::GraphicsHub& hub, unsigned asset,
                          renderer::ShapeRenderer* preview_renderer, const PreviewSettings& preview_settings, Settings* settings,
                          bool* show_preview);
    ~ExportRenderingWindow();
    ExportRenderingWindow(ExportRenderingWindow&&) noexcept;
    ExportRenderingWindow& operator=(ExportRenderingWindow&&) noexcept;
    ExportRenderingWindow(const ExportRenderingWindow&) = delete;
    ExportRenderingWindow& operator=(const ExportRenderingWindow&) = delete;

    /// Draws the window; `output` receives what the user asked for. False once its close button
    /// was pressed.
    bool ui_visit(const Input& input, Output& output);
    /// Renders the live preview (see PreviewWindow::render_preview).
    bool render_preview(int framebuffer_width, int framebuffer_height, float framebuffer_scale);

    /// The export of the window's present state for the source image's coordinates.
    output::ExportRequest make_export_request(const output::SourceCoordinates& coordinates) const;
    /// The window's format name ("PNG").
    std::string_view format_name() const noexcept;
    PreviewWindow& preview_window() noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> p_impl;
};

}  // namespace ui
