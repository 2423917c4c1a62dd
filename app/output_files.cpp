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
    const std::filesystem::path chosen =
        desktop::save_file_dialog(title, filter, default_svg_file_name(input.source_file_name), true, &log);
    if (chosen.empty()) { return false; }
    const std::filesystem::path path = output::with_extension_if_missing(chosen, extension);
    static const SaveSVG::Paths no_paths;
    const bool saved =
        SaveSVG::save_svg_file(path, request, input.file_settings, input.paths ? *input.paths : no_paths, input.metadata, log);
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
                            unsigned back_framebuffer, const stdutils::io::LogFn& log)
{
    const std::string_view extension = bitmap::io::main_file_extension(request.format);
    const auto with_format = [&request](const StaticString& text) { return with_export_format(text, request.format); };

    // 1-3. The output file; its extension added when the name has none.
    const std::string title = with_format(StaticString("export-rendering-window-select-a-file", "Select a __EXPORT_FORMAT__ file"));
    const desktop::FileFilter filter{with_format(StaticString("export-rendering-window-file-selector", "__EXPORT_FORMAT__ file")),
                                     std::string("*").append(extension)};
    std::filesystem::path path = desktop::save_file_dialog(title, filter, std::filesystem::path(), false, &log);
    if (path.empty()) { return false; }
    path = output::with_extension_if_missing(path, extension);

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
    const int max_side = max_texture_size();
    if (!output::render_size_fits(size, max_side))
    {
        std::ostringstream msg;
        msg << "Export: the render target " << size.render_width << "x" << size.render_height << " (about " << (size.bytes >> 20)
            << " MiB) exceeds the limits (texture side " << max_side << ", " << (output::render_memory_budget >> 20) << " MiB)";
        stdutils::io::log_if(log, Severity::WARN, msg.str());
        alert_failed_export(request.format, Severity::ERR, log, path, init_failed);
        return false;
    }
    const std::array<float, 4> background = preview.background_hidden ? std::array<float, 4>{0.f, 0.f, 0.f, 0.f} : preview.background_color;
    renderer::RenderToTexture target(static_cast<int>(size.output_width), static_cast<int>(size.output_height), back_framebuffer,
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
    bitmap::Image<bitmap::ColorPixel> image =
        target.render(output::source_world_box(request.coordinates), [&](renderer::DrawCommand<double>& command) {
            hub.populate_shapes(asset, command, nullptr);
            command.line_color = preview.stroke_color;
            command.fill_color = preview.fill_color;
        });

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
