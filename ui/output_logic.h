#pragma once
// The rules of the preview, save and export windows that need no window: the source image's
// world box, the preview's layout, the SVG file settings and the image title, the save request
// built from the preview's choices, the export's antialiasing levels, output paths, the render
// size guard and the export's log line. The windows (ui/preview_window.h, ui/save_svg_window.h,
// ui/export_rendering_window.h) draw the controls and call these; they are tested headless.

#include "bitmap/io/file_format.h"
#include "geometry/shapes/bounding_box.h"
#include "renderer/draw_command.h"
#include "vectorization/svg_writer.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ui::output {

using Color = std::array<float, 4>;  ///< red, green, blue, alpha in 0..1

/// The source image's coordinates: size in pixels, the pixel position of the world origin, and
/// world units per pixel.
struct SourceCoordinates
{
    double width = 0.0;
    double height = 0.0;
    double origin_x = 0.0;
    double origin_y = 0.0;
    double scale = 1.0;
};

/// The world box the image covers: pixel edges -0.5 .. size - 0.5 on each axis mapped through
/// (p - origin) x scale, each interval ordered from smaller to larger.
shapes::BoundingBox2d<double> source_world_box(const SourceCoordinates& coordinates) noexcept;

/// Where the preview draws the world box: an area u wide (the main viewport's width times the
/// ratio) and v = ceil(u x box height / box width) tall; the box fitted inside (the smaller of
/// the two scales) and centred along the other axis. `offset` is the box's top-left corner
/// relative to the area's.
struct PreviewLayout
{
    float width = 0.f;   ///< u
    float height = 0.f;  ///< v
    float offset_x = 0.f;
    float offset_y = 0.f;
    double scale = 0.0;  ///< screen units per world unit; 0 for an empty box
};
PreviewLayout preview_layout(float viewport_width, float width_ratio, const shapes::BoundingBox2d<double>& box) noexcept;

/// The output's look, chosen in the preview window. Built by the project actions when a save or
/// export window opens.
struct PreviewSettings
{
    bool show_outline = true;
    bool show_fill = true;
    bool background_hidden = true;  ///< a transparent output
    Color stroke_color{0.f, 0.f, 0.f, 1.f};
    Color fill_color{0.f, 0.f, 0.f, 1.f};
    Color background_color{1.f, 1.f, 1.f, 1.f};
    bool own_fill_colors = false;  ///< every colour traced: each layer fills with its colour, not fill_color
    float width_ratio = 0.2f;  ///< of the main viewport's width
    int checkerboard_side_log2 = 3;
};

/// The preview settings of a new save or export window: the outline and the fill the path style
/// draws; a transparent background when forced by the settings, else the viewport's checkerboard
/// choice; the toolbar's colours (the layers' own fill colours with `own_fill_colors`).
PreviewSettings make_preview_settings(renderer::PathStyle path_style, bool force_transparent_background, bool checkerboard_background,
                                      const Color& stroke, const Color& fill, const Color& background, float width_ratio,
                                      bool own_fill_colors = false);

/// The save window's working copy of the persistent SVG settings.
struct SVGFileSettings
{
    bool use_source_filename_as_title = false;
    int indentation = 2;         ///< spaces per level: 0, 1, 2 or 4
    int fp_fixed_precision = 1;  ///< 0, 1 or 2 decimals
};

/// The radio choices of the SVG settings, in the order shown.
inline constexpr std::array<int, 4> indentation_choices{0, 1, 2, 4};
inline constexpr std::array<int, 3> precision_choices{0, 1, 2};

/// The title is kept in a 512-byte buffer: at most 511 bytes, cut at a UTF-8 character boundary.
inline constexpr std::size_t title_capacity = 511;
std::string cut_title(std::string_view title);
/// The file name without its folders and its last extension ("photo" for "/a/photo.jpeg").
std::string source_file_stem(std::string_view source_file_name);

/// The save request of the save window: the source coordinates, the title, the background only
/// while shown, the fill and the stroke only when drawn, the stroke width and the file layout.
SaveSVG::Input make_save_request(const SourceCoordinates& coordinates, std::string_view title, const PreviewSettings& preview,
                                 float stroke_width_px, const SVGFileSettings& file_settings);

/// Off-screen rendering of an antialiasing level (below 0 reads as 0, above 2 as 2).
struct AntialiasingSettings
{
    unsigned msaa_samples = 0;
    unsigned ssaa_factor = 1;
    double cbp_length_resolution = 0.75;
};
int clamp_antialiasing_level(int level) noexcept;
AntialiasingSettings antialiasing_settings(int level) noexcept;
/// 1, 2 or 4 from the export window's scale (truncated; anything else gives 1).
int export_scale(float scale) noexcept;

/// What the export window's button asks for: the image format, the scale and the antialiasing
/// chosen, the preview's look and the source image's coordinates.
struct ExportRequest
{
    bitmap::io::Format format = bitmap::io::Format::PNG;
    int scale = 1;  ///< 1, 2 or 4
    AntialiasingSettings antialiasing;
    PreviewSettings look;
    SourceCoordinates coordinates;
};

/// The export's size check, done before any allocation: the render target is the output size
/// times the supersampling factor on each side, with `msaa_samples` samples per pixel.
struct RenderSize
{
    std::int64_t output_width = 0;
    std::int64_t output_height = 0;
    std::int64_t render_width = 0;
    std::int64_t render_height = 0;
    std::uint64_t bytes = 0;  ///< estimated graphics memory of the targets
};
RenderSize render_size(double source_width, double source_height, int scale, const AntialiasingSettings& aa) noexcept;
/// The memory the export may ask for: 3 GiB.
inline constexpr std::uint64_t render_memory_budget = std::uint64_t{3} << 30;
/// True when the render target fits: both sides positive and at most `max_texture_size`, and the
/// memory estimate within `budget`.
bool render_size_fits(const RenderSize& size, int max_texture_size, std::uint64_t budget = render_memory_budget) noexcept;

/// A large export is rendered in tiles, each a render target within the driver's side limit and
/// `tile_memory_budget`, and assembled into the output image. Tiles are whole output pixels, as
/// wide as the image when its rows fit (bands), else squares.
struct TilePlan
{
    std::int64_t tile_width = 0;   ///< output pixels; the last column and row may be narrower
    std::int64_t tile_height = 0;
    std::int64_t columns = 0;
    std::int64_t rows = 0;
    std::uint64_t image_bytes = 0;  ///< the assembled RGBA image
};
/// The memory one tile's render targets may ask for: 512 MiB.
inline constexpr std::uint64_t tile_memory_budget = std::uint64_t{512} << 20;
/// The tiles of an export of `size`; empty when the output is empty or not even one output pixel
/// fits a render target (a supersampling factor beyond the side limit).
std::optional<TilePlan> plan_tiles(const RenderSize& size, const AntialiasingSettings& aa, int max_texture_size,
                                   std::uint64_t budget = tile_memory_budget) noexcept;

/// "Exported PNG file "<path>" (size:WxH; ssaa:2x; msaa:4)".
std::string export_log_line(std::string_view format_name, const std::filesystem::path& path, std::int64_t width, std::int64_t height,
                            const AntialiasingSettings& aa);

}  // namespace ui::output
