/*
 * Widget-free helpers for the preview, the SVG save and the bitmap export. source_world_box maps
 * the source image's pixel grid into world coordinates, and preview_layout fits that box into the
 * viewport. make_preview_settings and make_save_request turn toolbar state into preview and SVG
 * inputs. For export, export_scale and antialiasing_settings normalise the user's choices,
 * render_size estimates the off-screen targets and their memory, render_size_fits checks them
 * against the texture limit and a budget, and plan_tiles splits the output into tiles that respect
 * both limits.
 */
#include "ui/output_logic.h"

#include "stdutils/io.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace ui::output {

shapes::BoundingBox2d<double> source_world_box(const SourceCoordinates& c) noexcept
{
    // The edges lie half a pixel outside the first and last pixel index: with width 4, origin 0
    // and scale 2, x runs from -1 to 7.
    const double x0 = (-0.5 - c.origin_x) * c.scale;
    const double x1 = (c.width - 0.5 - c.origin_x) * c.scale;
    const double y0 = (-0.5 - c.origin_y) * c.scale;
    const double y1 = (c.height - 0.5 - c.origin_y) * c.scale;
    shapes::BoundingBox2d<double> box;
    // min and max keep the box ordered when a negative scale flips an axis.
    box.x_min = std::min(x0, x1);
    box.x_max = std::max(x0, x1);
    box.y_min = std::min(y0, y1);
    box.y_max = std::max(y0, y1);
    return box;
}

PreviewLayout preview_layout(float viewport_width, float width_ratio, const shapes::BoundingBox2d<double>& box) noexcept
{
    PreviewLayout layout;
    const double bw = box.x_max - box.x_min;
    const double bh = box.y_max - box.y_min;
    // The width in the interface's own single precision: 1000 x 0.2f is 200 exactly there, while
    // the product of the widened values (200.000003) would round the height up by a whole unit.
    const double u = static_cast<double>(viewport_width * width_ratio);
    layout.width = static_cast<float>(u);
    // The negated comparisons also catch NaN; a degenerate box or a non-positive width returns
    // only the width, with the other fields at their defaults.
    if (!(bw > 0.0) || !(bh > 0.0) || !(u > 0.0)) { return layout; }
    // Example: width 200 and a 400x300 box give height 150, scale 0.5 and no offset; a 400x301 box
    // gives ceil(150.5) = 151, scale 0.5 and offset_y 0.25.
    const double v = std::ceil(u * bh / bw);
    layout.height = static_cast<float>(v);
    // Fit the box, then centre it along the axis with room to spare (v was rounded up).
    const double sx = u / bw;
    const double sy = v / bh;
    layout.scale = std::min(sx, sy);
    layout.offset_x = static_cast<float>(0.5 * (u - bw * layout.scale));
    layout.offset_y = static_cast<float>(0.5 * (v - bh * layout.scale));
    return layout;
}

PreviewSettings make_preview_settings(renderer::PathStyle path_style, bool force_transparent_background, bool checkerboard_background,
                                      const Color& stroke, const Color& fill, const Color& background, float width_ratio,
                                      bool own_fill_colors)
{
    PreviewSettings s;
    const renderer::PathStyleParts parts = renderer::parts_of(path_style);
    s.show_outline = parts.outline;
    s.show_fill = parts.fill;
    // Either option hides the background colour, and make_save_request then writes no background.
    s.background_hidden = force_transparent_background || checkerboard_background;
    s.stroke_color = stroke;
    s.fill_color = fill;
    s.background_color = background;
    s.own_fill_colors = own_fill_colors;
    s.width_ratio = width_ratio;
    // The checkerboard side as a power of two: 3 gives squares of 8.
    s.checkerboard_side_log2 = 3;
    return s;
}

std::string cut_title(std::string_view title)
{
    // title_capacity is compared with the size in bytes, not in characters.
    if (title.size() <= title_capacity) { return std::string(title); }
    std::size_t n = title_capacity;
    // Step back over continuation bytes (10xxxxxx) so that no character is cut in two.
    while (n > 0 && (static_cast<unsigned char>(title[n]) & 0xC0u) == 0x80u) { --n; }
    return std::string(title.substr(0, n));
}

std::string source_file_stem(std::string_view source_file_name)
{
    // Only the stem is kept, so "photos/cat.final.png" becomes "cat.final" before the cut.
    return cut_title(std::filesystem::path(source_file_name).stem().string());
}

SaveSVG::Input make_save_request(const SourceCoordinates& coordinates, std::string_view title, const PreviewSettings& preview,
                                 float stroke_width_px, const SVGFileSettings& file_settings)
{
    SaveSVG::Input in;
    in.width = coordinates.width;
    in.height = coordinates.height;
    in.origin_x = coordinates.origin_x;
    in.origin_y = coordinates.origin_y;
    in.scale = coordinates.scale;
    in.title = std::string(title);
    // Each colour in the SVG input is optional: background, fill and stroke are set only when the
    // preview shows them.
    if (!preview.background_hidden) { in.background = stdutils::RGBAColor(preview.background_color); }
    if (preview.show_fill) { in.fill = stdutils::RGBAColor(preview.fill_color); }
    if (preview.show_outline) { in.stroke = stdutils::RGBAColor(preview.stroke_color); }
    in.stroke_width = stroke_width_px;
    in.indentation = file_settings.indentation;
    in.fp_fixed_precision = file_settings.fp_fixed_precision;
    return in;
}

int clamp_antialiasing_level(int level) noexcept { return std::clamp(level, 0, 2); }

