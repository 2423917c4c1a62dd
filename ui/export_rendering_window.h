#pragma once
// The export window: renders the vector paths off screen at 1x, 2x or 4x the source image size
// with optional antialiasing, on top of the preview window, and writes the rendering as a PNG
// file chosen with a native save dialog. Main thread only (the rendering and the write run
// inside the button's frame).

#include "bitmap/image.h"
#include "bitmap/io/file_format.h"
#include "stdutils/log_fn.h"
#include "ui/output_logic.h"
#include "ui/preview_window.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

namespace ui {

class ExportRenderingWindow
{
public:
    /// Kept by the project actions so that it outlives the window.
    struct Settings
    {
        int antialiasing_level = 2;  ///< 0..2
        float scale = 1.f;           ///< 1, 2 or 4
    };

    struct InOut
    {
        bool can_save = false;
        float toolbar_height = 0.f;
        std::uint8_t preview_corner = 0;
        output::SourceCoordinates coordinates;
    };

    /// Chooses the output file; an empty path when cancelled. The default opens the native
    /// save dialog "Select a PNG file" (filter "PNG file" / "*.png", no overwrite question).
    using FileChooser = std::function<std::filesystem::path(const stdutils::io::LogFn&)>;

    ExportRenderingWindow(bitmap::io::Format format, const renderer::GraphicsHub& hub, unsigned asset,
                          renderer::ShapeRenderer* preview_renderer, const PreviewSettings& preview_settings, Settings* settings,
                          bool* show_preview);
    ~ExportRenderingWindow();
    ExportRenderingWindow(ExportRenderingWindow&&) noexcept;
    ExportRenderingWindow& operator=(ExportRenderingWindow&&) noexcept;
    ExportRenderingWindow(const ExportRenderingWindow&) = delete;
    ExportRenderingWindow& operator=(const ExportRenderingWindow&) = delete;

    /// False once the window was closed: its close button, or a successful export.
    bool ui_visit(InOut& inout, const stdutils::io::LogFn& log);
    /// Renders the live preview (see PreviewWindow::render_preview).
    bool render_preview(int framebuffer_width, int framebuffer_height, float framebuffer_scale);

    /// Asks for the file, renders and writes it. True on success; a cancelled dialog gives false
    /// silently; failures are logged and alerted.
    bool render_and_export_to_file(const InOut& inout, const stdutils::io::LogFn& log);
    /// Logs "Failed to export PNG file <quoted path>" at `code`, then shows the blocking alert
    /// "Could not export the PNG file" with `text`.
    void ui_alert_failed_export(int code, const stdutils::io::LogFn& log, const std::filesystem::path& path, const char* text);

    /// The native save dialog by default; tests give their own.
    void set_file_chooser(FileChooser chooser);
    /// The window's format name ("PNG").
    std::string_view format_name() const noexcept;
    PreviewWindow& preview_window() noexcept;

    /// The largest render target side of the current OpenGL context: the smaller of the texture
    /// and viewport limits.
    static int max_texture_size() noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> p_impl;
};

/// The image written to memory in the format (PNG through the PNG writer), then to the file
/// atomically: a failed write leaves an existing file as it was.
bool save_image_atomically(bitmap::io::Format format, const std::filesystem::path& path, const bitmap::Image<bitmap::ColorPixel>& image,
                           const stdutils::io::LogFn& log);

}  // namespace ui
