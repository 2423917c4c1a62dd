#include "ui/export_rendering_window.h"

#include "bitmap/filters.h"
#include "bitmap/io/image_io.h"
#include "desktop/dialogs.h"
#include "gui/static_string.h"
#include "renderer/graphics_hub.h"
#include "renderer/render_to_texture.h"
#include "renderer/shape_renderer.h"
#include "stdutils/io.h"

#include <epoxy/gl.h>
#include <imgui.h>

#include <algorithm>
#include <sstream>

namespace ui {

namespace {

using localize::StaticString;
namespace Severity = stdutils::io::Severity;

}  // namespace

struct ExportRenderingWindow::Impl
{
    bitmap::io::Format format = bitmap::io::Format::PNG;
    const renderer::GraphicsHub* hub = nullptr;
    unsigned asset = 0;
    renderer::ShapeRenderer* preview_renderer = nullptr;
    std::unique_ptr<PreviewWindow> preview;
    Settings* settings = nullptr;
    Settings fallback_settings;
    FileChooser chooser;
    // What the primary action of this frame sees.
    const InOut* inout = nullptr;
    const stdutils::io::LogFn* log = nullptr;
    ExportRenderingWindow* self = nullptr;

    Settings& s() { return settings ? *settings : fallback_settings; }
    std::string with_format(const StaticString& text, std::string_view placeholder = "__EXPORT_FORMAT__") const
    {
        return localize::replace_placeholders(text, {{placeholder, bitmap::io::format_to_str(format)}});
    }
    void rendering_settings_section();
};

void ExportRenderingWindow::Impl::rendering_settings_section()
{
    Settings& st = s();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(StaticString("export-rendering-window-settings-scale", "Scale:").c_str());
    const int scale = output::export_scale(st.scale);
    const struct
    {
        const char* id;
        int value;
        StaticString label;
    } scales[] = {
        {"##img_scale_1", 1, StaticString("export-rendering-window-settings-scale-1x", "1x")},
        {"##img_scale_2", 2, StaticString("export-rendering-window-settings-scale-2x", "2x")},
        {"##img_scale_4", 4, StaticString("export-rendering-window-settings-scale-4x", "4x")},
    };
    for (const auto& row : scales)
    {
        ImGui::SameLine();
        if (ImGui::RadioButton(row.id, scale == row.value)) { st.scale = static_cast<float>(row.value); }
        ImGui::SameLine(0.f, ImGui::GetStyle().ItemInnerSpacing.x);
        ImGui::TextUnformatted(row.label.c_str());
    }

    if (inout)
    {
        const int k = output::export_scale(st.scale);
        std::ostringstream size;
        size << k * static_cast<std::int64_t>(inout->coordinates.width) << "x" << k * static_cast<std::int64_t>(inout->coordinates.height);
        const std::string text = localize::replace_placeholders(
            StaticString("export-rendering-window-output-image-resolution", "Output Image resolution: __IMG_RESOLUTION__"),
            {{"__IMG_RESOLUTION__", size.str()}});
        ImGui::TextUnformatted(text.c_str());
    }

    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(StaticString("export-rendering-window-settings-antialiasing", "Antialiasing:").c_str());
    const int level = output::clamp_antialiasing_level(st.antialiasing_level);
    const struct
    {
        const char* id;
        StaticString label;
    } levels[] = {
        {"##aa_level_0", StaticString("export-rendering-window-settings-antialiasing-0", "None")},
        {"##aa_level_1", StaticString("export-rendering-window-settings-antialiasing-1", "1")},
        {"##aa_level_2", StaticString("export-rendering-window-settings-antialiasing-2", "2")},
    };
    for (int k = 0; k < 3; ++k)
    {
        ImGui::SameLine();
        if (ImGui::RadioButton(levels[k].id, level == k)) { st.antialiasing_level = output::clamp_antialiasing_level(k); }
        ImGui::SameLine(0.f, ImGui::GetStyle().ItemInnerSpacing.x);
        ImGui::TextUnformatted(levels[k].label.c_str());
    }
}

ExportRenderingWindow::ExportRenderingWindow(bitmap::io::Format format, const renderer::GraphicsHub& hub, unsigned asset,
                                             renderer::ShapeRenderer* preview_renderer, const PreviewSettings& preview_settings,
                                             Settings* settings, bool* show_preview)
    : p_impl(std::make_unique<Impl>())
{
    Impl& d = *p_impl;
    d.format = format;
    d.hub = &hub;
    d.asset = asset;
    d.preview_renderer = preview_renderer;
    d.settings = settings;
    d.self = this;
    Impl* impl = p_impl.get();
    PreviewWindow::Actions actions;
    actions.first_section = [impl] { impl->rendering_settings_section(); };
    // The window closes only after a successful export.
    actions.primary_action = [impl] {
        if (!impl->inout || !impl->log) { return true; }
        return !impl->self->render_and_export_to_file(*impl->inout, *impl->log);
    };
    d.preview = std::make_unique<PreviewWindow>(hub, asset, preview_renderer, preview_settings, actions, show_preview);
}

ExportRenderingWindow::~ExportRenderingWindow() = default;
ExportRenderingWindow::ExportRenderingWindow(ExportRenderingWindow&& other) noexcept : p_impl(std::move(other.p_impl))
{
    if (p_impl) { p_impl->self = this; }
}
ExportRenderingWindow& ExportRenderingWindow::operator=(ExportRenderingWindow&& other) noexcept
{
    p_impl = std::move(other.p_impl);
    if (p_impl) { p_impl->self = this; }
    return *this;
}

void ExportRenderingWindow::set_file_chooser(FileChooser chooser) { p_impl->chooser = std::move(chooser); }
std::string_view ExportRenderingWindow::format_name() const noexcept { return bitmap::io::format_to_str(p_impl->format); }
PreviewWindow& ExportRenderingWindow::preview_window() noexcept { return *p_impl->preview; }

int ExportRenderingWindow::max_texture_size() noexcept
{
    // A target is drawn through one viewport, so the viewport's limit counts as well.
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    GLint dims[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
    return static_cast<int>(std::min({size, dims[0], dims[1]}));
}

bool ExportRenderingWindow::ui_visit(InOut& inout, const stdutils::io::LogFn& log)
{
    Impl& d = *p_impl;
    d.inout = &inout;
    d.log = &log;
    const std::string title = d.with_format(StaticString("export-rendering-window-title", "Export as a __EXPORT_FORMAT__ file"));
    const std::string save_text = d.with_format(StaticString("export-rendering-window-button-save-image", "Save __EXPORT_FORMAT__"));
    PreviewWindow::InOut in;
    in.primary_enabled = inout.can_save;
    in.secondary_enabled = true;
    in.toolbar_height = inout.toolbar_height;
    in.preview_corner = inout.preview_corner;
    in.world_box = output::source_world_box(inout.coordinates);
    in.title = title.c_str();
    in.first_section_title = StaticString("export-rendering-window-rendering-settings-section-title", "Rendering settings").c_str();
    in.primary_button_text = save_text.c_str();
    const bool open = d.preview->ui_visit(in, log);
    d.inout = nullptr;
    d.log = nullptr;
    return open;
}

bool ExportRenderingWindow::render_preview(int framebuffer_width, int framebuffer_height, float framebuffer_scale)
{
    return p_impl->preview->render_preview(framebuffer_width, framebuffer_height, framebuffer_scale);
}

void ExportRenderingWindow::ui_alert_failed_export(int code, const stdutils::io::LogFn& log, const std::filesystem::path& path,
                                                   const char* text)
{
    const Impl& d = *p_impl;
    stdutils::io::log_if(log, code, "Failed to export " + std::string(format_name()) + " file " + stdutils::io::details::quoted(path));
    desktop::blocking_ui_alert(
        d.with_format(StaticString("alert-failed-export-rendering-title", "Could not export the __EXPORT_FORMAT__ file")), text ? text : "",
        code, &log);
}

bool ExportRenderingWindow::render_and_export_to_file(const InOut& inout, const stdutils::io::LogFn& log)
{
    Impl& d = *p_impl;
    const std::string_view extension = bitmap::io::main_file_extension(d.format);

    // 1-3. The output file; its extension added when the name has none.
    std::filesystem::path path;
    if (d.chooser) { path = d.chooser(log); }
    else
    {
        const std::string title = d.with_format(StaticString("export-rendering-window-select-a-file", "Select a __EXPORT_FORMAT__ file"));
        const desktop::FileFilter filter{d.with_format(StaticString("export-rendering-window-file-selector", "__EXPORT_FORMAT__ file")),
                                         std::string("*").append(extension)};
        path = desktop::save_file_dialog(title, filter, std::filesystem::path(), false, &log);
    }
    if (path.empty()) { return false; }
    path = output::with_extension_if_missing(path, extension);

    // 4. The off-screen target, after checking that its size is one the graphics driver and the
    // memory can hold (a 4x export of a large image at the top level asks for gigabytes).
    const Settings& st = d.s();
    const output::AntialiasingSettings aa = output::antialiasing_settings(st.antialiasing_level);
    const int scale = output::export_scale(st.scale);
    const output::RenderSize size = output::render_size(inout.coordinates.width, inout.coordinates.height, scale, aa);
    const PreviewSettings& preview = d.preview->settings();
    const char* init_failed =
        StaticString("alert-failed-export-rendering-text-initialization-issue", "The rendering initialization failed.").c_str();
    if (size.output_width == 0 || size.output_height == 0)
    {
        ui_alert_failed_export(Severity::ERR, log, path,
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
        ui_alert_failed_export(Severity::ERR, log, path, init_failed);
        return false;
    }
    const unsigned back_framebuffer = d.preview_renderer ? d.preview_renderer->back_framebuffer_id() : 0u;
    const std::array<float, 4> background = preview.background_hidden ? std::array<float, 4>{0.f, 0.f, 0.f, 0.f} : preview.background_color;
    renderer::RenderToTexture target(static_cast<int>(size.output_width), static_cast<int>(size.output_height), back_framebuffer,
                                     {aa.msaa_samples, aa.ssaa_factor, aa.cbp_length_resolution}, background, &log);
    if (!target.initialized())
    {
        ui_alert_failed_export(Severity::ERR, log, path, init_failed);
        return false;
    }

    // 5. The shapes with the preview's look.
    renderer::DrawOptions& options = target.draw_options();
    options.show_points = false;
    options.draw_outline = preview.show_outline;
    options.fill_cbps = preview.show_fill;
    options.fill_paths = preview.show_fill;
    bitmap::Image<bitmap::ColorPixel> image =
        target.render(output::source_world_box(inout.coordinates), [&](renderer::DrawCommand<double>& command) {
            d.hub->populate_shapes(d.asset, command, nullptr);
            command.line_color = preview.stroke_color;
            command.fill_color = preview.fill_color;
        });

    // 6. Nothing rendered.
    if (image.width() == 0 || image.height() == 0)
    {
        ui_alert_failed_export(Severity::ERR, log, path,
                               StaticString("alert-failed-export-rendering-text-image-is-empty", "Rendered an empty image.").c_str());
        return false;
    }

    // 7. The renderers blend to premultiplied colour; a transparent PNG wants straight alpha.
    if (d.format == bitmap::io::Format::PNG && preview.background_hidden)
    {
        bitmap::filter().premultiplied_alpha_to_straight_alpha_in_place(image);
    }

    // 8. The file.
    if (!save_image_atomically(d.format, path, image, log))
    {
        ui_alert_failed_export(Severity::WARN, log, path,
                               StaticString("alert-failed-export-rendering-text-file-issue",
                                            "The application could not export the rendering, please check the user's permissions on the "
                                            "output file.")
                                   .c_str());
        return false;
    }
    stdutils::io::log_if(log, Severity::INFO, output::export_log_line(format_name(), path, image.width(), image.height(), aa));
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

}  // namespace ui