AntialiasingSettings antialiasing_settings(int level) noexcept
{
    // Out-of-range levels are clamped first, so -1 acts as 0 and 7 as 2.
    switch (clamp_antialiasing_level(level))
    {
        case 0: return {0, 1, 0.75};
        case 1: return {0, 2, 0.75};
        default: return {4, 2, 0.75};
    }
}

int export_scale(float scale) noexcept
{
    // NaN and infinity become 1, and the cast truncates, so 2.9 gives 2; any result other than 2
    // or 4, 3 included, becomes 1.
    const int s = std::isfinite(scale) ? static_cast<int>(scale) : 1;
    return (s == 2 || s == 4) ? s : 1;
}

RenderSize render_size(double source_width, double source_height, int scale, const AntialiasingSettings& aa) noexcept
{
    RenderSize r;
    // Non-finite and non-positive sizes become 0, and sizes are capped at 1e12 before the
    // conversion to int64.
    const auto trunc = [](double v) {
        return std::isfinite(v) && v > 0.0 ? static_cast<std::int64_t>(std::min(v, 1e12)) : std::int64_t{0};
    };
    // A supersampling factor below 1 counts as 1.
    const std::int64_t ssaa = std::max<std::int64_t>(aa.ssaa_factor, 1);
    r.output_width = trunc(source_width) * scale;
    r.output_height = trunc(source_height) * scale;
    r.render_width = r.output_width * ssaa;
    r.render_height = r.output_height * ssaa;
    // Per render pixel: the RGBA target and its read-back (8 bytes), the multisampled RGBA target
    // (4 per sample), and the even-odd masks of the two shape pipelines, single-sampled and
    // multisampled (1 + samples bytes each). Per output pixel: the resolved texture and the image.
    const auto px = static_cast<std::uint64_t>(r.render_width) * static_cast<std::uint64_t>(r.render_height);
    // One sample or none adds no multisampled memory.
    const std::uint64_t samples = aa.msaa_samples > 1 ? aa.msaa_samples : 0;
    const auto out_px = static_cast<std::uint64_t>(r.output_width) * static_cast<std::uint64_t>(r.output_height);
    // Example: a 100x100 render with 4 samples and a 100x100 output needs 10000 * (8 + 16 + 10) +
    // 10000 * 8 = 420000 bytes.
    r.bytes = px * (8 + 4 * samples + 2 * (1 + samples)) + out_px * 8;
    return r;
}

bool render_size_fits(const RenderSize& size, int max_texture_size, std::uint64_t budget) noexcept
{
    // An empty render is reported as not fitting.
    if (size.render_width <= 0 || size.render_height <= 0) { return false; }
    if (size.render_width > max_texture_size || size.render_height > max_texture_size) { return false; }
    return size.bytes <= budget;
}

std::optional<TilePlan> plan_tiles(const RenderSize& size, const AntialiasingSettings& aa, int max_texture_size,
                                   std::uint64_t budget) noexcept
{
    if (size.output_width <= 0 || size.output_height <= 0) { return std::nullopt; }
    const std::int64_t ssaa = std::max<std::int64_t>(aa.ssaa_factor, 1);
    // Each output pixel takes ssaa render pixels along each side, so a 4096 limit with a factor of
    // 4 allows 1024 output pixels per tile side.
    const std::int64_t side = max_texture_size / ssaa;  // output pixels per tile side
    // Render memory per output pixel, as render_size counts it for a whole target.
    const RenderSize one = render_size(1.0, 1.0, 1, aa);
    const std::uint64_t per_pixel = std::max<std::uint64_t>(one.bytes, 1);
    // The 2^62 cap keeps the conversion to int64 in range when the budget is very large.
    const auto max_pixels = static_cast<std::int64_t>(std::min<std::uint64_t>(budget / per_pixel, std::uint64_t{1} << 62));
    if (side < 1 || max_pixels < 1) { return std::nullopt; }

    TilePlan plan;
    plan.tile_width = std::min(size.output_width, side);
    // A tile spans up to side pixels of a row when that many pixels fit the budget; otherwise the
    // tiles are squares of about sqrt(max_pixels).
    if (plan.tile_width > max_pixels)
    {
        // Not even one row of the image fits: squares.
        const auto square = static_cast<std::int64_t>(std::sqrt(static_cast<double>(max_pixels)));
        plan.tile_width = std::max<std::int64_t>(std::min({size.output_width, side, square}), 1);
    }
    // Example: a 5000x3000 output with side 1024 and max_pixels 500000 gives tiles of 1024 by
    // min(3000, 1024, 488) = 488, which makes 5 columns and 7 rows.
    plan.tile_height = std::max<std::int64_t>(std::min({size.output_height, side, max_pixels / plan.tile_width}), 1);
    plan.columns = (size.output_width + plan.tile_width - 1) / plan.tile_width;
    plan.rows = (size.output_height + plan.tile_height - 1) / plan.tile_height;
    // Counts the whole output image at four bytes per pixel, whatever the tile size.
    plan.image_bytes = static_cast<std::uint64_t>(size.output_width) * static_cast<std::uint64_t>(size.output_height) * 4u;
    return plan;
}

std::string export_log_line(std::string_view format_name, const std::filesystem::path& path, std::int64_t width, std::int64_t height,
                            const AntialiasingSettings& aa)
{
    std::ostringstream out;
    // The logged size is the width and height passed in, followed by the two antialiasing values.
    out << "Exported " << format_name << " file " << stdutils::io::details::quoted(path) << " (size:" << width << "x" << height
        << "; ssaa:" << aa.ssaa_factor << "x; msaa:" << aa.msaa_samples << ")";
    return out.str();
}

}  // namespace ui::output
