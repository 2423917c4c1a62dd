#pragma once
// The output files: the SVG save and the image export that the save and export windows ask for.
// Each asks where to write with the desktop's save dialog, writes the file atomically (a failed
// write leaves an existing file as it was), logs the outcome and alerts a failure. The export
// renders the curves off screen with the preview's look first. Main thread only; the export needs
// the OpenGL context current.

#include "bitmap/image.h"
#include "bitmap/io/file_format.h"
#include "stdutils/log_fn.h"
#include "ui/output_logic.h"
#include "vectorization/svg_writer.h"

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace renderer {
class GraphicsHub;
}

namespace app {

/// What the SVG save needs besides the request.
struct SaveSVGFileInput
{
    std::string_view source_file_name;      ///< the default file name is its stem + ".svg"
    std::filesystem::path source_folder;    ///< where the dialog starts (the source image's folder); empty: the current one
    SaveSVG::FileSettings file_settings;    ///< enable_extra_svg_metadata, svg_file_include_xml_declaration_header
    const SaveSVG::Paths* paths = nullptr;  ///< the current curves selection's Bézier paths
    const SaveSVG::Metadata* metadata = nullptr;
    /// Every colour traced: the layers shown, in drawing order (then `paths` is not used).
    const std::vector<SaveSVG::ColorLayer>* layers = nullptr;
};

/// The default name the save dialog starts from: the source file stem + ".svg" ("image.svg"
/// without a source name).
std::filesystem::path default_svg_file_name(std::string_view source_file_name);

/// Asks for the output path with the save dialog "Save SVG file" (filter "*.svg", overwrite
/// confirmation) starting at the default name in the source folder, appends ".svg" when the
/// chosen name has no extension (then asks before replacing an existing file of that name, which
/// the dialog could not check), and writes the file atomically. A cancelled dialog gives false silently; a failed write is logged and shown in a
/// blocking alert, and gives false. Success logs "Saved SVG file <quoted path>".
bool save_svg_request_to_file(const SaveSVG::Input& request, const SaveSVGFileInput& input, const stdutils::io::LogFn& log);

/// Asks for the output file with the save dialog "Select a PNG file" (filter "PNG file" / "*.png")
/// opened in `start_folder` (empty: the current folder), the extension added when the name has
/// none, and one question before an existing file is replaced (the dialog asks none), renders the curves of
/// `asset` at the request's scale and antialiasing with its look (straight alpha on a transparent
/// background), and writes the file. True on success ("Exported PNG file <quoted path> (size:WxH;
/// ssaa:Nx; msaa:M)" logged); a cancelled dialog gives false silently. A large export is rendered
/// in tiles within the driver's and the memory's limits and assembled; an image too large for the
/// memory available (the alert says how much it needs), an empty rendering or a failed write is
/// logged, alerted ("Could not export the PNG file") and gives false. `back_framebuffer` is the framebuffer bound
/// again after the off-screen rendering.
/// The export's memory limits: what one tile's render targets may take (see
/// ui::output::plan_tiles), and the memory available for the assembled image (0: read from the
/// system when the export runs).
struct ExportLimits
{
    std::uint64_t tile_budget = ui::output::tile_memory_budget;
    std::uint64_t memory_available = 0;
};

bool export_request_to_file(const ui::output::ExportRequest& request, const renderer::GraphicsHub& hub, unsigned asset,
                            unsigned back_framebuffer, const stdutils::io::LogFn& log, const std::filesystem::path& start_folder = {},
                            const ExportLimits& limits = {});

/// The largest render target side of the current OpenGL context: the smaller of the texture
/// and viewport limits.
int max_texture_size() noexcept;

/// The image written to memory in the format (PNG through the PNG writer), then to the file
/// atomically: a failed write leaves an existing file as it was.
bool save_image_atomically(bitmap::io::Format format, const std::filesystem::path& path, const bitmap::Image<bitmap::ColorPixel>& image,
                           const stdutils::io::LogFn& log);

}  // namespace app
