#pragma once
// The save window: prepares an SVG save on top of the preview window (image title, SVG file
// settings, the preview's colours and stroke) and returns what the user asked for: a complete
// save request, the SVG settings to keep as defaults, a new stroke width. The application asks
// where to save and writes the file (app/output_files.h). Main thread only.

#include "ui/output_logic.h"
#include "ui/preview_window.h"
#include "ui/svg_settings_group.h"
#include "vectorization/svg_writer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct PersistentSettings;

namespace ui {

class SaveSVGWindow
{
public:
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
        std::optional<SaveSVG::Input> save_request;       ///< "Save SVG" was pressed
        std::optional<SVGFileSettings> settings_to_keep;  ///< "Save settings" was pressed
        std::optional<float> stroke_width_px;             ///< a new stroke width
    };

    /// `source_file_name`: the source image's file name (its stem is the default title); the SVG
    /// settings start from the persistent settings' defaults.
    SaveSVGWindow(const renderer::GraphicsHub& hub, unsigned asset, renderer::ShapeRenderer* preview_renderer,
                  const PreviewSettings& preview_settings, const PersistentSettings& settings, std::string_view source_file_name,
                  bool* show_preview);
    ~SaveSVGWindow();
    SaveSVGWindow(SaveSVGWindow&&) noexcept;
    SaveSVGWindow& operator=(SaveSVGWindow&&) noexcept;
    SaveSVGWindow(const SaveSVGWindow&) = delete;
    SaveSVGWindow& operator=(const SaveSVGWindow&) = delete;

    /// Draws the window; `output` receives what the user asked for. False once it was closed.
    bool ui_visit(const Input& input, Output& output);
    /// Renders the live preview (see PreviewWindow::render_preview).
    bool render_preview(int framebuffer_width, int framebuffer_height, float framebuffer_scale);

    void clear_title();
    void copy_title_from_source_filename();
    /// The title as typed (at most 511 bytes).
    std::string title() const;
    void set_title(std::string_view title);
    const SVGFileSettings& file_settings() const noexcept;
    std::string_view source_file_stem() const noexcept;
    PreviewWindow& preview_window() noexcept;

    /// The save request the "Save SVG" button makes, from the window's present state.
    SaveSVG::Input make_save_request(const output::SourceCoordinates& coordinates, float stroke_width_px) const;

    /// The settings window and the save window share the title rule: switching the flag on copies
    /// the source file stem into the title.
    void on_title_flag_changed();

private:
    struct Impl;
    std::unique_ptr<Impl> p_impl;
};

}  // namespace ui
