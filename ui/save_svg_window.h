#pragma once
// The save window: prepares an SVG save on top of the preview window (image title, SVG file
// settings, the preview's colours and stroke), and hands a complete save request to its owner.
// save_svg_request_to_file() then asks where to save (a native dialog) and writes the file with
// the SVG writer. Main thread only.

#include "stdutils/log_fn.h"
#include "ui/output_logic.h"
#include "ui/preview_window.h"
#include "vectorization/svg_writer.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

struct PersistentSettings;

namespace ui {

using SVGFileSettings = output::SVGFileSettings;

/// Groups of display_svg_file_settings.
namespace svg_file_settings_group {
inline constexpr int title = 1;        ///< "Use the source filename as the title"
inline constexpr int indentation = 2;  ///< "File indentation (spaces):"
inline constexpr int precision = 4;    ///< "Floating point accuracy:"
}  // namespace svg_file_settings_group

/// Draws the chosen groups (bits of svg_file_settings_group) of the SVG settings; `changed`,
/// when given, receives the bits of the groups whose value changed; `disabled` greys them out.
void display_svg_file_settings(SVGFileSettings& settings, int which, int* changed, bool disabled);
void display_svg_file_settings(PersistentSettings& settings, int which, int* changed, bool disabled);

class SaveSVGWindow
{
public:
    struct InOut
    {
        bool can_save = false;
        float toolbar_height = 0.f;
        std::uint8_t preview_corner = 0;
        output::SourceCoordinates coordinates;
        std::unique_ptr<SaveSVG::Input> save_request;  ///< out: set when the user pressed "Save SVG"
    };

    /// `source_file_name`: the source image's file name (its stem is the default title).
    SaveSVGWindow(const renderer::GraphicsHub& hub, unsigned asset, renderer::ShapeRenderer* preview_renderer,
                  const PreviewSettings& preview_settings, const PersistentSettings& settings, std::string_view source_file_name,
                  bool* show_preview);
    ~SaveSVGWindow();
    SaveSVGWindow(SaveSVGWindow&&) noexcept;
    SaveSVGWindow& operator=(SaveSVGWindow&&) noexcept;
    SaveSVGWindow(const SaveSVGWindow&) = delete;
    SaveSVGWindow& operator=(const SaveSVGWindow&) = delete;

    /// False once the window was closed. A save request, when the user pressed "Save SVG", is
    /// left in `inout.save_request`; "Save settings" copies the SVG settings into `settings`.
    bool ui_visit(InOut& inout, PersistentSettings& settings, const stdutils::io::LogFn& log);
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

/// What the SVG save needs besides the request.
struct SaveSVGFileInput
{
    std::string_view source_file_name;      ///< the default file name is its stem + ".svg"
    SaveSVG::FileSettings file_settings;    ///< enable_extra_svg_metadata, svg_file_include_xml_declaration_header
    const SaveSVG::Paths* paths = nullptr;  ///< the current curves selection's Bézier paths
    const SaveSVG::Metadata* metadata = nullptr;
};

/// The default name the save dialog starts from: the source file stem + ".svg" ("image.svg"
/// without a source name).
std::filesystem::path default_svg_file_name(std::string_view source_file_name);

/// Asks for the output path with the save dialog "Save SVG file" (filter "*.svg", overwrite
/// confirmation), appends ".svg" when the chosen name has no extension, and writes the file
/// atomically. A cancelled dialog gives false silently; a failed write is logged and shown in a
/// blocking alert, and gives false. Success logs "Saved SVG file <quoted path>".
bool save_svg_request_to_file(const SaveSVG::Input& request, const SaveSVGFileInput& input, const stdutils::io::LogFn& log);

}  // namespace ui
