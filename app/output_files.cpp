#include "app/output_files.h"

#include "bitmap/filters.h"
#include "bitmap/io/image_io.h"
#include "desktop/dialogs.h"
#include "gui/static_string.h"
#include "renderer/graphics_hub.h"
#include "renderer/render_to_texture.h"
#include "stdutils/io.h"
#include "ui/vector_file.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <fstream>
#include <new>
#include <optional>
#include <sstream>
#include <string>

namespace app {

namespace {

using localize::StaticString;
namespace Severity = stdutils::io::Severity;
namespace output = ui::output;
namespace vector_file = ui::vector_file;
using vector_file::svg_text;

/// A text with "__EXPORT_FORMAT__" replaced by the format's name ("PNG").
std::string with_export_format(const StaticString& text, bitmap::io::Format format)
{
    return localize::replace_placeholders(text, {{"__EXPORT_FORMAT__", bitmap::io::format_to_str(format)}});
}

/// Logs "Failed to export PNG file <quoted path>" at `code`, then shows the blocking alert
/// "Could not export the PNG file" with `text`.
void alert_failed_export(bitmap::io::Format format, int code, const stdutils::io::LogFn& log, const std::filesystem::path& path,
                         const char* text)
{
    stdutils::io::log_if(
        log, code, "Failed to export " + std::string(bitmap::io::format_to_str(format)) + " file " + stdutils::io::details::quoted(path));
    desktop::blocking_ui_alert(
        with_export_format(StaticString("alert-failed-export-rendering-title", "Could not export the __EXPORT_FORMAT__ file"), format),
        text ? text : "", code, &log);
}

/// MemAvailable of /proc/meminfo in bytes; 0 when unknown.
std::uint64_t available_memory_bytes()
{
    std::ifstream in("/proc/meminfo");
    std::string key;
    std::uint64_t kib = 0;
    std::string unit;
    while (in >> key >> kib)
    {
        std::getline(in, unit);
        if (key == "MemAvailable:") { return kib * 1024u; }
    }
    return 0;
}

}  // namespace

std::filesystem::path default_svg_file_name(std::string_view source_file_name)
{
    std::string stem = output::source_file_stem(source_file_name);
    if (stem.empty()) { stem = "image"; }
    return std::filesystem::path(stem + std::string(vector_file::main_file_extension(vector_file::Format::SVG)));
}

bool save_svg_request_to_file(const SaveSVG::Input& request, const SaveSVGFileInput& input, const stdutils::io::LogFn& log)
{
    const std::string_view extension = vector_file::main_file_extension(vector_file::Format::SVG);
    const std::string& title = svg_text(StaticString("save-svg-dialog-title", "Save __VECTOR_FORMAT__ file"));
    const desktop::FileFilter filter{svg_text(StaticString("save-svg-dialog-file-filter", "__VECTOR_FORMAT__ file")),
                                     std::string("*").append(extension)};
    const std::filesystem::path name = default_svg_file_name(input.source_file_name);
    const std::filesystem::path path = desktop::choose_file_to_write(
        title, filter, input.source_folder.empty() ? name : input.source_folder / name, extension, true, &log);
    if (path.empty()) { return false; }
    static const SaveSVG::Paths no_paths;
    const auto save_layers = [&] {
        std::string doc;
        try
        {
            // The window's fill toggle: each layer in its own colour, or none filled.
            doc = SaveSVG::to_color_svg_string(request, input.file_settings, *input.layers, input.metadata, request.fill.has_value());
        }
        catch (const std::exception& e)
        {
            stdutils::io::log_if(log, Severity::EXCPT, std::string("Exception while building the SVG document: ") + e.what());
            return false;
        }
        return SaveSVG::write_file_atomically(path, doc, log);
    };
    const bool saved = input.layers ? save_layers()
                                    : SaveSVG::save_svg_file(path, request, input.file_settings, input.paths ? *input.paths : no_paths,
                                                             input.metadata, log);
    if (saved)
    {
        stdutils::io::log_if(log, Severity::INFO,
                             "Saved " + std::string(vector_file::format_to_str(vector_file::Format::SVG)) + " file "
                                 + stdutils::io::details::quoted(path));
        return true;
    }
    stdutils::io::log_if(log, Severity::ERR,
                         "Failed to save " + std::string(vector_file::format_to_str(vector_file::Format::SVG)) + " file "
                             + stdutils::io::details::quoted(path));
    desktop::blocking_ui_alert(
        svg_text(StaticString("alert-failed-save-svg-title", "Could not save the __VECTOR_FORMAT__ file")),
        svg_text(StaticString("alert-failed-save-svg-text", "The application could not save the __VECTOR_FORMAT__ file, please check the "
                                                            "user's permissions on the output file.")),
        Severity::ERR, &log);
    return false;
}

int max_texture_size() noexcept
{
    // A target is drawn through one viewport, so the viewport's limit counts as well.
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    GLint dims[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
    return static_cast<int>(std::min({size, dims[0], dims[1]}));
}

bool export_request_to_file(const ui::output::ExportRequest& request, const renderer::GraphicsHub& hub, unsigned asset,
                            unsigned back_framebuffer, const stdutils::io::LogFn& log, const std::filesystem::path& start_folder,
                            const ExportLimits& limits)
{
    const std::string_view extension = bitmap::io::main_file_extension(request.format);
    const auto with_format = [&request](const StaticString& text) { return with_export_format(text, request.format); };

    // 1-3. The output file; its extension added when the name has none, and the user asked
    // before an existing file is replaced.
    const std::string title = with_format(StaticString("export-rendering-window-select-a-file", "Select a __EXPORT_FORMAT__ file"));
    const desktop::FileFilter filter{with_format(StaticString("export-rendering-window-file-selector", "__EXPORT_FORMAT__ file")),
                                     std::string("*").append(extension)};
    // The dialog starts in the folder with no name proposed: the source's own name would point at
    // the source itself when it is a PNG.
    const std::filesystem::path start = start_folder.empty() ? std::filesystem::path() : start_folder / "";
    const std::filesystem::path path = desktop::choose_file_to_write(title, filter, start, extension, false, &log);
    if (path.empty()) { return false; }

    // 4. The off-screen target, after checking that its size is one the graphics driver and the
    // memory can hold (a 4x export of a large image at the top level asks for gigabytes).
    const output::AntialiasingSettings& aa = request.antialiasing;
    const output::RenderSize size = output::render_size(request.coordinates.width, request.coordinates.height, request.scale, aa);
    const output::PreviewSettings& preview = request.look;
    const char* init_failed =
        StaticString("alert-failed-export-rendering-text-initialization-issue", "The rendering initialization failed.").c_str();
    if (size.output_width == 0 || size.output_height == 0)
    {
        alert_failed_export(request.format, Severity::ERR, log, path,
                            StaticString("alert-failed-export-rendering-text-image-is-empty", "Rendered an empty image.").c_str());
        return false;
    }
    // The tiles, each a render target the driver and the memory can hold; refused only when the
    // assembled image itself cannot be held (with its encoded copy) in the memory available.
    const int max_side = max_texture_size();
    // Tiles overlap by a margin that is rendered and dropped: the shapes are tessellated for each
    // tile's visible box, and only inside it does that agree with the whole image's.
    constexpr std::int64_t margin = 16;  // output pixels on each side of a tile
    std::optional<output::TilePlan> plan = output::plan_tiles(size, aa, max_side, limits.tile_budget);
    if (plan && plan->columns * plan->rows > 1)
    {
        plan = output::plan_tiles(size, aa, max_side - static_cast<int>(2 * margin * std::max<unsigned>(aa.ssaa_factor, 1)),
                                  limits.tile_budget);
    }
    if (!plan)
    {
        stdutils::io::log_if(log, Severity::WARN, "Export: no render target of side " + std::to_string(max_side) + " holds one pixel");
        alert_failed_export(request.format, Severity::ERR, log, path, init_failed);
        return false;
    }
    const std::uint64_t available = limits.memory_available ? limits.memory_available : available_memory_bytes();
    if (available != 0 && 2 * plan->image_bytes > available)
    {
        const std::string text = localize::replace_placeholders(
            StaticString("alert-failed-export-rendering-text-not-enough-memory",
                         "The image of __WIDTH__ x __HEIGHT__ pixels needs about __NEEDED__ MiB of memory, more than the __AVAILABLE__ "
                         "MiB available. Choose a smaller scale."),
            {{"__WIDTH__", std::to_string(size.output_width)},
             {"__HEIGHT__", std::to_string(size.output_height)},
             {"__NEEDED__", std::to_string((2 * plan->image_bytes) >> 20)},
             {"__AVAILABLE__", std::to_string(available >> 20)}});
        stdutils::io::log_if(log, Severity::WARN, "Export: " + text);
        alert_failed_export(request.format, Severity::ERR, log, path, text.c_str());
        return false;
    }
    const std::array<float, 4> background = preview.background_hidden ? std::array<float, 4>{0.f, 0.f, 0.f, 0.f} : preview.background_color;
    const bool tiled = plan->columns * plan->rows > 1;
    const std::int64_t m = tiled ? margin : 0;
    renderer::RenderToTexture target(static_cast<int>(plan->tile_width + 2 * m), static_cast<int>(plan->tile_height + 2 * m), back_framebuffer,
                                     {aa.msaa_samples, aa.ssaa_factor, aa.cbp_length_resolution}, background, &log);
    if (!target.initialized())
    {
        alert_failed_export(request.format, Severity::ERR, log, path, init_failed);
        return false;
    }

    // 5. The shapes with the preview's look.
    renderer::DrawOptions& options = target.draw_options();
    options.show_points = false;
    options.draw_outline = preview.show_outline;
    options.fill_cbps = preview.show_fill;
    options.fill_paths = preview.show_fill;
    // Outlines as the preview draws them: the stroke width is in world units (source pixels), so
    // the rendering at the export's scale widens it with the image.
    options.cbp_line_join = renderer::LineJoin::Bevel;
    options.path_line_join = renderer::LineJoin::Hairline;
    // The asset's commands in the preview's colours (a layered asset's layers in their own).
    renderer::DrawCommand<double> look = renderer::standard_draw_command();
    look.line_color = preview.stroke_color;
    look.fill_color = preview.fill_color;
    const std::vector<renderer::DrawCommand<double>> fill = renderer::asset_draw_commands(hub, asset, look);

    // Each tile renders its part of the world box at the zoom of the whole image (output pixels
    // per world unit), so the tiles meet exactly; the first row is the smallest world y.
    const shapes::BoundingBox2d<double> world = output::source_world_box(request.coordinates);
    bitmap::Image<bitmap::ColorPixel> image;
    if (!tiled)
    {
        image = target.render(world, fill);
    }
    else
    {
        try
        {
            image = bitmap::Image<bitmap::ColorPixel>(static_cast<std::uint32_t>(size.output_width),
                                                      static_cast<std::uint32_t>(size.output_height));
        }
        catch (const std::bad_alloc&)
        {
            alert_failed_export(request.format, Severity::ERR, log, path, init_failed);
            return false;
        }
        const double zoom = static_cast<double>(size.output_width) / world.width();
        for (std::int64_t r = 0; r < plan->rows && image.width() != 0; ++r)
        {
            for (std::int64_t c = 0; c < plan->columns; ++c)
            {
                const std::int64_t x0 = c * plan->tile_width, y0 = r * plan->tile_height;
                const std::int64_t w = std::min(plan->tile_width, size.output_width - x0);
                const std::int64_t h = std::min(plan->tile_height, size.output_height - y0);
                if (!target.resize_texture(static_cast<int>(w + 2 * m), static_cast<int>(h + 2 * m)))
                {
                    alert_failed_export(request.format, Severity::ERR, log, path, init_failed);
                    return false;
                }
                shapes::BoundingBox2d<double> box;
                box.add(world.x_min + static_cast<double>(x0 - m) / zoom, world.y_min + static_cast<double>(y0 - m) / zoom)
                    .add(world.x_min + static_cast<double>(x0 + w + m) / zoom, world.y_min + static_cast<double>(y0 + h + m) / zoom);
                const bitmap::Image<bitmap::ColorPixel> tile = target.render(box, fill);
                if (tile.width() != static_cast<std::uint32_t>(w + 2 * m) || tile.height() != static_cast<std::uint32_t>(h + 2 * m))
                {
                    image = {};
                    break;
                }
                for (std::int64_t y = 0; y < h; ++y)
                {
                    std::copy_n(tile.row(static_cast<std::uint32_t>(y + m)) + m, w, image.row(static_cast<std::uint32_t>(y0 + y)) + x0);
                }
            }
        }
    }

    // 6. Nothing rendered.
    if (image.width() == 0 || image.height() == 0)
    {
        alert_failed_export(request.format, Severity::ERR, log, path,
                            StaticString("alert-failed-export-rendering-text-image-is-empty", "Rendered an empty image.").c_str());
        return false;
    }

    // 7. The renderers blend to premultiplied colour; a transparent PNG wants straight alpha.
    if (request.format == bitmap::io::Format::PNG && preview.background_hidden)
    {
        bitmap::filter().premultiplied_alpha_to_straight_alpha_in_place(image);
    }

    // 8. The file.
    if (!save_image_atomically(request.format, path, image, log))
    {
        alert_failed_export(request.format, Severity::WARN, log, path,
                            StaticString("alert-failed-export-rendering-text-file-issue",
                                         "The application could not export the rendering, please check the user's permissions on the "
                                         "output file.")
                                .c_str());
        return false;
    }
    stdutils::io::log_if(log, Severity::INFO,
                         output::export_log_line(bitmap::io::format_to_str(request.format), path, image.width(), image.height(), aa));
    return true;
}

bool save_image_atomically(bitmap::io::Format format, const std::filesystem::path& path, const bitmap::Image<bitmap::ColorPixel>& image,
                           const stdutils::io::LogFn& log)
{
    std::ostringstream encoded;
    bool ok = false;
    if (format == bitmap::io::Format::PNG) { ok = bitmap::io::save_png(encoded, image, log); }
    else if (format == bitmap::io::Format::BMP) { ok = bitmap::io::save_bmp(encoded, image, log); }
    else { return bitmap::io::save(format, path, image, log); }
    if (!ok) { return false; }
    const std::string bytes = std::move(encoded).str();
    return stdutils::io::details::save_file_atomically<std::string>(
        path, true, [](std::ostream& out, const std::string& data) { out.write(data.data(), static_cast<std::streamsize>(data.size())); },
        bytes, log);
}

}  // namespace app
